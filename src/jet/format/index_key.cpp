#include "jet/format/index_key.h"

#include <bit>
#include <cstring>
#include <string>

#include "jet/error.h"
#include "jet/format/text.h"
#include "jet/format/text_key.h"

namespace jet::format {

namespace {

constexpr uint8_t kFlagAscending = 0x7F;
constexpr uint8_t kFlagDescending = 0x80;
constexpr uint8_t kNullAscending = 0x00;
constexpr uint8_t kNullDescending = 0xFF;
constexpr size_t kBinaryChunk = 8;
constexpr uint8_t kChunkContinues = 0x09;  // after a full chunk that more bytes follow

// Flag, then the value bytes; descending inverts the value bytes so larger sorts first.
KeyBytes segment(const std::vector<uint8_t>& valueBytes, bool descending) {
  KeyBytes out;
  out.reserve(valueBytes.size() + 1);
  out.push_back(descending ? kFlagDescending : kFlagAscending);
  for (uint8_t b : valueBytes) out.push_back(descending ? static_cast<uint8_t>(~b) : b);
  return out;
}

std::vector<uint8_t> bigEndian(uint64_t v, size_t size) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[size - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
  return out;
}

// Two's complement with the sign bit flipped orders as unsigned bytes.
KeyBytes signedKey(int64_t v, size_t size, bool descending) {
  auto bytes = bigEndian(static_cast<uint64_t>(v), size);
  bytes[0] ^= 0x80;
  return segment(bytes, descending);
}

// IEEE values: flipping the sign bit orders the non-negative ones; inverting every bit of
// the negative ones reverses their magnitude order and puts them first.
KeyBytes floatKey(uint64_t bits, size_t size, bool descending) {
  auto bytes = bigEndian(bits, size);
  if (bytes[0] & 0x80) {
    for (auto& b : bytes) b = static_cast<uint8_t>(~b);
  } else {
    bytes[0] ^= 0x80;
  }
  return segment(bytes, descending);
}

// Binary and GUID values: 8-byte chunks, the last zero-padded, each followed by a marker:
// 09 when more chunks follow, else the count of real bytes in the last chunk. Descending
// inverts the data and the count but keeps the 09 markers as they are (seen in the
// fixtures' descending GUID indexes).
KeyBytes chunkedKey(std::span<const uint8_t> v, bool descending) {
  KeyBytes out{descending ? kFlagDescending : kFlagAscending};
  auto put = [&](uint8_t b) { out.push_back(descending ? static_cast<uint8_t>(~b) : b); };
  size_t at = 0;
  do {
    size_t n = std::min(kBinaryChunk, v.size() - at);
    for (size_t i = 0; i < kBinaryChunk; ++i) put(i < n ? v[at + i] : 0);
    at += n;
    if (at < v.size())
      out.push_back(kChunkContinues);
    else
      put(static_cast<uint8_t>(n));
  } while (at < v.size());
  return out;
}

const ColumnDef& columnById(const TableDef& def, uint16_t id) {
  for (const auto& c : def.columns)
    if (c.id == id) return c;
  damaged("an index names a column the table does not have");
}

[[noreturn]] void unsupported(const std::string& what) { throw Error(ErrorKind::Unsupported, what); }

KeyBytes textKey(const ColumnDef& c, const std::u16string& text, bool descending, const Layout& L,
                 uint16_t codePage) {
  auto order = sortOrderFor(L.jet3, c.collation.langId, c.collation.version);
  if (!order) unsupported("an index on a text column with a sort order this engine has no codes for");
  if (L.jet3) {
    // Jet3 keys are built from the code-page bytes the row stores.
    auto bytes = encodeCodePageText(text, c.codePage ? c.codePage : codePage);
    return encodeTextKey97(std::string(bytes.begin(), bytes.end()), descending);
  }
  return encodeTextKey(text, *order, descending);
}

KeyBytes columnKey(const ColumnDef& c, const Value& v, bool descending, const Layout& L, uint16_t codePage) {
  if (isNull(v)) return nullKey(descending);
  switch (c.type()) {
    case ColumnType::Boolean: return booleanKey(std::get<bool>(v), descending);
    case ColumnType::Byte: return byteKey(std::get<uint8_t>(v), descending);
    case ColumnType::Integer: return integerKey(std::get<int16_t>(v), descending);
    case ColumnType::Long: return longKey(std::get<int32_t>(v), descending);
    case ColumnType::BigInt: return bigIntKey(std::get<int64_t>(v), descending);
    case ColumnType::Currency: return currencyKey(std::get<Currency>(v), descending);
    case ColumnType::Single: return singleKey(std::get<float>(v), descending);
    case ColumnType::Double: return doubleKey(std::get<double>(v), descending);
    case ColumnType::DateTime: return dateTimeKey(std::get<DateTime>(v), descending);
    case ColumnType::Guid: return guidKey(std::get<Guid>(v), descending);
    case ColumnType::Binary: return binaryKey(std::get<Bytes>(v), descending);
    case ColumnType::Text:
    case ColumnType::Memo: return textKey(c, std::get<std::u16string>(v), descending, L, codePage);
    default: unsupported("an index on a column of type " + std::to_string(c.rawType));
  }
}

}  // namespace

KeyBytes nullKey(bool descending) { return {descending ? kNullDescending : kNullAscending}; }
KeyBytes byteKey(uint8_t v, bool descending) { return segment({v}, descending); }
KeyBytes integerKey(int16_t v, bool descending) { return signedKey(v, 2, descending); }
KeyBytes longKey(int32_t v, bool descending) { return signedKey(v, 4, descending); }
KeyBytes bigIntKey(int64_t v, bool descending) { return signedKey(v, 8, descending); }
KeyBytes currencyKey(Currency v, bool descending) { return signedKey(v.tenThousandths, 8, descending); }
KeyBytes singleKey(float v, bool descending) { return floatKey(std::bit_cast<uint32_t>(v), 4, descending); }
KeyBytes doubleKey(double v, bool descending) { return floatKey(std::bit_cast<uint64_t>(v), 8, descending); }
KeyBytes dateTimeKey(DateTime v, bool descending) { return doubleKey(v.oleDays, descending); }
// Yes sorts before No: true is 00, false FF.
KeyBytes booleanKey(bool v, bool descending) { return segment({static_cast<uint8_t>(v ? 0x00 : 0xFF)}, descending); }

KeyBytes guidKey(const Guid& v, bool descending) {
  // The key uses the order of the GUID's text form: the first three groups big-endian.
  const auto& b = v.bytes;
  std::vector<uint8_t> text{b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6]};
  text.insert(text.end(), b.begin() + 8, b.end());
  return chunkedKey(text, descending);
}

KeyBytes binaryKey(std::span<const uint8_t> v, bool descending) { return chunkedKey(v, descending); }

KeyBytes indexEntry(std::initializer_list<KeyBytes> segments, RowPointer at) {
  KeyBytes key;
  for (const auto& s : segments) key.insert(key.end(), s.begin(), s.end());
  return indexEntry(key, at);
}

KeyBytes indexEntry(const KeyBytes& key, RowPointer at) {
  KeyBytes e = key;
  e.insert(e.end(), {static_cast<uint8_t>(at.page >> 16), static_cast<uint8_t>(at.page >> 8),
                     static_cast<uint8_t>(at.page), at.row});
  return e;
}

KeyBytes indexKeyOf(const TableDef& def, const RealIndexDef& index, const ColumnValue& valueOf, const Layout& L,
                    uint16_t codePage) {
  KeyBytes key;
  for (const auto& ic : index.columns) {
    const auto& c = columnById(def, ic.columnId);
    auto seg = columnKey(c, valueOf(c), !ic.ascending, L, codePage);
    key.insert(key.end(), seg.begin(), seg.end());
  }
  return key;
}

}  // namespace jet::format
