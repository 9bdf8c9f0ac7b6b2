// The catalog side of creating and dropping a table: its MSysObjects row (with the
// catalog's index entries) and its MSysACEs rows, written as Access writes them.
#pragma once
#include <cstdint>
#include <string>

namespace jet {

class Database;
struct CatalogEntry;

// Adds the catalog row of a new local table and its permission rows: for each inheritable
// permission of the Tables container, one row for the new table (the creator placeholder
// becomes the owner; each SID once), with the rights Access gives a new table.
void addTableToCatalog(Database& db, std::u16string_view name, uint32_t tdefPage);

// Removes a table's catalog row and its permission rows.
void removeTableFromCatalog(Database& db, int32_t objectId);

}  // namespace jet
