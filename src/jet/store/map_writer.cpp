/*
 * Edits usage-map records kept as rows of a holder page. An inline record is a 0 byte, a 32-bit
 * start page and a bitmap whose bit i marks page start + i. A reference record is a 1 byte
 * followed by the 32-bit numbers of bitmap pages, each of which covers (pageSize - 4) * 8 pages
 * after a 4-byte header. Adding or removing a page first tries flipInPlace on the holder's bytes.
 * Otherwise the record is copied out, decoded, reshaped and written back through writeRecord,
 * which turns an inline record too large for its page into a reference map.
 */
#include "jet/store/map_writer.h"

#include <algorithm>

#include "jet/format/data_page.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "jet/store/page_rows.h"
#include "jet/store/usage_map.h"

namespace jet {

namespace {

// The result is a copy, so no read of the holder stays held when it is modified later (a held read
// makes modify() copy the page).
std::vector<uint8_t> mapRecord(Database& db, format::RowPointer map) {
  auto page = db.pager().read(map.page);
  auto info = format::decodeDataPage(*page, db.layout());
  if (map.row >= info.slots.size()) damaged("a usage map pointer names a missing row");
  auto b = format::rowBytes(*page, info, map.row);
  return {b.begin(), b.end()};
}

std::vector<uint8_t> inlineRecord(uint32_t start, const std::vector<uint8_t>& bitmap) {
  std::vector<uint8_t> r(5 + bitmap.size(), 0);
  r[0] = 0;
  format::put32(r, 1, start);
  std::copy(bitmap.begin(), bitmap.end(), r.begin() + 5);
  return r;
}

void setBit(std::span<uint8_t> bits, uint64_t i, bool on) {
  auto mask = static_cast<uint8_t>(1u << (i % 8));
  uint8_t& b = bits[i / 8];
  b = on ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}

// The pages of an inline map as a reference map: bitmap pages (type 05) allocated as needed.
std::vector<uint8_t> toReference(Database& db, const std::vector<uint32_t>& pages) {
  // With 4096-byte pages one bitmap page covers 4092 * 8 = 32736 pages, so page 40000 falls in
  // slot k = 1 at bit 7264.
  uint64_t perPage = (static_cast<uint64_t>(db.pager().pageSize()) - 4) * 8;
  // writeRecord passes pages in ascending order, so the last one sets the slot count; a range with
  // no page keeps slot 0 and gets no bitmap page.
  uint32_t maxPage = pages.empty() ? 0 : pages.back();
  size_t count = static_cast<size_t>(maxPage / perPage + 1);
  std::vector<uint8_t> record(1 + 4 * count, 0);
  record[0] = 1;
  std::vector<uint32_t> bitmapPages(count, 0);
  for (uint32_t p : pages) {
    size_t k = static_cast<size_t>(p / perPage);
    if (bitmapPages[k] == 0) {
      bitmapPages[k] = freemap::allocatePage(db);
      auto& bp = db.pager().modify(bitmapPages[k]);
      bp[0] = format::kPageUsageMap;
      bp[1] = 0x01;
      format::put32(record, 1 + 4 * k, bitmapPages[k]);
    }
    auto& bp = db.pager().modify(bitmapPages[k]);
    setBit(std::span<uint8_t>(bp).subspan(4), p % perPage, true);
  }
  return record;
}

void writeRecord(Database& db, format::RowPointer map, const std::vector<uint8_t>& record) {
  auto& page = db.pager().modify(map.page);
  if (!replaceRowBytes(page, db.layout(), map.row, record)) {
    // Too big for the holder page: keep the set of pages, but as a reference map.
    UsageMap m = decodeUsageMap(record);
    std::vector<uint32_t> pages;
    for (size_t i = 0; i < m.bitmap.size() * 8; ++i)
      if (m.bitmap[i / 8] >> (i % 8) & 1u) pages.push_back(static_cast<uint32_t>(m.startPage + i));
    auto reference = toReference(db, pages);
    auto& again = db.pager().modify(map.page);
    if (!replaceRowBytes(again, db.layout(), map.row, reference))
      throw Error(ErrorKind::Unsupported, "A usage map has outgrown its page.");
  }
}

void changeReference(Database& db, format::RowPointer map, std::vector<uint8_t> record, uint32_t page, bool add) {
  uint64_t perPage = (static_cast<uint64_t>(db.pager().pageSize()) - 4) * 8;
  size_t k = static_cast<size_t>(page / perPage);
  size_t count = (record.size() - 1) / 4;
  // For a page beyond the record's slots, removal does nothing, while adding grows the record with
  // zero slots that the next step fills.
  if (k >= count) {
    if (!add) return;
    record.resize(1 + 4 * (k + 1), 0);
  }
  uint32_t bitmapPage = format::le32(record, 1 + 4 * k);
  // With no bitmap page for this range, removal has nothing to clear; adding allocates one and
  // rewrites the record, which also stores any growth made above.
  if (bitmapPage == 0) {
    if (!add) return;
    bitmapPage = freemap::allocatePage(db);
    auto& bp = db.pager().modify(bitmapPage);
    bp[0] = format::kPageUsageMap;
    bp[1] = 0x01;
    format::put32(record, 1 + 4 * k, bitmapPage);
    writeRecord(db, map, record);
  }
  auto& bp = db.pager().modify(bitmapPage);
  setBit(std::span<uint8_t>(bp).subspan(4), page % perPage, add);
}

// Sets or clears one bit of an inline record in place when the page lies in its range (the
// common case: a table's next page); false when the record must change shape.
bool flipInPlace(Database& db, format::RowPointer map, uint32_t page, bool on) {
  size_t at = 0;
  uint32_t bit = 0;
  {
    // The read is scoped to this block so it is released before modify() below.
    auto ref = db.pager().read(map.page);
    auto info = format::decodeDataPage(*ref, db.layout());
    if (map.row >= info.slots.size()) damaged("a usage map pointer names a missing row");
    auto row = format::rowBytes(*ref, info, map.row);
    // Under 6 bytes there is no bitmap byte, and a kind other than 0 is a reference map; both take
    // the full path.
    if (row.size() < 6 || row[0] != 0) return false;
    uint32_t start = format::le32(row, 1);
    if (page < start || page - start >= (row.size() - 5) * 8) return false;
    // An empty map is restarted at the page instead (see addPageToMap).
    if (on && std::all_of(row.begin() + 5, row.end(), [](uint8_t b) { return b == 0; })) return false;
    bit = page - start;
    // With start 16 and page 27, bit 11 lies in the second bitmap byte at slot start + 6, under
    // mask 1 << 3.
    at = info.slots[map.row].start + 5u + bit / 8;
  }
  auto& holder = db.pager().modify(map.page);
  auto mask = static_cast<uint8_t>(1u << (bit % 8));
  holder[at] = on ? static_cast<uint8_t>(holder[at] | mask) : static_cast<uint8_t>(holder[at] & ~mask);
  return true;
}

}  // namespace

std::vector<uint8_t> emptyInlineMap(Database& db) {
  size_t size = db.layout().inlineMapSize;
  return inlineRecord(0, std::vector<uint8_t>(size - 5, 0));
}

void addPageToMap(Database& db, format::RowPointer map, uint32_t page) {
  // A page inside an inline map's range ends here; everything below rebuilds the record.
  if (flipInPlace(db, map, page, true)) return;
  auto record = mapRecord(db, map);
  UsageMap m = decodeUsageMap(record);
  if (m.kind == UsageMap::Kind::Reference) return changeReference(db, map, record, page, true);
  uint64_t bits = m.bitmap.size() * 8;
  bool empty = std::all_of(m.bitmap.begin(), m.bitmap.end(), [](uint8_t b) { return b == 0; });
  // On an empty map, page 83 restarts the map at 80 with bit 3 set, and the bitmap keeps its size.
  if (empty) {
    // Nothing mapped yet: start the map at this page (a multiple of 8, as Access does).
    m.startPage = page - page % 8;
  } else if (page < m.startPage) {
    // With start 80 and page 61, the new start is 56 and 3 zero bytes go in front.
    uint32_t newStart = page - page % 8;
    std::vector<uint8_t> grown((m.startPage - newStart) / 8, 0);
    grown.insert(grown.end(), m.bitmap.begin(), m.bitmap.end());
    m.bitmap = std::move(grown);
    m.startPage = newStart;
  } else if (page - m.startPage >= bits) {
    // Past the end: move the start up to the first page still mapped when the record then
    // reaches the page without growing (a free-space map follows the insert tail so);
    // else grow the record.
    size_t first = 0;
    while (first < bits && !(m.bitmap[first / 8] >> (first % 8) & 1u)) ++first;
    uint32_t from = static_cast<uint32_t>(m.startPage + first);
    uint32_t newStart = from - from % 8;
    // Example: with start 0, 64 bitmap bytes, the first mark at 200 and page 600, the new start is
    // 200; 600 - 200 = 400 < 512, so the bytes shift 25 places down.
    if (newStart > m.startPage && page - newStart < bits) {
      size_t shift = (newStart - m.startPage) / 8;
      std::vector<uint8_t> moved(m.bitmap.size(), 0);
      std::copy(m.bitmap.begin() + static_cast<std::ptrdiff_t>(shift), m.bitmap.end(), moved.begin());
      m.bitmap = std::move(moved);
      m.startPage = newStart;
    } else {
      // The bitmap grows just enough to reach the page's byte; writeRecord may still turn it into
      // a reference map.
      m.bitmap.resize((page - m.startPage) / 8 + 1, 0);
    }
  }
  // An empty decoded bitmap gets the default size so that setBit has bytes to write.
  if (m.bitmap.empty()) m.bitmap.resize(db.layout().inlineMapSize - 5, 0);
  setBit(m.bitmap, page - m.startPage, true);
  writeRecord(db, map, inlineRecord(m.startPage, m.bitmap));
}

void addPagesToMap(Database& db, format::RowPointer map, const std::vector<uint32_t>& pages) {
  if (pages.empty()) return;
  UsageMap m = decodeUsageMap(mapRecord(db, map));
  if (m.kind == UsageMap::Kind::Reference) {
    // The record is read again for each page because changeReference may have rewritten it.
    for (uint32_t p : pages) changeReference(db, map, mapRecord(db, map), p, true);
    return;
  }
  std::vector<uint32_t> all = pages;
  for (size_t i = 0; i < m.bitmap.size() * 8; ++i)
    if (m.bitmap[i / 8] >> (i % 8) & 1u) all.push_back(static_cast<uint32_t>(m.startPage + i));
  auto [lo, hi] = std::minmax_element(all.begin(), all.end());
  // The rebuilt record starts at the lowest page rounded down to 8; e.g. pages 83 and 130 on an
  // empty map give start 80 and bits 3 and 50.
  uint32_t start = *lo - *lo % 8;
  std::vector<uint8_t> bitmap(std::max<size_t>((*hi - start) / 8 + 1, db.layout().inlineMapSize - 5), 0);
  for (uint32_t p : all) setBit(bitmap, p - start, true);
  writeRecord(db, map, inlineRecord(start, bitmap));
}

void resetMap(Database& db, format::RowPointer map) {
  // The record is decoded before it is replaced, so the bitmap pages to free are still known.
  UsageMap m = decodeUsageMap(mapRecord(db, map));
  auto& holder = db.pager().modify(map.page);
  if (!replaceRowBytes(holder, db.layout(), map.row, emptyInlineMap(db))) damaged("a usage map's holder page is full");
  for (uint32_t bp : m.bitmapPages)
    if (bp != 0) freemap::freePage(db, bp);
}

void removePageFromMap(Database& db, format::RowPointer map, uint32_t page) {
  if (flipInPlace(db, map, page, false)) return;
  auto record = mapRecord(db, map);
  UsageMap m = decodeUsageMap(record);
  if (m.kind == UsageMap::Kind::Reference) return changeReference(db, map, record, page, false);
  // A page outside the inline range is not mapped, so nothing is cleared.
  if (page < m.startPage || page - m.startPage >= m.bitmap.size() * 8) return;
  setBit(m.bitmap, page - m.startPage, false);
  writeRecord(db, map, inlineRecord(m.startPage, m.bitmap));
}

}  // namespace jet
