// Dropping a table: every page of its definition, data, long values, indexes and maps goes
// back to the free map, and its catalog and permission rows are removed. A table that a
// relationship names is refused, as Jet refuses it.
#pragma once
#include <string>

namespace jet {

class Database;

void dropTable(Database& db, std::u16string_view name);

}  // namespace jet
