// Decoding the stored bytes of one column into a value (all types but Memo/OLE contents,
// which live in long-value records, and Yes/No, which lives in the null mask).
#pragma once
#include <cstdint>

#include "jet/format/bytes.h"
#include "jet/format/layout.h"
#include "jet/format/table_def.h"
#include "jet/format/value.h"

namespace jet::format {

// The value of a column given its bytes (fixed area or variable data). Text is decoded
// with the file's code page on Jet3. Unknown types come back as their raw bytes.
Value decodeValue(const ColumnDef& column, ByteSpan bytes, const Layout& layout, uint16_t codePage);

// Calculated columns wrap their value: a header, a length, then the value's bytes.
ByteSpan unwrapCalculated(ByteSpan bytes);

// The 12-byte reference in a row to a Memo/OLE value.
struct LongValueRef {
  uint32_t length = 0;
  enum class Kind { Inline, SingleRow, Chain } kind = Kind::Inline;
  RowPointer pointer;
  ByteSpan inlineData;
};
LongValueRef decodeLongValueRef(ByteSpan bytes);

}  // namespace jet::format
