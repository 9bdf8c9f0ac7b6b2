// Filling a table with many rows at once, as a make-table query or a table rebuild does:
// rows are packed into new data pages, in the order given; the pages come from the free
// map (lowest first, so the pages ascend and a scan meets the rows in that order) and then
// from the end of the file, and the table's owned map gains all of those pages in one write
// when finish() runs; its
// free-space map then names the last page, the one a later insert continues on (Access
// keeps only the insert tail there). Nothing is written to the maps before finish(), so
// a reader scanning the table meanwhile sees only its old pages.
//
// Stored cells can be carried from one table to another without decoding them: the bytes of
// a column are stored the same way in a column of the same type and size (copyOfColumn), a
// Memo/OLE value only needs its own copy on the target's long-value pages when it is not
// inline.
#pragma once
#include <cstdint>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/row.h"
#include "jet/format/row_encode.h"
#include "jet/format/table_def.h"
#include "jet/store/table_reader.h"

namespace jet {

class Database;

class PageFiller {
 public:
  // owned / freeMap: the table's map pointers; tdefPage: the owner the data pages name.
  PageFiller(Database& db, uint32_t tdefPage, format::RowPointer owned, format::RowPointer freeMap);
  // Stores one row (InvalidArgument when it cannot fit a page).
  RowLocation add(format::ByteSpan row);
  // Adds the filled pages to the table's maps.
  void finish();
  const std::vector<uint32_t>& pages() const { return pages_; }

 private:
  Database& db_;
  uint32_t tdefPage_;
  format::RowPointer owned_, free_;
  std::vector<uint32_t> pages_;
};

// Whether every stored row of `from` is, byte for byte, a row of `to` (the same columns
// with the same ids, places and sizes, as a make-table copy of a table made the same way
// has), so that a copy need only give Memo/OLE values their own long-value rows.
bool sameRowLayout(const format::TableDef& from, const format::TableDef& to);

// Whether a source column's stored bytes are valid bytes of the target column.
bool storedBytesFit(const format::ColumnDef& from, const format::ColumnDef& to);

// A stored row of `def` as a row of the table at `targetTdef` (definition `target`, with
// sameRowLayout): its bytes, with each Memo/OLE value that is not inline copied to the
// target's long-value pages and its reference changed to the copy.
void copyStoredRow(Database& db, const format::RowView& row, const format::TableDef& def, uint32_t targetTdef,
                   const format::TableDef& target, std::vector<uint8_t>& out);

// As copyStoredRow for a target whose rows are trimmed rows of `def` (`trim` from
// format::trimmableRowLayout): false, with no long value copied, for a row that must be
// copied cell by cell instead (format::trimRowInto).
bool copyTrimmedRow(Database& db, const format::RowView& row, const format::TableDef& def, uint32_t targetTdef,
                    const format::TableDef& target, const format::RowTrim& trim, std::vector<uint8_t>& out);

// The cell of `row` for column `from`, for storing in column `to` of the table at
// `targetTdef` (definition `target`); `out` keeps its capacity from row to row.
void copyStoredCell(Database& db, const format::RowView& row, const format::ColumnDef& from, uint32_t targetTdef,
                    const format::TableDef& target, const format::ColumnDef& to, format::RowValue& out);

}  // namespace jet
