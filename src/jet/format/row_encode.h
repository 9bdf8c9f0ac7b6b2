// The inverse of RowView and decodeValue: one stored row from per-column bytes, and the
// stored bytes of one value. Pure functions; the caller stores long values and passes their
// 12-byte references as the column's bytes.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/layout.h"
#include "jet/format/row.h"
#include "jet/format/table_def.h"
#include "jet/format/value.h"
#include "jet/format/value_codec.h"

namespace jet::format {

// One column's input to encodeRow. present = false is NULL (for Yes/No: false). Fixed
// columns give exactly their declared length; variable columns the bytes to store (a
// Memo/OLE column its 12-byte reference, possibly followed by inline data); Yes/No none.
struct RowValue {
  bool present = false;
  std::vector<uint8_t> bytes;
};

// A stored row. `values` is parallel to def.columns. columnCount is the row's column count
// (normally def.nextColumnId; smaller for a row that predates an ADD COLUMN — columns with
// ids at or past it must be NULL). Throws std::invalid_argument for inconsistent input.
std::vector<uint8_t> encodeRow(const TableDef& def, const std::vector<RowValue>& values, const Layout& layout,
                               std::optional<uint16_t> columnCount = std::nullopt);
// The same into `out` (replacing what it held, keeping its capacity): for writers of many rows.
void encodeRowInto(const TableDef& def, const std::vector<RowValue>& values, const Layout& layout,
                   std::vector<uint8_t>& out, std::optional<uint16_t> columnCount = std::nullopt);

// How rows of `from` become rows of `to` by trimRowInto, worked out once for a copy.
struct RowTrim {
  size_t fromFixed = 0;  // the fixed areas' sizes
  size_t toFixed = 0;
  size_t slots = 0;  // variable slots, the same in both
};
// Whether rows of `to` can be made from rows of `from` by trimRowInto: Jet4/ACE rows; `to`'s
// columns are `from`'s first ones (same ids, types and places; whether their stored bytes fit
// is the caller's to check, as for any copy of stored cells), its fixed columns fill its
// fixed area without a gap, and every column of `from` left out is a fixed-size or Yes/No one
// whose bytes lie past that area (as a counter added to a copy is).
std::optional<RowTrim> trimmableRowLayout(const TableDef& from, const TableDef& to, const Layout& layout);
// A stored row of `from` as a row of `to` (`trim` from trimmableRowLayout): the kept bytes
// moved in two runs, the offsets shifted, the null mask cut. The result is byte for byte what
// encodeRowInto makes of the row's cells. False (`out` unspecified) for a row not laid out
// the way encodeRowInto lays rows out (one that predates an added column, bytes between the
// variable data and its offsets, a Null variable column with bytes): the caller then copies
// it cell by cell. Memo/OLE references are copied as they are.
bool trimRowInto(const RowView& row, const TableDef& from, const TableDef& to, const RowTrim& trim,
                 std::vector<uint8_t>& out);

// The stored bytes of a non-NULL value of a fixed or variable column (not Yes/No, whose
// value is the mask bit, and not Memo/OLE, see encodeLongValueRef). Text: UTF-16LE,
// compressed when the column allows it (extra flag 01) and it is shorter; Jet3 code-page
// bytes. Throws std::invalid_argument when the value does not fit the column's type.
std::vector<uint8_t> encodeValue(const ColumnDef& column, const Value& value, const Layout& layout, uint16_t codePage);

// The 12-byte in-row reference to a Memo/OLE value; Inline appends the data itself.
// `tail` is the reference's last 4 bytes (Access copies bytes 8-11 of the first chain page).
// Written into `out`, replacing what it held in the room it has (a copy of a table writes one
// reference per long value into one buffer).
void encodeLongValueRef(std::vector<uint8_t>& out, uint32_t length, LongValueRef::Kind kind, RowPointer pointer,
                        ByteSpan inlineData = {}, uint32_t tail = 0);

}  // namespace jet::format
