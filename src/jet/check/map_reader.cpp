// Reading a usage map for the check. Unlike jet::mapPages this also reports the type-05
// bitmap pages of a reference map, because those pages belong to the map's owner too.
#include "jet/check/checks.h"
#include "jet/format/data_page.h"
#include "jet/store/database.h"
#include "jet/store/usage_map.h"

namespace jet::check {

namespace {

void addBits(MapContents& m, uint64_t first, format::ByteSpan bits, uint32_t pageCount) {
  for (size_t i = 0; i < bits.size(); ++i) {
    if (!bits[i]) continue;
    for (unsigned b = 0; b < 8; ++b) {
      if (!(bits[i] >> b & 1u)) continue;
      uint64_t n = first + i * 8 + b;
      // Bits past the end of the file describe pages that do not exist yet (one Jet3 file
      // sets them): they neither own nor free anything.
      if (n < pageCount) m.pages.push_back(static_cast<uint32_t>(n));
    }
  }
}

}  // namespace

MapContents readMap(Database& db, format::RowPointer pointer) {
  auto holder = db.pager().read(pointer.page);
  format::ByteSpan page(*holder);
  if (page[0] != format::kPageData) damaged("a usage map pointer names " + pageName(pointer.page) + ", not a data page");
  auto info = format::decodeDataPage(page, db.layout());
  if (pointer.row >= info.slots.size()) damaged("a usage map pointer names a missing row of " + pageName(pointer.page));
  UsageMap map = decodeUsageMap(format::rowBytes(page, info, pointer.row));
  MapContents out;
  uint32_t count = db.pager().pageCount();
  if (map.kind == UsageMap::Kind::Inline) {
    addBits(out, map.startPage, map.bitmap, count);
    return out;
  }
  uint64_t perPage = (static_cast<uint64_t>(db.pager().pageSize()) - 4) * 8;
  for (size_t k = 0; k < map.bitmapPages.size(); ++k) {
    uint32_t bp = map.bitmapPages[k];
    if (bp == 0) continue;
    if (bp >= count) damaged("a usage map names bitmap " + pageName(bp) + " past the end of the file");
    out.bitmapPages.push_back(bp);
    auto bytes = db.pager().read(bp);
    format::ByteSpan b(*bytes);
    if (b[0] != format::kPageUsageMap) damaged("a usage map names " + pageName(bp) + ", which is not a bitmap page");
    addBits(out, k * perPage, b.subspan(4), count);
  }
  return out;
}

std::string pageName(uint32_t page) { return "page " + std::to_string(page); }

}  // namespace jet::check
