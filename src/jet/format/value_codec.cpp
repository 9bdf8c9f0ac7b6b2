#include "jet/format/value_codec.h"

#include <algorithm>

#include "jet/format/text.h"

namespace jet::format {

namespace {

template <size_t N>
void needSize(ByteSpan b, const char* type) {
  if (b.size() < N) damaged(std::string("a ") + type + " value is too short");
}

}  // namespace

ByteSpan unwrapCalculated(ByteSpan b) {
  constexpr size_t kLengthAt = 16;
  constexpr size_t kDataAt = 20;
  if (b.size() < kDataAt) return b.subspan(0, 0);
  uint32_t len = le32(b, kLengthAt);
  return sub(b, kDataAt, std::min<size_t>(len, b.size() - kDataAt), "a calculated value");
}

Value decodeValue(const ColumnDef& c, ByteSpan b, const Layout& L, uint16_t codePage) {
  switch (c.type()) {
    case ColumnType::Boolean:
      return true;  // only asked for when the mask bit is set
    case ColumnType::Byte:
      needSize<1>(b, "Byte");
      return b[0];
    case ColumnType::Integer:
      needSize<2>(b, "Integer");
      return static_cast<int16_t>(le16(b, 0));
    case ColumnType::Long:
      needSize<4>(b, "Long Integer");
      return static_cast<int32_t>(le32(b, 0));
    case ColumnType::Currency:
      needSize<8>(b, "Currency");
      return Currency{static_cast<int64_t>(le64(b, 0))};
    case ColumnType::Single:
      needSize<4>(b, "Single");
      return leFloat(b, 0);
    case ColumnType::Double:
      needSize<8>(b, "Double");
      return leDouble(b, 0);
    case ColumnType::DateTime:
      needSize<8>(b, "Date/Time");
      return DateTime{leDouble(b, 0)};
    case ColumnType::BigInt:
      needSize<8>(b, "Large Number");
      return static_cast<int64_t>(le64(b, 0));
    case ColumnType::Guid: {
      needSize<16>(b, "GUID");
      Guid g;
      std::copy_n(b.begin(), 16, g.bytes.begin());
      return g;
    }
    case ColumnType::Numeric: {
      needSize<17>(b, "Decimal");
      Decimal d;
      d.negative = (b[0] & 0x80) != 0;
      d.precision = c.precision;
      d.scale = c.scale;
      Uint128 m = 0;
      for (size_t w = 0; w < 4; ++w) m = (m << 32) | le32(b, 1 + 4 * w);  // most significant word first
      d.magnitude = m;
      return d;
    }
    case ColumnType::Complex:
      needSize<4>(b, "complex");
      return ComplexId{static_cast<int32_t>(le32(b, 0))};
    case ColumnType::Text:
      return decodeText(b, L, codePage);
    case ColumnType::DateTimeExt:
      return DateTimeExt{std::string(b.begin(), b.end())};
    case ColumnType::Binary:
    case ColumnType::Memo:
    case ColumnType::Ole:
      break;
  }
  return Bytes(b.begin(), b.end());
}

LongValueRef decodeLongValueRef(ByteSpan b) {
  if (b.size() < 12) damaged("a Memo/OLE reference is too short");
  LongValueRef r;
  uint32_t word = le32(b, 0);
  r.length = word & 0x3FFFFFFFu;
  uint32_t flags = word >> 30;
  r.pointer = rowPointer(b, 4);
  if (flags & 0x2u) {
    r.kind = LongValueRef::Kind::Inline;
    r.inlineData = b.subspan(12);
    if (r.inlineData.size() > r.length) r.inlineData = r.inlineData.subspan(0, r.length);
    if (r.inlineData.size() < r.length) damaged("an inline Memo/OLE value is shorter than its length");
  } else if (flags & 0x1u) {
    r.kind = LongValueRef::Kind::SingleRow;
  } else {
    r.kind = LongValueRef::Kind::Chain;
  }
  return r;
}

}  // namespace jet::format
