/*
 * Turns the stored bytes of one column into a Value. decodeValue sends calculated columns through
 * unwrapCalculated and decodeCalculated, and all others straight to decodePlain, which checks each
 * fixed type's minimum size before reading its little-endian fields. decodeLongData does the same
 * unwrapping for Memo/OLE data fetched elsewhere, and decodeLongValueRef splits the 12-byte row
 * reference that says where that data lives. rescaled moves a Decimal to another scale, and input
 * that is too short is reported through damaged rather than read past.
 */
#include "jet/format/value_codec.h"

#include <algorithm>
#include <stdexcept>

#include "jet/format/text.h"

namespace jet::format {

namespace {

// Checks only a lower bound: a longer span is accepted and the bytes past N are ignored.
template <size_t N>
void needSize(ByteSpan b, const char* type) {
  if (b.size() < N) damaged(std::string("a ") + type + " value is too short");
}

// A calculated Decimal result is an automation DECIMAL: LE16 (the variant type, 14, or 0),
// the scale, the sign (0x80 negative), then the 96-bit magnitude as LE32 high and LE64 low.
Decimal calculatedDecimal(ByteSpan b) {
  // The 16 bytes are 2 of variant type, 1 of scale, 1 of sign, 4 for the high word and 8 for the
  // low word.
  needSize<16>(b, "calculated Decimal");
  Decimal d;
  d.precision = kCalculatedDecimalPrecision;
  d.scale = b[2];
  d.negative = (b[3] & 0x80) != 0;
  if (d.scale > kCalculatedDecimalPrecision) damaged("a calculated Decimal value has a scale over 28");
  // Example: a high word of 1 at offset 4 and a low word of 5 at offset 8 give a magnitude of 2^64
  // + 5.
  d.magnitude = (static_cast<Uint128>(le32(b, 4)) << 64) | le64(b, 8);
  return d;
}

// Declared ahead because decodeCalculated falls back to it for every type it does not handle
// itself.
Value decodePlain(const ColumnDef& c, ByteSpan b, const Layout& L, uint16_t codePage);

// The value inside a calculated column's wrapper. No data is Null.
Value decodeCalculated(const ColumnDef& c, ByteSpan wrapped, const Layout& L, uint16_t codePage) {
  ByteSpan b = unwrapCalculated(wrapped);
  // A wrapper shorter than 20 bytes, or one with a data length of 0, unwraps to an empty span and
  // so reads as Null.
  if (b.empty()) return std::monostate{};
  switch (c.type()) {
    // A calculated Yes/No carries its own data byte, unlike a plain one, whose value comes from
    // the null mask.
    case ColumnType::Boolean: return b[0] != 0;
    case ColumnType::Numeric: return calculatedDecimal(b);
    default: return decodePlain(c, b, L, codePage);
  }
}

Value decodePlain(const ColumnDef& c, ByteSpan b, const Layout& L, uint16_t codePage) {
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
      // The words sit at offsets 1, 5, 9 and 13. After four shifts the first word fills bits 96 to
      // 127 and the last fills bits 0 to 31.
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
      // No size check: the whole span is kept as the text, whatever its length.
      return DateTimeExt{std::string(b.begin(), b.end())};
    case ColumnType::Binary:
    case ColumnType::Memo:
    case ColumnType::Ole:
      break;
  }
  // Binary, Memo, Ole and any type byte not listed above end here as a copy of the raw bytes.
  return Bytes(b.begin(), b.end());
}

}  // namespace

ByteSpan unwrapCalculated(ByteSpan b) {
  constexpr size_t kLengthAt = 16;
  constexpr size_t kDataAt = 20;
  if (b.size() < kDataAt) return b.subspan(0, 0);
  uint32_t len = le32(b, kLengthAt);
  // The stored length is clamped to the bytes actually present. Example: a 30-byte span claiming
  // 50 bytes of data yields the 10 bytes from offset 20.
  return sub(b, kDataAt, std::min<size_t>(len, b.size() - kDataAt), "a calculated value");
}

Value decodeValue(const ColumnDef& c, ByteSpan b, const Layout& L, uint16_t codePage) {
  if (c.calculated()) return decodeCalculated(c, b, L, codePage);
  return decodePlain(c, b, L, codePage);
}

Value decodeLongData(const ColumnDef& c, ByteSpan data, const Layout& L, uint16_t codePage) {
  if (c.calculated()) {
    data = unwrapCalculated(data);
    // Empty data after unwrapping is Null, checked before the Memo case so that it is not decoded
    // as empty text.
    if (data.empty()) return std::monostate{};
  }
  if (c.type() == ColumnType::Memo) return decodeText(data, L, codePage);
  return Bytes(data.begin(), data.end());
}

Decimal rescaled(const Decimal& value, uint8_t scale) {
  Decimal d = value;
  constexpr Uint128 kMax = ~Uint128{0};
  for (; d.scale < scale; ++d.scale) {
    // The check comes before the multiply, so the magnitude never wraps past 128 bits.
    if (d.magnitude > kMax / 10) throw std::invalid_argument("the number is too large");
    d.magnitude *= 10;
  }
  if (d.scale > scale) {
    Uint128 divisor = 1;
    for (uint8_t s = scale; s < d.scale; ++s) divisor *= 10;
    Uint128 rest = d.magnitude % divisor;
    d.magnitude /= divisor;
    // Example: magnitude 125 at scale 2 taken to scale 0 gives divisor 100, rest 25 and quotient
    // 1, and 25 >= 75 fails, so the result is 1. From 150 the rest is 50, and 50 >= 50 rounds up
    // to 2.
    if (rest >= divisor - rest) ++d.magnitude;  // half away from zero
    d.scale = scale;
  }
  // Clears the sign so that a zero, including one produced by rounding, compares equal to a
  // positive zero.
  if (d.magnitude == 0) d.negative = false;
  return d;
}

LongValueRef decodeLongValueRef(ByteSpan b) {
  if (b.size() < 12) damaged("a Memo/OLE reference is too short");
  LongValueRef r;
  uint32_t word = le32(b, 0);
  // The low 30 bits are the length and the top two bits are flags: bit 31 marks inline data, bit
  // 30 a single row, and neither marks a chain. Example: 0x80000005 is inline data of length 5.
  r.length = word & 0x3FFFFFFFu;
  uint32_t flags = word >> 30;
  r.pointer = rowPointer(b, 4);
  if (flags & 0x2u) {
    r.kind = LongValueRef::Kind::Inline;
    r.inlineData = b.subspan(12);
    // Trailing bytes past the length are dropped. Fewer bytes than the length is damage.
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
