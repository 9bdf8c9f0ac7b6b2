#include "jet/store/free_map.h"

#include <cstring>

#include "jet/format/data_page.h"
#include "jet/store/database.h"

namespace jet::freemap {

namespace {

constexpr uint32_t kMapPage = 1;
constexpr size_t kMapHeader = 5;     // kind byte + LE32 start page
constexpr size_t kGrowStep = 32;     // Access grows the row 32 bytes (256 pages) at a time

struct MapRow {
  size_t offset = 0;  // where the bitmap's first byte lies on page 1
  size_t bits = 0;
  uint32_t start = 0;
};

MapRow locate(Database& db, format::ByteSpan page) {
  auto info = format::decodeDataPage(page, db.layout());
  if (info.slots.empty() || info.slots[0].deleted) damaged("page 1 holds no free-page map");
  const auto& s = info.slots[0];
  auto row = format::rowBytes(page, info, 0);
  uint8_t kind = format::u8(row, 0, "the free-page map");
  if (kind == 1)
    throw Error(ErrorKind::Unsupported,
                "The database keeps its free-page map as a reference map, which this version can read but not "
                "change; the database cannot be written.");
  if (kind != 0 || row.size() < kMapHeader) damaged("the free-page map has an unknown form");
  return MapRow{s.start + kMapHeader, (row.size() - kMapHeader) * 8, format::le32(row, 1)};
}

bool bitAt(format::ByteSpan page, const MapRow& m, uint32_t n) {
  if (n < m.start || n - m.start >= m.bits) return false;
  uint32_t i = n - m.start;
  return (page[m.offset + i / 8] >> (i % 8) & 1u) != 0;
}

void setBit(page::PageData& page, const MapRow& m, uint32_t n, bool free) {
  uint32_t i = n - m.start;
  auto mask = static_cast<uint8_t>(1u << (i % 8));
  uint8_t& b = page[m.offset + i / 8];
  b = free ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}

// Makes row 0 long enough to describe page n. Row 0 ends at the page end, so growing it
// moves every other row down by the same amount and takes the bytes from the free space.
MapRow ensureCovers(Database& db, uint32_t n) {
  auto current = db.pager().read(kMapPage);
  MapRow m = locate(db, *current);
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
  if (info.freeSpace < grow || lowest < L.dataFirstSlot + 2 * rows + grow)
    throw Error(ErrorKind::Unsupported,
                "The database has outgrown the room for its free-page map on page 1; this version cannot convert it "
                "to a reference map.");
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
    uint16_t v = static_cast<uint16_t>(flags | off);
    page[at] = static_cast<uint8_t>(v);
    page[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  auto freeSpace = static_cast<uint16_t>(info.freeSpace - grow);
  page[2] = static_cast<uint8_t>(freeSpace);
  page[3] = static_cast<uint8_t>(freeSpace >> 8);
  return locate(db, page);
}

// A page whose bit says free, but whose type byte is that of a live structure, is left
// alone: Access often frees pages without clearing them, and a map that is wrong about a
// live page would otherwise turn one mistake into two owners of one page.
bool looksUnused(Database& db, uint32_t n) {
  uint8_t type = (*db.pager().read(n))[0];
  return type == 0x00 || type == 0x08 || type == 0x09;
}

}  // namespace

bool isFree(Database& db, uint32_t n) {
  auto page = db.pager().read(kMapPage);
  return bitAt(*page, locate(db, *page), n);
}

uint32_t allocatePage(Database& db) {
  auto& pager = db.pager();
  auto current = pager.read(kMapPage);
  MapRow m = locate(db, *current);
  uint32_t count = pager.pageCount();
  uint64_t limit = std::min<uint64_t>(count, static_cast<uint64_t>(m.start) + m.bits);
  for (uint64_t n = std::max<uint32_t>(m.start, 2); n < limit; ++n) {
    auto p = static_cast<uint32_t>(n);
    if (!bitAt(*current, m, p) || !looksUnused(db, p)) continue;
    auto& mapPage = pager.modify(kMapPage);
    setBit(mapPage, m, p, false);
    auto& fresh = pager.modify(p);
    std::fill(fresh.begin(), fresh.end(), uint8_t{0});
    return p;
  }
  MapRow grown = ensureCovers(db, count);  // before appending, so a refusal changes nothing
  uint32_t p = pager.appendPage();
  setBit(pager.modify(kMapPage), grown, p, false);
  return p;
}

void freePage(Database& db, uint32_t n) {
  if (n <= kMapPage || n >= db.pager().pageCount())
    throw Error(ErrorKind::InvalidArgument, "page " + std::to_string(n) + " cannot be freed");
  MapRow m = ensureCovers(db, n);
  setBit(db.pager().modify(kMapPage), m, n, true);
}

}  // namespace jet::freemap
