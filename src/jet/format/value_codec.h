// Decoding the stored bytes of one column into a value (all types but Memo/OLE contents,
// which live in long-value records, and Yes/No, which lives in the null mask).
#pragma once
#include <cstdint>

#include "jet/format/bytes.h"
#include "jet/format/layout.h"
#include "jet/format/table_def.h"
#include "jet/format/value.h"

namespace jet::format {

// The value of a column given its bytes as stored (fixed area or variable data; a calculated
// column's value still in its wrapper). Text is decoded with the file's code page on Jet3.
// Unknown types come back as their raw bytes.
Value decodeValue(const ColumnDef& column, ByteSpan bytes, const Layout& layout, uint16_t codePage);

// The value of a Memo/OLE column given its long-value data as stored (a calculated Memo
// result's data still in its wrapper).
Value decodeLongData(const ColumnDef& column, ByteSpan data, const Layout& layout, uint16_t codePage);

// Calculated columns wrap their value: 16 bytes, an LE32 data length, the data, and padding
// (23 bytes more than the data in all). A data length of 0 is Null.
ByteSpan unwrapCalculated(ByteSpan bytes);

// Calculated Decimal results carry their own scale; their precision is the largest there is.
inline constexpr uint8_t kCalculatedDecimalPrecision = 28;

// A Decimal at another scale: more places multiply exactly; fewer round half away from
// zero. std::invalid_argument when the magnitude would pass 128 bits.
Decimal rescaled(const Decimal& value, uint8_t scale);

// The 12-byte reference in a row to a Memo/OLE value.
struct LongValueRef {
  uint32_t length = 0;
  enum class Kind { Inline, SingleRow, Chain } kind = Kind::Inline;
  RowPointer pointer;
  ByteSpan inlineData;
};
LongValueRef decodeLongValueRef(ByteSpan bytes);

}  // namespace jet::format
