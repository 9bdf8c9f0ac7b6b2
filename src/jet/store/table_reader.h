// Reading a table's rows in physical order: the pages of its owned map, each page's live
// slots, overflow rows followed to where their bytes lie (and reported at their own slot).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "jet/format/data_page.h"
#include "jet/format/row.h"
#include "jet/format/table_def.h"
#include "jet/format/value.h"
#include "jet/page/pager.h"

namespace jet {

class Database;

struct RowLocation {
  uint32_t page = 0;
  uint8_t slot = 0;
  bool operator==(const RowLocation&) const = default;
};

class RowCursor {
 public:
  RowCursor(Database& db, uint32_t tdefPage);

  const format::TableDef& def() const { return *def_; }
  // Moves to the next live row; false at the end.
  bool next();
  RowLocation location() const { return location_; }
  const format::RowView& row() const { return *row_; }
  // The value of a column of the current row (Memo/OLE contents read in full).
  Value value(const format::ColumnDef& column) const;
  // From now on, the number of each page the scan finds to be one of the table's data
  // pages goes onto `out` (a caller about to let the table's pages go need not read them
  // all again to tell them from the long-value pages its map also lists).
  void noteDataPagesIn(std::vector<uint32_t>& out) { dataPages_ = &out; }

 private:
  bool loadPage(size_t index);

  Database& db_;
  uint32_t tdefPage_;
  std::shared_ptr<const format::TableDef> def_;
  bool hasVarTable_ = false;
  std::vector<uint32_t> pages_;
  size_t pageIndex_ = 0;
  page::PageRef page_;
  format::DataPageInfo info_;
  size_t slot_ = 0;
  page::PageRef rowPage_;  // where the current row's bytes lie (differs for overflow rows)
  std::optional<format::RowView> row_;
  RowLocation location_;
  std::vector<uint32_t>* dataPages_ = nullptr;
};

// The row stored at a location, following an overflow pointer to where its bytes lie.
// Nothing when the slot is deleted or past the page's slots. `keep` holds the page alive
// for as long as the returned view is used.
std::optional<format::RowView> rowAt(Database& db, const format::TableDef& def, RowLocation at, page::PageRef& keep);

// The value of one column of a stored row.
Value readColumn(Database& db, const format::RowView& row, const format::ColumnDef& column);

}  // namespace jet
