#include "jet/store/compaction.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "jet/format/data_page.h"
#include "jet/store/catalog.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "jet/store/long_value_repoint.h"
#include "jet/store/map_writer.h"
#include "jet/store/usage_map.h"

namespace jet {

namespace {

using format::RowPointer;

// A page that may move, and the maps that name it: a data page is in the table's owned map
// (and maybe its free-space map); a long-value page in one column's pair of maps.
struct Movable {
  uint32_t page = 0;
  uint32_t tdefPage = 0;
  RowPointer owned, freeSpace;  // freeSpace.page == 0: not in a free-space map
  bool longValues = false;
};

bool isLongValuePage(format::ByteSpan page) { return std::memcmp(page.data() + 4, "LVAL", 4) == 0; }

// The pages of a map that may be absent (pointer page 0), ascending.
std::vector<uint32_t> pagesOf(Database& db, RowPointer map) {
  return map.page == 0 ? std::vector<uint32_t>{} : readMap(db, map).pages;
}

bool contains(const std::vector<uint32_t>& pages, uint32_t page) {
  return std::binary_search(pages.begin(), pages.end(), page);
}

// The pages of one table that may move (see compaction.h). Long-value pages move only when
// every one of them is in exactly one column's map and no column is calculated (a calculated
// Memo wraps its reference), so that the rows and chains found from the table's own rows are
// all that name them.
void collectTable(Database& db, uint32_t tdefPage, std::vector<Movable>& out) {
  std::shared_ptr<const format::TableDef> def;
  try {
    def = db.tableDef(tdefPage);
  } catch (const Error&) {
    return;  // a definition we cannot read: nothing of it moves
  }
  if (!def->realIndexes.empty() || def->ownedMap.page == 0) return;
  const auto& L = db.layout();
  std::vector<Movable> mine;
  auto freeSpace = pagesOf(db, def->freeMap);
  for (uint32_t p : readMap(db, def->ownedMap).pages) {
    auto ref = db.pager().read(p);
    format::ByteSpan page(*ref);
    if (page[0] != format::kPageData || isLongValuePage(page) || format::le32(page, L.dataOwner) != tdefPage)
      return;  // the map names a page that is not plainly this table's: leave the table alone
    auto info = format::decodeDataPage(page, L);
    for (const auto& s : info.slots)
      if (s.overflow && !s.deleted) return;  // a row that points to another page by number
    mine.push_back({p, tdefPage, def->ownedMap, contains(freeSpace, p) ? def->freeMap : RowPointer{}, false});
  }
  bool longValuesStay = std::any_of(def->columns.begin(), def->columns.end(), [](const auto& c) { return c.calculated(); });
  std::vector<Movable> longValues;
  std::map<uint32_t, int> seen;
  for (const auto& m : def->longValueMaps) {
    if (m.owned.page == 0) continue;
    auto lvFree = pagesOf(db, m.free);
    for (uint32_t p : readMap(db, m.owned).pages) {
      auto ref = db.pager().read(p);
      if ((*ref)[0] != format::kPageData || !isLongValuePage(*ref)) longValuesStay = true;  // not ours to judge
      ++seen[p];
      longValues.push_back({p, tdefPage, m.owned, contains(lvFree, p) ? m.free : RowPointer{}, true});
    }
  }
  for (const auto& [p, n] : seen)
    if (n > 1) longValuesStay = true;
  out.insert(out.end(), mine.begin(), mine.end());
  if (!longValuesStay) out.insert(out.end(), longValues.begin(), longValues.end());
}

// The free pages a page may move to, lowest first. Map edits may take one of them for a
// bitmap page of their own, so each is checked again when it is handed out.
class Destinations {
 public:
  Destinations(Database& db, const CompactionOptions& options) : db_(db), options_(options) {
    for (uint32_t p : readMap(db, RowPointer{1, 0}).pages)
      if (p >= 2 && usable(p)) free_.insert(p);
  }
  // The lowest free page above `floor` and below `limit`, taken; 0 when there is none.
  uint32_t take(uint32_t floor, uint32_t limit) {
    for (auto it = free_.upper_bound(floor); it != free_.end() && *it < limit; it = free_.erase(it)) {
      if (!freemap::isFree(db_, *it)) continue;
      uint32_t to = *it;
      free_.erase(it);
      freemap::takePage(db_, to);
      return to;
    }
    return 0;
  }
  // A page a move has just freed.
  void add(uint32_t page) { free_.insert(page); }
  // The lowest free page there is; 0 when there is none.
  uint32_t lowest() const { return free_.empty() ? 0 : *free_.begin(); }

