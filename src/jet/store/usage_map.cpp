#include "jet/store/usage_map.h"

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
    for (size_t p = 1; p + 4 <= r.size(); p += 4) m.bitmapPages.push_back(format::le32(r, p));
  } else {
    damaged("a usage map has an unknown kind");
  }
  return m;
}

std::vector<uint32_t> mapPages(Database& db, format::RowPointer pointer) {
  auto holder = db.pager().read(pointer.page);
  format::ByteSpan page(*holder);
  auto info = format::decodeDataPage(page, db.layout());
  if (pointer.row >= info.slots.size()) damaged("a usage map pointer names a missing row");
  UsageMap m = decodeUsageMap(format::rowBytes(page, info, pointer.row));
  uint32_t count = db.pager().pageCount();
  std::vector<uint32_t> pages;
  auto addBits = [&](uint64_t first, format::ByteSpan bits) {
    for (size_t i = 0; i < bits.size(); ++i) {
      if (!bits[i]) continue;
      for (unsigned b = 0; b < 8; ++b) {
        if (!((static_cast<unsigned>(bits[i]) >> b) & 1u)) continue;
        uint64_t n = first + i * 8 + b;
        if (n < count) pages.push_back(static_cast<uint32_t>(n));
      }
    }
  };
  if (m.kind == UsageMap::Kind::Inline) {
    addBits(m.startPage, m.bitmap);
  } else {
    uint64_t perPage = (static_cast<uint64_t>(db.pager().pageSize()) - 4) * 8;
    for (size_t k = 0; k < m.bitmapPages.size(); ++k) {
      if (m.bitmapPages[k] == 0) continue;
      auto bp = db.pager().read(m.bitmapPages[k]);
      format::ByteSpan b(*bp);
      if (b[0] != format::kPageUsageMap) damaged("a usage map names a page that is not a bitmap page");
      addBits(k * perPage, b.subspan(4));
    }
  }
  return pages;
}

}  // namespace jet
