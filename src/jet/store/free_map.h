// The global free map: row 0 of page 1, an inline usage map (kind 0, start page 0) whose
// set bits mean FREE pages. Bits past the end of the file are 1 and are not trusted.
// allocatePage hands out the lowest free page below the page count whose type byte shows
// it holds nothing live (00 never used, 08 released TDEF, 09 emptied data page), else
// appends a page at the end; either way the page's bit is cleared and the page comes back
// zeroed (through Pager::modify / appendPage, so statements and checkpoints cover it).
// The row grows when its bitmap is too short to describe a page. A reference map (kind 1)
// is refused with Unsupported.
#pragma once
#include <cstdint>

namespace jet {

class Database;

namespace freemap {

uint32_t allocatePage(Database& db);
void freePage(Database& db, uint32_t n);
// Whether page n's bit says free (false past the bitmap's end).
bool isFree(Database& db, uint32_t n);

}  // namespace freemap
}  // namespace jet
