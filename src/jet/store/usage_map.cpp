/*
 * Decodes usage-map records and lists the pages they mark. A record's first byte picks its form.
 * Kind 0 is inline: a start page then a bitmap whose bit i is page start+i. Kind 1 is a list of
 * bitmap pages, the k-th covering (pageSize-4)*8 pages from k times that. readMap expands every
 * set bit into page numbers below the file's page count, and mapPages keeps only those.
 * lastMapPage finds the highest such page by scanning backward, without building the list.
 */
#include "jet/store/usage_map.h"

#include <cstring>
#include <optional>

#include "jet/format/data_page.h"
#include "jet/store/database.h"

namespace jet {

UsageMap decodeUsageMap(format::ByteSpan r) {
  UsageMap m;
  uint8_t kind = format::u8(r, 0, "a usage map");
  if (kind == 0) {
    m.kind = UsageMap::Kind::Inline;
    m.startPage = format::le32(r, 1, "a usage map");
    m.bitmap.assign(r.begin() + 5, r.end());
  } else if (kind == 1) {
    m.kind = UsageMap::Kind::Reference;
    // Each four-byte entry after the kind byte is one bitmap page. A trailing partial entry is
    // ignored.
    for (size_t p = 1; p + 4 <= r.size(); p += 4) m.bitmapPages.push_back(format::le32(r, p));
  } else {
    damaged("a usage map has an unknown kind");
  }
  return m;
}

MapContents readMap(Database& db, format::RowPointer pointer) {
  auto holder = db.pager().read(pointer.page);
  format::ByteSpan page(*holder);
  if (page[0] != format::kPageData)
    damaged("a usage map pointer names page " + std::to_string(pointer.page) + ", not a data page");
  auto info = format::decodeDataPage(page, db.layout());
  if (pointer.row >= info.slots.size())
    damaged("a usage map pointer names a missing row of page " + std::to_string(pointer.page));
  UsageMap m = decodeUsageMap(format::rowBytes(page, info, pointer.row));
  // Bits at or past the page count are dropped: they name pages the file does not have yet.
  uint32_t count = db.pager().pageCount();
  MapContents out;
  auto addBits = [&](uint64_t first, format::ByteSpan bits) {
    for (size_t i = 0; i < bits.size(); ++i) {
      if (!bits[i]) continue;
      for (unsigned b = 0; b < 8; ++b) {
        if (!(bits[i] >> b & 1u)) continue;
        // Example: first 100, byte 2, bit 3 gives page 100 + 16 + 3 = 119. Bytes and bits go
        // upward, so the list comes out ascending.
        uint64_t n = first + i * 8 + b;
        if (n < count) out.pages.push_back(static_cast<uint32_t>(n));
      }
    }
  };
  if (m.kind == UsageMap::Kind::Inline) {
    addBits(m.startPage, m.bitmap);
    return out;
  }
  // Each bitmap page spends 4 header bytes, leaving (pageSize-4)*8 bits. With 4096-byte pages that
  // is 4092*8 = 32736 pages per bitmap page.
  uint64_t perPage = (static_cast<uint64_t>(db.pager().pageSize()) - 4) * 8;
  for (size_t k = 0; k < m.bitmapPages.size(); ++k) {
    uint32_t bp = m.bitmapPages[k];
    // A zero entry means no bitmap page for that range, so none of its pages are set.
    if (bp == 0) continue;
    if (bp >= count) damaged("a usage map names bitmap page " + std::to_string(bp) + " past the end of the file");
    out.bitmapPages.push_back(bp);
    auto bytes = db.pager().read(bp);
    format::ByteSpan b(*bytes);
    if (b[0] != format::kPageUsageMap) damaged("a usage map names page " + std::to_string(bp) + ", which is not a bitmap page");
    // Bitmap page k covers pages from k*perPage. Its bits start after the 4-byte header.
    addBits(k * perPage, b.subspan(4));
  }
  return out;
}

std::vector<uint32_t> mapPages(Database& db, format::RowPointer pointer) { return readMap(db, pointer).pages; }

namespace {

// The highest set bit below `limit` of a bitmap whose bit 0 is page `first`. A long-value
// writer asks this for every row it places, and a map's bitmap is mostly zeros past its
// last page: those are skipped eight bytes at a time.
std::optional<uint32_t> highestBit(uint64_t first, format::ByteSpan bits, uint32_t limit) {
  size_t i = bits.size();
  while (i > 0) {
    // Whole eight-byte words of zero are skipped from the end; memcpy avoids an unaligned read.
    // Fewer than 8 bytes left are examined one at a time.
    if (i >= 8) {
      uint64_t word;
      std::memcpy(&word, bits.data() + i - 8, 8);
      if (word == 0) {
        i -= 8;
        continue;
      }
    }
    --i;
    if (!bits[i]) continue;
    // Bits go high to low, so the first one below `limit` is the highest. A set bit at or past the
    // limit is passed over and the search goes on downward.
    for (unsigned b = 8; b-- > 0;) {
      uint64_t n = first + i * 8 + b;
      if ((bits[i] >> b & 1u) && n < limit) return static_cast<uint32_t>(n);
    }
  }
  return std::nullopt;
}

}  // namespace

uint32_t lastMapPage(Database& db, format::RowPointer pointer) {
  auto holder = db.pager().read(pointer.page);
  format::ByteSpan page(*holder);
  if (page[0] != format::kPageData)
    damaged("a usage map pointer names page " + std::to_string(pointer.page) + ", not a data page");
  // Only this one slot is read, without decoding the whole page as readMap does.
  auto slot = format::slotOf(page, db.layout(), pointer.row);
  if (!slot) damaged("a usage map pointer names a missing row of page " + std::to_string(pointer.page));
  auto row = page.subspan(slot->start, static_cast<size_t>(slot->end - slot->start));
  uint32_t count = db.pager().pageCount();
  uint8_t kind = format::u8(row, 0, "a usage map");
  if (kind == 0) {
    if (row.size() < 5) damaged("a usage map is too short");
    // An inline map with no set bit below the page count gives 0.
    return highestBit(format::le32(row, 1), row.subspan(5), count).value_or(0);
  }
  if (kind != 1) damaged("a usage map has an unknown kind");
  uint64_t perPage = (static_cast<uint64_t>(db.pager().pageSize()) - 4) * 8;
  // There are (row.size()-1)/4 entries, visited from the last. The first bitmap page with a set
  // bit below the count gives the answer. A page with none falls through to the one before it.
  for (size_t k = (row.size() - 1) / 4; k-- > 0;) {
    uint32_t bp = format::le32(row, 1 + 4 * k);
    if (bp == 0) continue;
    if (bp >= count) damaged("a usage map names bitmap page " + std::to_string(bp) + " past the end of the file");
    auto bytes = db.pager().read(bp);
    format::ByteSpan b(*bytes);
    if (b[0] != format::kPageUsageMap) damaged("a usage map names page " + std::to_string(bp) + ", which is not a bitmap page");
    if (auto n = highestBit(k * perPage, b.subspan(4), count)) return *n;
  }
  return 0;
}

}  // namespace jet
