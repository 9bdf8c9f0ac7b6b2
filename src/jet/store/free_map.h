// The global free map: row 0 of page 1, whose set bits mean FREE pages. Bits past the end of
// the file are 1 and are not trusted.
//
// Small files keep it inline (kind 0, start page 0); the row grows 32 bytes at a time while
// page 1 has room. When it has none left (near 32,000 pages of 4 KB), the row becomes a
// reference map (kind 1), as Access keeps the map of a large file: LE32 pointers to bitmap
// pages (type 05, `05 01 00 00` + bitmap), pointer k covering pages k*(pageSize-4)*8
// onward, as many pointers as the largest file the format allows (2 GB) needs. The bitmap
// pages are in use (their bits clear); every range below the end of the file has its
// bitmap page, and a range gets one when the file grows into it.
//
// allocatePage hands out the lowest free page below the page count whose type byte shows it
// holds nothing live (00 never used, 08 released TDEF, 09 emptied data page) or that this
// process freed itself (freePage is only given pages that hold nothing any more), else appends a page at the end; either way
// the page's bit is cleared and the page comes back zeroed (through Pager::modifyZeroed /
// appendPage, so statements and checkpoints cover it). appendPage always appends. A page
// that allocatePage or takePage hands out while the file on disk still marks it free holds
// nothing durable: the next checkpoint writes it without a journal image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace jet {

class Database;

namespace freemap {

uint32_t allocatePage(Database& db);
// A new page at the end of the file, marked in use (for bulk writers that fill pages in
// file order).
uint32_t appendPage(Database& db);
void freePage(Database& db, uint32_t n);
// `count` new pages at the end of the file, zeroed and marked free (any bitmap pages the map
// needs for them come first). Returns the first one. They are held nowhere in memory
// (Pager::appendZeroPages): room set aside for a copy to come (Database::setAside).
uint32_t appendFreePages(Database& db, uint32_t count);
// The bitmap pages of a reference map (range k -> page), highest page first; none for an
// inline map.
std::vector<std::pair<size_t, uint32_t>> bitmapPages(Database& db);
// Moves the bitmap page of range k to free page `to` (compaction.h): `to` is marked in use
// (unless the caller took it already), the copy made, page 1 repointed, the old page freed.
void moveBitmapPage(Database& db, size_t k, uint32_t to, bool taken = false);
// Marks free page n in use (compaction.h chooses its pages itself). The caller overwrites it.
void takePage(Database& db, uint32_t n);
// Whether page n's bit says free (false past the bitmap's end).
bool isFree(Database& db, uint32_t n);
// Whether page n, marked free, holds nothing live: its type byte is that of no live
// structure (00, 08, 09) or this process freed it itself. allocatePage reuses only such
// pages, and only such pages are cut from the end of the file.
bool holdsNothing(Database& db, uint32_t n);

}  // namespace freemap
}  // namespace jet
