// Adding rows to a table: each row goes on the table's current insert page or, when it
// does not fit there, on a new data page added to the table's maps. AutoNumber columns
// left NULL get the next number. The definition's row count and AutoNumber counter are
// written once, by finish(). Index entries are kept up to date for tables that have
// indexes: one by one, except in indexes that were empty when the inserter was made (a
// table being filled from new), whose entries finish() writes in one pass.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "jet/format/table_def.h"
#include "jet/format/value.h"
#include "jet/store/table_reader.h"

namespace jet {

class Database;

class RowInserter {
 public:
  RowInserter(Database& db, uint32_t tdefPage);
  // values[i] belongs to def().columns[i]. Returns where the row was stored.
  RowLocation insert(std::vector<Value> values);
  // Writes the waiting index entries, the row count and the AutoNumber counter.
  void finish();
  const format::TableDef& def() const { return *def_; }
  uint32_t rowsAdded() const { return added_; }

 private:
  Database& db_;
  uint32_t tdefPage_;
  std::shared_ptr<const format::TableDef> def_;
  uint32_t currentPage_ = 0;
  uint32_t added_ = 0;
  uint32_t autoNumber_ = 0;
  // Per real index: whether its entries wait for finish(), and those entries.
  std::vector<bool> deferred_;
  std::vector<std::vector<std::vector<uint8_t>>> pending_;
};

// Writes a table's row count and last AutoNumber into its definition page in place.
void writeTableCounters(Database& db, uint32_t tdefPage, uint32_t rowCount, uint32_t autoNumber);

}  // namespace jet
