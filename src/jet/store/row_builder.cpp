#include "jet/store/row_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "jet/format/bytes.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/long_value_writer.h"

namespace jet {

namespace {

[[noreturn]] void misfit(const format::ColumnDef& c, const char* why) {
  throw Error(ErrorKind::InvalidArgument,
              "The value does not fit the field '" + format::toUtf8(c.name) + "': " + why + ".");
}

template <typename T>
const T& as(const format::ColumnDef& c, const Value& v) {
  if (auto p = std::get_if<T>(&v)) return *p;
  misfit(c, "it is of another type");
}

std::vector<uint8_t> le(uint64_t v, size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  return b;
}

template <typename F>
uint64_t bitsOf(F f) {
  if constexpr (sizeof(F) == 4) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  } else {
    uint64_t u;
    std::memcpy(&u, &f, 8);
    return u;
  }
}

}  // namespace

std::vector<uint8_t> encodeColumnValue(const format::ColumnDef& c, const Value& v) {
  using T = ColumnType;
  switch (c.type()) {
    case T::Byte: return {as<uint8_t>(c, v)};
    case T::Integer: return le(static_cast<uint16_t>(as<int16_t>(c, v)), 2);
    case T::Long: return le(static_cast<uint32_t>(as<int32_t>(c, v)), 4);
    case T::Currency: return le(static_cast<uint64_t>(as<Currency>(c, v).tenThousandths), 8);
    case T::Single: return le(bitsOf(as<float>(c, v)), 4);
    case T::Double: return le(bitsOf(as<double>(c, v)), 8);
    case T::DateTime: return le(bitsOf(as<DateTime>(c, v).oleDays), 8);
    case T::BigInt: return le(static_cast<uint64_t>(as<int64_t>(c, v)), 8);
    case T::Complex: return le(static_cast<uint32_t>(as<ComplexId>(c, v).id), 4);
    case T::Guid: {
      const auto& g = as<Guid>(c, v);
      return {g.bytes.begin(), g.bytes.end()};
    }
    case T::Numeric: {
      const auto& d = as<Decimal>(c, v);
      std::vector<uint8_t> b(17, 0);
      b[0] = d.negative ? 0x80 : 0x00;
      for (size_t w = 0; w < 4; ++w) {
        auto word = static_cast<uint32_t>(d.magnitude >> (32 * (3 - w)));
        format::put32(b, 1 + 4 * w, word);
      }
      return b;
    }
    case T::Text: {
      const auto& s = as<std::u16string>(c, v);
      auto b = format::encodeUtf16Text(s, (c.extraFlags & format::kExtraCompressedUnicode) != 0);
      if (c.length > 0 && s.size() * 2 > c.length) misfit(c, "the text is longer than the field allows");
      return b;
    }
    case T::Binary: {
      const auto& b = as<Bytes>(c, v);
      if (c.length > 0 && b.size() > c.length) misfit(c, "the value is longer than the field allows");
      return b;
    }
    case T::DateTimeExt: {
      const auto& d = as<DateTimeExt>(c, v);
      return {d.raw.begin(), d.raw.end()};
    }
    case T::Boolean:
    case T::Memo:
    case T::Ole:
      break;
  }
  misfit(c, "the field's type is stored elsewhere");
}

std::vector<uint8_t> packRow(const format::TableDef& def, const std::vector<std::optional<std::vector<uint8_t>>>& cells) {
  uint16_t count = def.nextColumnId;
  for (const auto& c : def.columns) count = std::max<uint16_t>(count, static_cast<uint16_t>(c.id + 1));
  size_t fixedSize = 0;
  int varSlots = 0;
  for (const auto& c : def.columns) {
    if (c.type() == ColumnType::Boolean) continue;
    if (c.fixed())
      fixedSize = std::max<size_t>(fixedSize, static_cast<size_t>(c.fixedOffset) + c.length);
    else
      varSlots = std::max(varSlots, c.varSlot + 1);
  }
  bool hasVar = varSlots > 0;
  std::vector<uint8_t> row(2 + fixedSize, 0);
  format::put16(row, 0, count);
  std::vector<uint8_t> mask((count + 7u) / 8u, 0);
  std::vector<std::vector<uint8_t>> varData(static_cast<size_t>(varSlots));
  for (size_t i = 0; i < def.columns.size(); ++i) {
    const auto& c = def.columns[i];
    const auto& cell = cells[i];
    if (c.type() == ColumnType::Boolean) {
      if (cell && !cell->empty() && (*cell)[0]) mask[c.id / 8u] = static_cast<uint8_t>(mask[c.id / 8u] | (1u << (c.id % 8u)));
      continue;
    }
    if (!cell) continue;
    mask[c.id / 8u] = static_cast<uint8_t>(mask[c.id / 8u] | (1u << (c.id % 8u)));
    if (c.fixed()) {
      if (cell->size() != c.length) throw Error(ErrorKind::InvalidArgument, "A fixed value has the wrong size.");
      std::copy(cell->begin(), cell->end(), row.begin() + 2 + c.fixedOffset);
    } else {
      varData[c.varSlot] = *cell;
    }
  }
  if (hasVar) {
    std::vector<uint16_t> offsets;
    for (const auto& d : varData) {
      offsets.push_back(static_cast<uint16_t>(row.size()));
      row.insert(row.end(), d.begin(), d.end());
    }
    offsets.push_back(static_cast<uint16_t>(row.size()));
    // Offsets are stored backwards: the end-of-data entry first, slot 0 last.
    for (size_t k = offsets.size(); k-- > 0;) {
      row.push_back(static_cast<uint8_t>(offsets[k]));
      row.push_back(static_cast<uint8_t>(offsets[k] >> 8));
    }
    row.push_back(static_cast<uint8_t>(varSlots));
    row.push_back(static_cast<uint8_t>(varSlots >> 8));
  }
  row.insert(row.end(), mask.begin(), mask.end());
  if (row.size() > 4060) throw Error(ErrorKind::InvalidArgument, "The record is too large (more than 4060 bytes).");
  return row;
}

std::vector<uint8_t> buildRow(Database& db, uint32_t tdefPage, const format::TableDef& def, const std::vector<Value>& values) {
  std::vector<std::optional<std::vector<uint8_t>>> cells(def.columns.size());
  for (size_t i = 0; i < def.columns.size(); ++i) {
    const auto& c = def.columns[i];
    const Value& v = values[i];
    if (c.type() == ColumnType::Boolean) {
      bool on = false;
      if (auto b = std::get_if<bool>(&v)) on = *b;
      cells[i] = std::vector<uint8_t>{static_cast<uint8_t>(on ? 1 : 0)};
      continue;
    }
    if (isNull(v)) continue;
    if (c.longValue()) {
      Bytes data;
      if (c.type() == ColumnType::Memo)
        data = format::encodeUtf16Text(as<std::u16string>(c, v), (c.extraFlags & format::kExtraCompressedUnicode) != 0);
      else
        data = as<Bytes>(c, v);
      cells[i] = writeLongValue(db, tdefPage, def, c, data);
    } else {
      cells[i] = encodeColumnValue(c, v);
    }
  }
  return packRow(def, cells);
}

}  // namespace jet