 private:
  bool usable(uint32_t p) { return options_.anyFreePage || freemap::holdsNothing(db_, p); }
  Database& db_;
  const CompactionOptions& options_;
  std::set<uint32_t> free_;
};

// The bitmap pages of a table's reference maps move like any page: only the map record that
// lists them names them.
uint32_t moveBitmapPages(Database& db, uint32_t tdefPage, Destinations& free) {
  auto def = db.tableDef(tdefPage);
  std::vector<RowPointer> maps{def->ownedMap, def->freeMap};
  for (const auto& m : def->longValueMaps) maps.push_back(m.owned), maps.push_back(m.free);
  struct Listed {
    uint32_t page;
    RowPointer map;
    size_t k;
  };
  std::vector<Listed> listed;
  for (const auto& map : maps) {
    if (map.page == 0) continue;
    auto holder = db.pager().read(map.page);
    auto info = format::decodeDataPage(*holder, db.layout());
    if (map.row >= info.slots.size() || info.slots[map.row].deleted) continue;
    auto record = decodeUsageMap(format::rowBytes(*holder, info, map.row));
    for (size_t k = 0; k < record.bitmapPages.size(); ++k)
      if (record.bitmapPages[k] != 0) listed.push_back({record.bitmapPages[k], map, k});
  }
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.page > b.page; });
  uint32_t moved = 0;
  auto& pager = db.pager();
  for (const auto& b : listed) {
    uint32_t to = free.take(0, b.page);
    if (to == 0) break;
    pager.modifyZeroed(to) = *pager.read(b.page);
    auto holder = pager.read(b.map.page);
    auto info = format::decodeDataPage(*holder, db.layout());
    size_t at = info.slots[b.map.row].start + 1 + 4 * b.k;
    holder.reset();
    format::put32(pager.modify(b.map.page), at, to);
    freemap::freePage(db, b.page);
    free.add(b.page);
    ++moved;
  }
  return moved;
}

// Whether every page a table's maps name (its pages and their bitmap pages) lies below
// `lowestFree`: then none of them can move, now or after other tables' moves (a page a move
// frees lies above the free page it moved to), and the table's pages need not be read.
bool liesBelow(Database& db, uint32_t tdefPage, uint32_t lowestFree) {
  std::shared_ptr<const format::TableDef> def;
  try {
    def = db.tableDef(tdefPage);
  } catch (const Error&) {
    return true;  // a definition we cannot read: nothing of it moves
  }
  std::vector<RowPointer> maps{def->ownedMap, def->freeMap};
  for (const auto& m : def->longValueMaps) maps.push_back(m.owned), maps.push_back(m.free);
  for (const auto& map : maps) {
    if (map.page == 0) continue;
    auto contents = readMap(db, map);
    for (const auto* list : {&contents.pages, &contents.bitmapPages})
      if (!list->empty() && *std::max_element(list->begin(), list->end()) >= lowestFree) return false;
  }
  return true;
}

}  // namespace

uint32_t movePagesDown(Database& db, const CompactionOptions& options) {
  Destinations free(db, options);
  std::vector<Movable> movable;
  std::vector<uint32_t> tables;
  for (const auto& e : db.catalog().entries()) {
    if (e.type != kObjLocalTable) continue;
    if (options.onlyTables && !options.onlyTables->count(e.tdefPage())) continue;
    if (db.tablePinned(e.tdefPage())) continue;  // an open reader holds row locations in it
    // A new table written into the room a dropped one left below it has nothing to move:
    // finding that out from its maps spares reading every page of it.
    if (free.lowest() == 0 || liesBelow(db, e.tdefPage(), free.lowest())) continue;
    size_t before = movable.size();
    collectTable(db, e.tdefPage(), movable);
    if (movable.size() > before) tables.push_back(e.tdefPage());
  }
  auto& pager = db.pager();
  uint32_t moved = 0;
  std::map<uint32_t, std::unordered_map<uint32_t, uint32_t>> longValueMoves;  // per table: old page -> new
  auto move = [&](const Movable& m, uint32_t to) {
    pager.modifyZeroed(to) = *pager.read(m.page);
    removePageFromMap(db, m.owned, m.page);
    addPageToMap(db, m.owned, to);
    if (m.freeSpace.page) {
      removePageFromMap(db, m.freeSpace, m.page);
      addPageToMap(db, m.freeSpace, to);
    }
    freemap::freePage(db, m.page);
    free.add(m.page);
    if (m.longValues) longValueMoves[m.tdefPage][m.page] = to;
    ++moved;
  };
  // Data pages lowest first, each to the lowest free page between the place of the table's
  // page before it and its own: a scan meets the rows in the same order as before.
  std::sort(movable.begin(), movable.end(), [](const Movable& a, const Movable& b) { return a.page < b.page; });
  std::map<uint32_t, uint32_t> floor;  // per table: where its last data page now lies
  for (const auto& m : movable) {
    if (m.longValues) continue;
    uint32_t& last = floor[m.tdefPage];
    uint32_t to = free.take(last, m.page);
    if (to) move(m, to);
    last = to ? to : m.page;
  }
  // Long-value pages, highest first, to the lowest free pages (their order means nothing).
  for (auto it = movable.rbegin(); it != movable.rend(); ++it) {
    if (!it->longValues) continue;
    uint32_t to = free.take(0, it->page);
    if (to == 0) break;
    move(*it, to);
  }
  for (const auto& [tdefPage, pages] : longValueMoves) repointLongValues(db, tdefPage, pages);
  for (uint32_t t : tables) moved += moveBitmapPages(db, t, free);
  // The free map's own bitmap pages last: the moves above free pages in their ranges.
  for (auto [k, page] : freemap::bitmapPages(db)) {
    uint32_t to = free.take(0, page);
    if (to == 0) break;
    freemap::moveBitmapPage(db, k, to, /*taken=*/true);
    free.add(page);
    ++moved;
  }
  // Row locations held for deletes by value name the old pages.
  if (moved) db.invalidate();
  return moved;
}

}  // namespace jet
