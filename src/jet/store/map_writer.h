// Changing usage maps: adding a page to, or removing it from, the map a pointer names. An
// inline map moves its start page and grows its bitmap as needed (re-packing its holder
// page); when it no longer fits there it becomes a reference map over bitmap pages.
#pragma once
#include <cstdint>
#include <vector>

#include "jet/format/bytes.h"

namespace jet {

class Database;

void addPageToMap(Database& db, format::RowPointer map, uint32_t page);
void removePageFromMap(Database& db, format::RowPointer map, uint32_t page);
// Adds many pages in one write (pages ascending or not).
void addPagesToMap(Database& db, format::RowPointer map, const std::vector<uint32_t>& pages);
// Empties a map: an empty inline record again; a reference map's bitmap pages are freed.
void resetMap(Database& db, format::RowPointer map);
// A new, empty inline map record as Access writes it for a new table.
std::vector<uint8_t> emptyInlineMap(Database& db);

}  // namespace jet
