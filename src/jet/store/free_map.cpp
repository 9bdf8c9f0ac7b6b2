#include "jet/store/free_map.h"

#include <algorithm>
#include <cstring>

#include "jet/format/data_page.h"
#include "jet/store/database.h"
#include "jet/store/table_room.h"
#include "jet/store/page_rows.h"

namespace jet::freemap {

namespace {

constexpr uint32_t kMapPage = 1;
constexpr size_t kMapHeader = 5;     // kind byte + LE32 start page
constexpr size_t kGrowStep = 32;     // Access grows the row 32 bytes (256 pages) at a time
constexpr size_t kBitmapHeader = 4;  // 05 01 00 00

struct MapRow {
  bool reference = false;
  // Inline: where the bitmap's first byte lies on page 1.
  size_t offset = 0;
  size_t bits = 0;
  uint32_t start = 0;
  // Reference: where the pointers start on page 1, and how many there are.
  size_t pointers = 0;
};

uint64_t pagesPerBitmap(Database& db) { return (uint64_t{db.pager().pageSize()} - kBitmapHeader) * 8; }

MapRow locate(Database& db, format::ByteSpan page) {
  auto info = format::decodeDataPage(page, db.layout());
  if (info.slots.empty() || info.slots[0].deleted) damaged("page 1 holds no free-page map");
  const auto& s = info.slots[0];
  auto row = format::rowBytes(page, info, 0);
  uint8_t kind = format::u8(row, 0, "the free-page map");
  if (kind == 1) {
    MapRow m;
    m.reference = true;
    m.offset = s.start + 1u;
    m.pointers = (row.size() - 1) / 4;
    return m;
  }
  if (kind != 0 || row.size() < kMapHeader) damaged("the free-page map has an unknown form");
  return MapRow{false, s.start + kMapHeader, (row.size() - kMapHeader) * 8, format::le32(row, 1), 0};
}

uint32_t pointerAt(format::ByteSpan page, const MapRow& m, size_t k) {
  return k < m.pointers ? format::le32(page, m.offset + 4 * k) : 0;
}

// With `durable`, the bit as the file holds it at the last checkpoint (page 1 given as it is
// there): false when a bitmap page is not yet there.
bool bitAt(Database& db, format::ByteSpan page, const MapRow& m, uint32_t n, bool durable = false) {
  if (m.reference) {
    uint64_t per = pagesPerBitmap(db);
    uint32_t bp = pointerAt(page, m, static_cast<size_t>(n / per));
    if (bp == 0 || bp >= db.pager().pageCount()) return false;
    auto bitmap = durable ? db.pager().readDurable(bp) : db.pager().read(bp);
    if (!bitmap || (durable && (*bitmap)[0] != format::kPageUsageMap)) return false;
    uint64_t i = n % per;
    return ((*bitmap)[kBitmapHeader + i / 8] >> (i % 8) & 1u) != 0;
  }
  if (n < m.start || n - m.start >= m.bits) return false;
  uint32_t i = n - m.start;
  return (page[m.offset + i / 8] >> (i % 8) & 1u) != 0;
}

void setBitIn(page::PageData& bytes, size_t offset, uint64_t i, bool free) {
  auto mask = static_cast<uint8_t>(1u << (i % 8));
  uint8_t& b = bytes[offset + i / 8];
  b = free ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}

// A new bitmap page for range k, appended at the end of the file: every page of the range
// reads free (the range lies past the old end), except the bitmap page itself.
uint32_t appendBitmapPage(Database& db, size_t k) {
  auto& pager = db.pager();
  uint32_t bp = pager.appendPage();
  auto& b = pager.modify(bp);
  std::fill(b.begin(), b.end(), uint8_t{0xFF});
  b[0] = format::kPageUsageMap;
  b[1] = 0x01;
  b[2] = 0;
  b[3] = 0;
  uint64_t per = pagesPerBitmap(db);
  if (bp / per == k) setBitIn(b, kBitmapHeader, bp % per, false);
  return bp;
}

// Converts an inline map that page 1 has no more room for into a reference map covering
// the file and page `n`, keeping every page's state.
MapRow convertToReference(Database& db, uint32_t n) {
  auto& pager = db.pager();
  const auto& L = db.layout();
  uint64_t per = pagesPerBitmap(db);
  size_t pointers = static_cast<size_t>((kLargestFile / pager.pageSize() + per - 1) / per);
  if (n / per >= pointers)
    throw Error(ErrorKind::DiskFull, "The database has reached the largest size the format allows (2 GB).");
  auto old = pager.read(kMapPage);
  MapRow m = locate(db, *old);
  uint32_t count = pager.pageCount();
  // The bitmap pages go at the end; they must cover themselves and page n.
  size_t need = 0;
  while (need < pointers && static_cast<uint64_t>(need) * per < std::max<uint64_t>(uint64_t{n} + 1, uint64_t{count} + need))
    ++need;
  if (static_cast<uint64_t>(need) * per < uint64_t{count} + need)
    throw Error(ErrorKind::DiskFull, "The database has reached the largest size the format allows (2 GB).");
  std::vector<uint32_t> bitmaps;
  for (size_t k = 0; k < need; ++k) bitmaps.push_back(pager.appendPage());
  uint32_t end = pager.pageCount();
  for (size_t k = 0; k < need; ++k) {
    auto& b = pager.modify(bitmaps[k]);
    b[0] = format::kPageUsageMap;
    b[1] = 0x01;
    for (uint64_t i = 0; i < per; ++i) {
      uint64_t page = k * per + i;
      bool free = page >= end ? true : page < count && bitAt(db, *old, m, static_cast<uint32_t>(page));
      if (free) setBitIn(b, kBitmapHeader, i, true);
    }
  }
  std::vector<uint8_t> record(1 + 4 * pointers, 0);
  record[0] = 1;
  for (size_t k = 0; k < need; ++k) format::put32(record, 1 + 4 * k, bitmaps[k]);
  old.reset();
  if (!replaceRowBytes(pager.modify(kMapPage), L, 0, record)) damaged("page 1 has no room for the free-page map");
  return locate(db, *pager.read(kMapPage));
}

// Makes row 0 able to describe page n: an inline row grows (moving the other rows of page
// 1 down) while the page has room, then becomes a reference map; a reference map gets the
// bitmap page of n's range.
MapRow ensureCovers(Database& db, uint32_t n) {
  auto current = db.pager().read(kMapPage);
  MapRow m = locate(db, *current);
  if (m.reference) {
    uint64_t per = pagesPerBitmap(db);
    size_t k = static_cast<size_t>(n / per);
    if (k >= m.pointers)
      throw Error(ErrorKind::DiskFull, "The database has reached the largest size the format allows (2 GB).");
    if (pointerAt(*current, m, k) != 0) return m;
    current.reset();
    uint32_t bp = appendBitmapPage(db, k);
    format::put32(db.pager().modify(kMapPage), m.offset + 4 * k, bp);
    return m;
  }
  if (n < m.start) damaged("the free-page map does not start at page 0");
  if (n - m.start < m.bits) return m;
  size_t needBytes = (n - m.start) / 8 + 1;
  size_t newBytes = (needBytes + kGrowStep - 1) / kGrowStep * kGrowStep;
  size_t grow = newBytes - m.bits / 8;

  const auto& L = db.layout();
  auto info = format::decodeDataPage(*current, L);
  size_t rows = info.slots.size();
  size_t lowest = info.slots[0].start;
  for (const auto& s : info.slots) lowest = std::min<size_t>(lowest, s.start);
  if (info.freeSpace < grow || lowest < L.dataFirstSlot + 2 * rows + grow) {
    current.reset();
    return convertToReference(db, n);
  }
  current.reset();
  auto& page = db.pager().modify(kMapPage);
  size_t rowStart = info.slots[0].start;
  std::vector<uint8_t> row0(page.begin() + static_cast<std::ptrdiff_t>(rowStart), page.end());
  // Rows 1.. lie in [lowest, rowStart): shift them down by `grow`.
  std::memmove(page.data() + lowest - grow, page.data() + lowest, rowStart - lowest);
  std::memcpy(page.data() + rowStart - grow, row0.data(), row0.size());
  std::memset(page.data() + page.size() - grow, 0xFF, grow);  // pages past the end read as free
  for (size_t i = 0; i < rows; ++i) {
    size_t at = L.dataFirstSlot + 2 * i;
    uint16_t raw = format::le16(page, at);
    uint16_t flags = raw & static_cast<uint16_t>(~format::kSlotOffsetMask);
    auto off = static_cast<uint16_t>((raw & format::kSlotOffsetMask) - grow);
    format::put16(page, at, static_cast<uint16_t>(flags | off));
  }
  format::put16(page, 2, static_cast<uint16_t>(info.freeSpace - grow));
  return locate(db, page);
}

void setFree(Database& db, const MapRow& m, uint32_t n, bool free) {
  if (!m.reference) {
    setBitIn(db.pager().modify(kMapPage), m.offset, n - m.start, free);
    return;
  }
  uint64_t per = pagesPerBitmap(db);
  uint32_t bp = pointerAt(*db.pager().read(kMapPage), m, static_cast<size_t>(n / per));
  if (bp == 0) damaged("the free-page map has no bitmap page for page " + std::to_string(n));
  setBitIn(db.pager().modify(bp), kBitmapHeader, n % per, free);
}

// A page whose bit says free, but whose type byte is that of a live structure, is left
// alone: Access often frees pages without clearing them, and a map that is wrong about a
// live page would otherwise turn one mistake into two owners of one page. Pages this
// process released itself are known to hold nothing.
bool looksUnused(Database& db, uint32_t n) {
  if (db.releasedByUs(n)) return true;
  uint8_t type = (*db.pager().read(n))[0];
  return type == 0x00 || type == 0x08 || type == 0x09;
}

// Whether the file as of the last checkpoint marks page n free: then what the page holds on
// disk is dead, and overwriting it needs no journal image.
bool freeOnDisk(Database& db, uint32_t n) {
  auto page1 = db.pager().readDurable(kMapPage);
  return page1 && bitAt(db, *page1, locate(db, *page1), n, /*durable=*/true);
}

}  // namespace

bool holdsNothing(Database& db, uint32_t n) { return looksUnused(db, n); }

bool isFree(Database& db, uint32_t n) {
  auto page = db.pager().read(kMapPage);
  return bitAt(db, *page, locate(db, *page), n);
}

uint32_t appendPage(Database& db) {
  auto& pager = db.pager();
  MapRow m = ensureCovers(db, pager.pageCount());  // before appending, so a refusal changes nothing
  m = ensureCovers(db, pager.pageCount());         // a new bitmap page may itself have moved the end
  uint32_t p = pager.appendPage();
  setFree(db, m, p, false);
  return p;
}

uint32_t allocatePage(Database& db) {
  auto& pager = db.pager();
  auto current = pager.read(kMapPage);
  MapRow m = locate(db, *current);
  uint32_t count = pager.pageCount();
  // Pages below the hint were found taken by an earlier call; freePage lowers it again.
  for (uint32_t p = std::max<uint32_t>(db.freeScanStart(), 2); p < count; ++p) {
    if (db.setAsideHolds(p)) {
      p = db.setAsideEnd() - 1;  // endSetAside lowers the hint below them again
      continue;
    }
    if (!m.reference && p - m.start >= m.bits) break;
    if (!bitAt(db, *current, m, p) || !looksUnused(db, p)) continue;
    current.reset();
    if (freeOnDisk(db, p)) pager.noteDeadOnDisk(p);
    setFree(db, m, p, false);
    db.setFreeScanStart(p + 1);
    pager.modifyZeroed(p);
    return p;
  }
  db.setFreeScanStart(count);
  current.reset();
  return appendPage(db);
}

std::vector<std::pair<size_t, uint32_t>> bitmapPages(Database& db) {
  auto page = db.pager().read(kMapPage);
  MapRow m = locate(db, *page);
  std::vector<std::pair<size_t, uint32_t>> out;
  for (size_t k = 0; m.reference && k < m.pointers; ++k)
    if (uint32_t bp = pointerAt(*page, m, k)) out.emplace_back(k, bp);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

void moveBitmapPage(Database& db, size_t k, uint32_t to, bool taken) {
  auto& pager = db.pager();
  MapRow m = locate(db, *pager.read(kMapPage));
  uint32_t from = pointerAt(*pager.read(kMapPage), m, k);
  if (!m.reference || from == 0) throw Error(ErrorKind::InvalidArgument, "the free-page map has no such bitmap page");
  if (!taken) takePage(db, to);  // first: `to` may lie in the range of the page that moves
  pager.modifyZeroed(to) = *pager.read(from);
  format::put32(pager.modify(kMapPage), m.offset + 4 * k, to);
  freePage(db, from);
}

void takePage(Database& db, uint32_t n) {
  if (n <= kMapPage || n >= db.pager().pageCount() || !isFree(db, n))
    throw Error(ErrorKind::InvalidArgument, "page " + std::to_string(n) + " is not free");
  if (freeOnDisk(db, n)) db.pager().noteDeadOnDisk(n);
  MapRow m = ensureCovers(db, n);
  setFree(db, m, n, false);
}

void freePage(Database& db, uint32_t n) {
  if (n <= kMapPage || n >= db.pager().pageCount())
    throw Error(ErrorKind::InvalidArgument, "page " + std::to_string(n) + " cannot be freed");
  MapRow m = ensureCovers(db, n);
  setFree(db, m, n, true);
  db.noteReleased(n);
  if (n < db.freeScanStart()) db.setFreeScanStart(n);
}

uint32_t appendFreePages(Database& db, uint32_t count) {
  auto& pager = db.pager();
  if (count == 0) return pager.pageCount();
  // Every range of the new pages gets its bitmap page before they are added; each such page
  // moves the end, so until the end stays where it is.
  const uint64_t per = pagesPerBitmap(db);
  for (uint32_t end = 0; end != pager.pageCount();) {
    end = pager.pageCount();
    uint64_t last = uint64_t{end} + count - 1;
    if (last > 0xFFFFFFu) throw Error(ErrorKind::DiskFull, "The database has reached the largest size the format allows.");
    for (uint64_t p = end; p <= last; p += per) ensureCovers(db, static_cast<uint32_t>(p));
    ensureCovers(db, static_cast<uint32_t>(last));
  }
  MapRow m = locate(db, *pager.read(kMapPage));
  uint32_t first = pager.appendZeroPages(count);
  for (uint32_t p = first; p < first + count; ++p) {
    setFree(db, m, p, true);
    db.noteReleased(p);  // known to hold nothing: taking one needs no look at its type byte
  }
  return first;
}

}  // namespace jet::freemap
