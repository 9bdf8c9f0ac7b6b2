// Keeping a table's indexes in step with its rows: one entry per row and index, added
// when a row is stored (row_inserter.h) and removed when it is deleted.
#pragma once
#include <cstdint>
#include <vector>

#include "jet/format/table_def.h"
#include "jet/format/value.h"
#include "jet/store/table_reader.h"

namespace jet {

class Database;

// The entry a row at `at` gives the table's real index `realIndex`.
std::vector<uint8_t> indexEntryOf(Database& db, const format::TableDef& def, size_t realIndex,
                                  const std::vector<Value>& values, RowLocation at);
// Adds one entry to one index and counts it.
void addIndexEntry(Database& db, uint32_t tdefPage, size_t realIndex, const std::vector<uint8_t>& entry);

void removeIndexEntries(Database& db, uint32_t tdefPage, const format::TableDef& def, const std::vector<Value>& values,
                        RowLocation at);

}  // namespace jet
