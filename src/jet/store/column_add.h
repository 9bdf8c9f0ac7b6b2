// ALTER TABLE ... ADD COLUMN: the definition gains a column (next id, next variable slot or
// the end of the fixed area). Existing rows are left alone and read NULL, except for an
// AutoNumber column, whose values the engine hands out at once: rows are numbered seed,
// seed + step, ... in table order, and the table's rows are written anew with their numbers
// into fresh data pages (in the same order), the old data pages going back to the free map.
#pragma once
#include <string>

#include "jet/store/table_create.h"

namespace jet {

class Database;

void addColumn(Database& db, std::u16string_view table, const NewColumn& column, int32_t seed = 1, int32_t step = 1);

}  // namespace jet
