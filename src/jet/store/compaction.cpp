#include "jet/store/compaction.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "jet/format/data_page.h"
#include "jet/store/catalog.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "jet/store/map_writer.h"
#include "jet/store/usage_map.h"

namespace jet {

namespace {

struct Movable {
  uint32_t page = 0;
  uint32_t tdefPage = 0;
  bool inFreeSpaceMap = false;
};

bool isLongValuePage(format::ByteSpan page) { return std::memcmp(page.data() + 4, "LVAL", 4) == 0; }

// The data pages of one table, when every one of them may move (see compaction.h).
void collectTable(Database& db, uint32_t tdefPage, std::vector<Movable>& out) {
  std::shared_ptr<const format::TableDef> def;
  try {
    def = db.tableDef(tdefPage);
  } catch (const Error&) {
    return;  // a definition we cannot read: nothing of it moves
  }
  if (!def->realIndexes.empty() || def->ownedMap.page == 0) return;
  const auto& L = db.layout();
  auto owned = readMap(db, def->ownedMap).pages;
  std::vector<uint32_t> freeSpace;
  if (def->freeMap.page) freeSpace = readMap(db, def->freeMap).pages;
  std::vector<Movable> mine;
  for (uint32_t p : owned) {
    auto ref = db.pager().read(p);
    format::ByteSpan page(*ref);
    if (page[0] != format::kPageData || isLongValuePage(page) || format::le32(page, L.dataOwner) != tdefPage)
      return;  // the map names a page that is not plainly this table's: leave the table alone
    auto info = format::decodeDataPage(page, L);
    for (const auto& s : info.slots)
      if (s.overflow && !s.deleted) return;  // a row that points to another page by number
    mine.push_back({p, tdefPage, std::binary_search(freeSpace.begin(), freeSpace.end(), p)});
  }
  out.insert(out.end(), mine.begin(), mine.end());
}

}  // namespace

uint32_t movePagesDown(Database& db, const CompactionOptions& options) {
  std::vector<Movable> movable;
  for (const auto& e : db.catalog().entries()) {
    if (e.type != kObjLocalTable) continue;
    if (options.onlyTables && !options.onlyTables->count(e.tdefPage())) continue;
    collectTable(db, e.tdefPage(), movable);
  }
  std::sort(movable.begin(), movable.end(), [](const Movable& a, const Movable& b) { return a.page > b.page; });

  auto& pager = db.pager();
  uint32_t moved = 0;
  uint32_t scan = 2;
  for (const auto& m : movable) {
    // The lowest free page below m (map edits may have taken some since the last move).
    uint32_t to = 0;
    for (; scan < m.page; ++scan)
      if (freemap::isFree(db, scan) && (options.anyFreePage || freemap::holdsNothing(db, scan))) {
        to = scan++;
        break;
      }
    if (to == 0) break;
    freemap::takePage(db, to);
    pager.modify(to) = *pager.read(m.page);
    auto def = db.tableDef(m.tdefPage);
    removePageFromMap(db, def->ownedMap, m.page);
    addPageToMap(db, def->ownedMap, to);
    if (m.inFreeSpaceMap) {
      removePageFromMap(db, def->freeMap, m.page);
      addPageToMap(db, def->freeMap, to);
    }
    freemap::freePage(db, m.page);
    ++moved;
  }
  // Row locations held for deletes by value name the old pages.
  if (moved) db.invalidate();
  return moved;
}

}  // namespace jet
