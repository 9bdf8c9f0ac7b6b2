/*
 * Turns typed values into stored bytes and stored rows. encodeValue produces one column's bytes.
 * encodeRowInto lays a row out the way RowView reads it: column count, fixed area, variable data
 * in slot order, offset table, variable count and null mask. trimmableRowLayout checks once
 * whether rows of one definition can become rows of a narrower one by copying bytes. trimRowInto
 * then does that copy per row, returning false when a row's own bytes do not have that shape.
 * encodeLongValueRef writes a long value's 12-byte reference header, followed by the data for
 * inline values.
 */
#include "jet/format/row_encode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "jet/format/text.h"
#include "jet/format/value_codec.h"

namespace jet::format {

namespace {

constexpr size_t kJumpSpan = 256;  // Jet3: a one-byte offset reaches this far

void putCount(std::vector<uint8_t>& out, size_t at, size_t value, const Layout& L) {
  if (L.rowCountSize == 2) {
    put16(out, at, static_cast<uint16_t>(value));
  } else {
    if (value > 0xFF) throw std::invalid_argument("a Jet3 row count field overflows");
    out[at] = static_cast<uint8_t>(value);
  }
}

bool inRow(const ColumnDef& c, uint16_t count) { return c.id < count; }

}  // namespace

std::vector<uint8_t> encodeRow(const TableDef& def, const std::vector<RowValue>& values, const Layout& L,
                               std::optional<uint16_t> countArg) {
  std::vector<uint8_t> out;
  encodeRowInto(def, values, L, out, countArg);
  return out;
}

void encodeRowInto(const TableDef& def, const std::vector<RowValue>& values, const Layout& L, std::vector<uint8_t>& out,
                   std::optional<uint16_t> countArg) {
  // Values are matched to def.columns by position, not by column id.
  if (values.size() != def.columns.size()) throw std::invalid_argument("a row needs one value per column");
  // Columns whose id is at or past the count are left out of the row, as in rows written before
  // those columns existed; a present value for one of them throws.
  uint16_t count = countArg.value_or(def.nextColumnId);
  bool varTable = false;
  size_t fixedSize = 0;
  size_t slots = 0;
  size_t varBytes = 0;
  for (size_t i = 0; i < def.columns.size(); ++i) {
    const ColumnDef& c = def.columns[i];
    // This is set from every column, counted or not, so the offset table appears exactly when
    // tableHasVarTable tells RowView to look for one.
    if (!c.fixed()) varTable = true;
    if (!inRow(c, count)) {
      if (values[i].present) throw std::invalid_argument("a row's column count leaves out a present column");
      continue;
    }
    if (c.storedAsMaskBit()) continue;
    if (c.fixed()) {
      // The fixed area ends at the furthest column end, not at a sum of lengths: columns at offset
      // 0 length 4 and offset 4 length 8 give 12.
      fixedSize = std::max<size_t>(fixedSize, size_t{c.fixedOffset} + c.length);
      if (values[i].present && values[i].bytes.size() != c.length)
        throw std::invalid_argument("a fixed column's bytes differ from its length");
    } else {
      slots = std::max<size_t>(slots, size_t{c.varSlot} + 1);
      if (values[i].present) varBytes += values[i].bytes.size();
    }
  }
  // The mask has one bit per column id below count, so a count of 9 needs 2 bytes.
  size_t maskSize = (count + 7u) / 8u;

  // Fixed area right after the count; every fixed column keeps its place, NULL or not.
  out.clear();
  // This is only a capacity hint; the resizes and inserts below grow the vector as needed.
  out.reserve(L.rowCountSize + fixedSize + varBytes + 2 * (slots + 1) + 8 + maskSize);
  // Zero-filled, so a NULL fixed column keeps zeros in its place.
  out.resize(L.rowCountSize + fixedSize, 0);
  // On Jet3 a count above 255 throws.
  putCount(out, 0, count, L);
  for (size_t i = 0; i < def.columns.size(); ++i) {
    const ColumnDef& c = def.columns[i];
    if (!inRow(c, count) || !values[i].present) continue;
    if (c.fixed() && !c.storedAsMaskBit())
      std::copy(values[i].bytes.begin(), values[i].bytes.end(), out.begin() + L.rowCountSize + c.fixedOffset);
  }

  if (varTable) {
    // Variable data in slot order; a NULL or vanished column's slot is empty. Tables have
    // at most 255 columns, so the slot tables live on the stack.
    constexpr size_t kStackSlots = 256;
    std::array<const RowValue*, kStackSlots> bySlotStack;  // only the first `slots` are used
    std::array<size_t, kStackSlots + 1> offsetsStack;
    std::vector<const RowValue*> bySlotHeap;
    std::vector<size_t> offsetsHeap;
    const RowValue** bySlot = bySlotStack.data();
    size_t* offsets = offsetsStack.data();
    if (slots > kStackSlots) {
      bySlotHeap.assign(slots, nullptr);
      offsetsHeap.assign(slots + 1, 0);
      bySlot = bySlotHeap.data();
      offsets = offsetsHeap.data();
    } else {
      // The stack arrays start uninitialised, so the slots in use are cleared here; every entry of
      // offsets up to `slots` is written below.
      std::fill_n(bySlot, slots, nullptr);
    }
    for (size_t i = 0; i < def.columns.size(); ++i) {
      const ColumnDef& c = def.columns[i];
      if (!c.fixed() && inRow(c, count) && values[i].present) bySlot[c.varSlot] = &values[i];
    }
    for (size_t k = 0; k < slots; ++k) {
      // Offsets count from the row start, so offset 0 equals rowCountSize + fixedSize, and an
      // empty slot repeats the previous offset.
      offsets[k] = out.size();
      if (bySlot[k]) out.insert(out.end(), bySlot[k]->bytes.begin(), bySlot[k]->bytes.end());
    }
    offsets[slots] = out.size();
    size_t offsetCount = slots + 1;
    if (L.rowCountSize == 2) {
      // Entries are written last first, so entry 0 sits right before the variable count, where
      // RowView reads entry k at countPos - 2(k+1).
      for (size_t k = offsetCount; k-- > 0;) {
        out.resize(out.size() + 2);
        put16(out, out.size() - 2, static_cast<uint16_t>(offsets[k]));
      }
    } else {
      // Jet3: one byte per offset, plus one "jump" byte per 256 bytes of row, each naming
      // the first offset entry at or past the next multiple of 256.
      size_t base = out.size() + offsetCount + 1 + maskSize;
      // base is the row length without jump bytes. The loop settles on one jump per whole 256 of
      // the final length minus one, which is how RowView counts them. For example, base 300 fails
      // with 0 jumps (299 / 256 = 1) and holds with 1 (300 / 256 = 1), giving a 301-byte row.
      size_t jumps = 0;
      while ((base + jumps - 1) / kJumpSpan != jumps) ++jumps;
      // Only the low byte of each offset is stored; the jump bytes supply the multiples of 256.
      for (size_t k = offsetCount; k-- > 0;) out.push_back(static_cast<uint8_t>(offsets[k] & 0xFF));
      // Jumps are pushed highest boundary first, so the jump for the first 256 lies next to the
      // variable count, where RowView starts reading.
      for (size_t j = jumps; j-- > 0;) {
        // The entry stays offsetCount, which is past every entry, when no offset reaches the
        // boundary; with offsets 10, 200 and 300, the jump for 256 names entry 2.
        size_t first = offsetCount;
        for (size_t k = 0; k < offsetCount; ++k)
          if (offsets[k] >= kJumpSpan * (j + 1)) {
            first = k;
            break;
          }
        out.push_back(static_cast<uint8_t>(first));
      }
    }
    out.resize(out.size() + L.rowCountSize);
    // This stores the slot count n, not the n + 1 offset entries; RowView adds the one back.
    putCount(out, out.size() - L.rowCountSize, slots, L);
  }
  size_t maskAt = out.size();
  out.resize(maskAt + maskSize, 0);
  for (size_t i = 0; i < def.columns.size(); ++i) {
    const ColumnDef& c = def.columns[i];
    if (inRow(c, count) && values[i].present) out[maskAt + c.id / 8u] |= static_cast<uint8_t>(1u << (c.id % 8u));
  }
}

namespace {

// The end of the fixed area of rows holding every column of `def` (Yes/No columns take none).
size_t fixedAreaSize(const TableDef& def) {
  size_t size = 0;
  for (const auto& c : def.columns)
    if (c.fixed() && !c.storedAsMaskBit()) size = std::max<size_t>(size, size_t{c.fixedOffset} + c.length);
  return size;
}

// Variable slots in rows holding every column of `def`.
size_t varSlotCount(const TableDef& def) {
  size_t slots = 0;
  for (const auto& c : def.columns)
    if (!c.fixed()) slots = std::max<size_t>(slots, size_t{c.varSlot} + 1);
  return slots;
}

}  // namespace

std::optional<RowTrim> trimmableRowLayout(const TableDef& from, const TableDef& to, const Layout& L) {
  // Only rows with two-byte counts and offsets qualify, and only when `to` keeps no more columns
  // than `from`.
  if (L.rowCountSize != 2 || to.columns.size() > from.columns.size()) return std::nullopt;
  const size_t keptFixed = fixedAreaSize(to);
  size_t filled = 0;
  // Each of `to`'s columns must match `from`'s column at the same position in id, type, storage,
  // offset and slot, with none calculated, so its bytes stay where they are.
  for (size_t k = 0; k < to.columns.size(); ++k) {
    const auto& a = from.columns[k];
    const auto& b = to.columns[k];
    if (a.id != b.id || b.id >= to.nextColumnId || a.storedAsMaskBit() != b.storedAsMaskBit()) return std::nullopt;
    if (a.type() != b.type() || a.fixed() != b.fixed() || a.calculated() || b.calculated()) return std::nullopt;
    if (a.storedAsMaskBit()) continue;
    if (a.fixed()) {
      if (a.fixedOffset != b.fixedOffset || a.length != b.length) return std::nullopt;
      filled += a.length;
    } else if (a.varSlot != b.varSlot) {
      return std::nullopt;
    }
  }
  // For example, kept columns at offset 0 length 4 and offset 8 length 4 fill 8 of 12 bytes and
  // are refused.
  if (filled != keptFixed) return std::nullopt;  // a gap, or columns sharing bytes
  // Dropped columns must have ids past `to`'s count and be fixed columns at or after the kept
  // fixed area, so dropping them only cuts the area's tail.
  for (size_t k = to.columns.size(); k < from.columns.size(); ++k) {
    const auto& c = from.columns[k];
    if (c.id < to.nextColumnId) return std::nullopt;
    if (c.storedAsMaskBit()) continue;
    if (!c.fixed() || c.fixedOffset < keptFixed) return std::nullopt;
  }
  // The offset table keeps its size, so only its values need to move.
  if (varSlotCount(from) != varSlotCount(to)) return std::nullopt;
  return RowTrim{fixedAreaSize(from), keptFixed, varSlotCount(to)};
}

bool trimRowInto(const RowView& row, const TableDef& from, const TableDef& to, const RowTrim& trim,
                 std::vector<uint8_t>& out) {
  const ByteSpan bytes = row.bytes();
  const size_t n = bytes.size();
  // A row written with a different column count is refused.
  if (row.columnCount() != from.nextColumnId) return false;
  const size_t fromFixed = trim.fromFixed;
  const size_t toFixed = trim.toFixed;
  const size_t slots = trim.slots;
  const size_t fromMask = (from.nextColumnId + 7u) / 8u;
  const size_t toMask = (to.nextColumnId + 7u) / 8u;
  const size_t head = 2;  // the column count (Jet4/ACE)
  size_t dataBegin = head + fromFixed, dataEnd = dataBegin;
  if (slots > 0) {
    // [count][fixed][variable data][offsets, last first][slot count][null mask]
    if (n < fromMask + 2) return false;
    const size_t countPos = n - fromMask - 2;
    // The stored variable count must equal the expected slot count, and the offset table must fit
    // below it.
    if (le16(bytes, countPos) != slots || countPos < 2 * (slots + 1)) return false;
    const size_t table = countPos - 2 * (slots + 1);
    auto offset = [&](size_t k) { return size_t{le16(bytes, countPos - 2 * (k + 1))}; };
    // The variable data must start right after the full fixed area and end right at the offset
    // table, with offsets that never decrease.
    if (offset(0) != dataBegin || offset(slots) != table) return false;
    for (size_t k = 0; k < slots; ++k)
      if (offset(k) > offset(k + 1)) return false;
    dataEnd = table;
    // Every byte of the variable data belongs to a present column: a Null, or a slot no
    // column owns (a deleted column's), holds none.
    size_t owned = 0;
    for (const auto& c : to.columns)
      if (!c.fixed() && row.present(c.id)) owned += offset(c.varSlot + 1u) - offset(c.varSlot);
    if (owned != dataEnd - dataBegin) return false;
  } else if (n != head + fromFixed + fromMask) {
    // Without variable slots, the row must be exactly the count, the fixed area and the mask.
    return false;
  }

  // Every variable offset moves down by the bytes removed from the fixed area: with fromFixed 20
  // and toFixed 12, offset 22 becomes 14.
  const size_t shift = fromFixed - toFixed;
  // The term 2 * (slots + 2) holds slots + 1 offsets plus the two-byte variable count.
  out.resize(head + toFixed + (dataEnd - dataBegin) + (slots > 0 ? 2 * (slots + 2) : 0) + toMask);
  put16(out, 0, to.nextColumnId);
  // The kept fixed columns all lie in the first toFixed bytes, so copying that prefix keeps them
  // in place.
  std::memcpy(out.data() + head, bytes.data() + head, toFixed);
  std::memcpy(out.data() + head + toFixed, bytes.data() + dataBegin, dataEnd - dataBegin);
  size_t at = head + toFixed + (dataEnd - dataBegin);
  if (slots > 0) {
    const size_t countPos = n - fromMask - 2;
    for (size_t k = slots + 1; k-- > 0;) {
      put16(out, at, static_cast<uint16_t>(le16(bytes, countPos - 2 * (k + 1)) - shift));
      at += 2;
    }
    put16(out, at, static_cast<uint16_t>(slots));
    at += 2;
  }
  // The mask is rebuilt for `to`'s ids only, so the bits of dropped columns, whose ids lie past
  // `to`'s count, disappear.
  std::memset(out.data() + at, 0, toMask);
  for (const auto& c : to.columns) {
    const bool present = row.present(c.id);
    if (present)
      out[at + c.id / 8u] |= static_cast<uint8_t>(1u << (c.id % 8u));
    else if (c.fixed() && !c.storedAsMaskBit())
      std::memset(out.data() + head + c.fixedOffset, 0, c.length);  // a Null keeps zeros in its place
  }
  return true;
}

namespace {

// Returns the Value's alternative T or throws on a mismatch, so a Long column given an int16_t
// throws.
template <typename T>
const T& need(const Value& v) {
  if (const T* p = std::get_if<T>(&v)) return *p;
  throw std::invalid_argument("a value does not match its column's type");
}

// Returns the low n bytes of v, least significant first: le(0x1234, 2) gives 34 12, and an Integer
// of -1 casts to 0xFFFF and gives FF FF.
std::vector<uint8_t> le(uint64_t v, size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
  return out;
}

// Copies the bit pattern of f; it is used only with equal-size pairs, float with uint32_t and
// double with uint64_t.
template <typename F, typename U>
U bitsOf(F f) {
  U u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

std::vector<uint8_t> encodeValue(const ColumnDef& c, const Value& v, const Layout& L, uint16_t codePage) {
  switch (c.type()) {
    case ColumnType::Byte: return {need<uint8_t>(v)};
    case ColumnType::Integer: return le(static_cast<uint16_t>(need<int16_t>(v)), 2);
    case ColumnType::Long: return le(static_cast<uint32_t>(need<int32_t>(v)), 4);
    // A Currency value is stored as its count of ten-thousandths, so 1.5 becomes 15000, in 8
    // two's-complement bytes.
    case ColumnType::Currency: return le(static_cast<uint64_t>(need<Currency>(v).tenThousandths), 8);
    case ColumnType::Single: return le(bitsOf<float, uint32_t>(need<float>(v)), 4);
    case ColumnType::Double: return le(bitsOf<double, uint64_t>(need<double>(v)), 8);
    case ColumnType::DateTime: return le(bitsOf<double, uint64_t>(need<DateTime>(v).oleDays), 8);
    case ColumnType::BigInt: return le(static_cast<uint64_t>(need<int64_t>(v)), 8);
    case ColumnType::Complex: return le(static_cast<uint32_t>(need<ComplexId>(v).id), 4);
    case ColumnType::Guid: {
      const auto& g = need<Guid>(v);
      return {g.bytes.begin(), g.bytes.end()};
    }
    case ColumnType::Numeric: {
      Decimal d = rescaled(need<Decimal>(v), c.scale);
      Uint128 limit = 1;
      // limit is 10^precision, capped at 38 digits: precision 5 gives 100000, so a magnitude of
      // 123456 throws, and precision 0 skips the check.
      for (uint8_t i = 0; i < c.precision && i < 38; ++i) limit *= 10;
      if (c.precision > 0 && d.magnitude >= limit) throw std::invalid_argument("the number has more digits than the field's precision allows");
      std::vector<uint8_t> out(17, 0);
      // Byte 0 carries only the sign; a magnitude of 1 ends up as 01 00 00 00 in bytes 13 to 16.
      out[0] = d.negative ? 0x80 : 0x00;
      for (size_t w = 0; w < 4; ++w)  // most significant word first, each little-endian
        put32(out, 1 + 4 * w, static_cast<uint32_t>(d.magnitude >> (32 * (3 - w))));
      return out;
    }
    case ColumnType::Text: {
      const auto& s = need<std::u16string>(v);
      if (L.jet3) return encodeCodePageTextOrThrow(s, codePage);
      return encodeUtf16Text(s, (c.extraFlags & kExtraCompressedUnicode) != 0);
    }
    case ColumnType::DateTimeExt: {
      const auto& raw = need<DateTimeExt>(v).raw;
      return {raw.begin(), raw.end()};
    }
    case ColumnType::Binary: return need<Bytes>(v);
    // Yes/No, Memo and OLE columns fall through to the fallback below, where a Bytes value passes
    // through unchanged and anything else throws.
    case ColumnType::Boolean:
    case ColumnType::Memo:
    case ColumnType::Ole: break;
  }
  if (const Bytes* b = std::get_if<Bytes>(&v)) return *b;  // unknown types travel as bytes
  throw std::invalid_argument("this column's values are not stored by encodeValue");
}

void encodeLongValueRef(std::vector<uint8_t>& out, uint32_t length, LongValueRef::Kind kind, RowPointer pointer,
                        ByteSpan inlineData, uint32_t tail) {
  constexpr uint32_t kLengthMask = 0x3FFFFFFFu;
  constexpr uint32_t kInlineFlag = 0x80000000u;
  constexpr uint32_t kSingleRowFlag = 0x40000000u;
  // The top two bits of the length word carry the inline and single-row flags, leaving 30 bits for
  // the length: an inline 10-byte value gives 0x8000000A.
  if (length > kLengthMask) throw std::invalid_argument("a long value is too long");
  uint32_t word = length;
  if (kind == LongValueRef::Kind::Inline) word |= kInlineFlag;
  if (kind == LongValueRef::Kind::SingleRow) word |= kSingleRowFlag;
  bool inlined = kind == LongValueRef::Kind::Inline;
  // out is reset to the 12-byte header, plus the data only for inline values; other kinds ignore
  // inlineData.
  out.assign(12 + (inlined ? inlineData.size() : 0), 0);
  put32(out, 0, word);
  out[4] = pointer.row;
  put24(out, 5, pointer.page);
  put32(out, 8, tail);
  if (inlined) std::copy(inlineData.begin(), inlineData.end(), out.begin() + 12);
}

}  // namespace jet::format
