// Keeping a table's indexes in step with its rows: one entry per row and index, added
// when a row is stored and removed when it is deleted.
#pragma once
#include <cstdint>
#include <vector>

#include "jet/format/table_def.h"
#include "jet/format/value.h"
#include "jet/store/table_reader.h"

namespace jet {

class Database;

void addIndexEntries(Database& db, uint32_t tdefPage, const format::TableDef& def, const std::vector<Value>& values,
                     RowLocation at);
void removeIndexEntries(Database& db, uint32_t tdefPage, const format::TableDef& def, const std::vector<Value>& values,
                        RowLocation at);

}  // namespace jet
