// One stored row: its column count, fixed area, variable-length offset table and null mask.
// RowView locates a column's bytes; decoding those bytes into a value is value_codec's job.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/layout.h"
#include "jet/format/table_def.h"

namespace jet::format {

class RowView {
 public:
  // hasVarTable: whether rows of this table carry a variable-length offset table.
  RowView(ByteSpan row, const Layout& layout, bool hasVarTable);

  uint16_t columnCount() const { return columnCount_; }
  // The null-mask bit of a column id (false for ids this row predates).
  bool present(uint16_t columnId) const;
  // The bytes of a column, or nothing when the value is NULL. Yes/No columns have no bytes:
  // ask present() for their value.
  std::optional<ByteSpan> columnBytes(const ColumnDef& column) const;
  ByteSpan bytes() const { return row_; }

 private:
  ByteSpan row_;
  const Layout& layout_;
  uint16_t columnCount_ = 0;
  ByteSpan nullMask_;
  // The variable-length offset table: n + 1 entries, entry n the end of the variable data.
  // Jet4/ACE offsets are read from the row where they lie (no copy per row); Jet3's are
  // worked out once (jump bytes) into varOffsets_.
  size_t varCount_ = 0;  // n + 1, or 0 without a table
  size_t countPos_ = 0;
  std::vector<uint16_t> varOffsets_;
  uint16_t varOffset(size_t k) const;
};

// Whether the rows of a table have a variable-length offset table at all.
bool tableHasVarTable(const TableDef& def);

}  // namespace jet::format
