// A compact copy of some columns of a table's rows, taken at one moment: what a static
// cursor shows, whatever later statements do to the table (deleting its rows included).
// Cells are kept as stored, a few bytes each (a Memo/OLE value as its data, read at once),
// and decoded into values only when read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "jet/format/layout.h"
#include "jet/format/row.h"
#include "jet/format/table_def.h"
#include "jet/format/value.h"

namespace jet {

class Database;

class RowSnapshot {
 public:
  RowSnapshot(const Database& db, std::vector<format::ColumnDef> columns);
  // Makes room for about this many rows up front: a table of a million rows would otherwise
  // leave up to half of each doubled array unused. The cells' bytes are sized once the first
  // rows show how long a row's cells are (each doubling would copy every byte kept so far).
  void reserve(size_t rows);
  // Copies the chosen columns of a stored row (db: to read long values).
  void add(Database& db, const format::RowView& row);
  // After the last add(): gives back what the arrays reserved and did not use, where that
  // is much (giving it back copies the array).
  void finish();
  size_t rows() const { return columns_.empty() ? rowCount_ : state_.size() / columns_.size(); }
  // The value of column `column` of snapshot row `row`.
  Value value(size_t row, size_t column) const;
  // The same cell's text, decoded onto the end of `out`, when it is a non-Null value of a
  // Jet4/ACE Text column: what value() holds then. False otherwise, `out` left alone.
  bool appendText(size_t row, size_t column, std::u16string& out) const;

 private:
  enum : uint8_t { kNull = 0, kStored = 1, kLongData = 2, kTrue = 3 };
  std::vector<format::ColumnDef> columns_;
  const format::Layout* layout_;
  uint16_t codePage_;
  size_t rowCount_ = 0;         // rows of a snapshot without columns
  size_t expectedRows_ = 0;     // as reserve() was told
  std::vector<uint8_t> bytes_;  // every cell's bytes, in order
  std::vector<uint32_t> ends_;  // per cell: where its bytes end in bytes_
  std::vector<uint8_t> state_;  // per cell
};

}  // namespace jet
