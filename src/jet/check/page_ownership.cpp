// Every page of the file must have exactly one owner or be marked free in the global free
// map (page 1, row 0; bit set = free), never both.
//
// What Access-made files show (the fixtures), and so what is not a fault:
// * Page 0 (header) and page 1 (the global free map's holder) are owned by the file, and so
//   are the bitmap pages of the global free map once it is a reference map (large files).
// * Map holders are shared: in every Jet4/ACE file made by the engine, MSysObjects,
//   MSysACEs, MSysQueries and MSysRelationships keep their maps in rows of one page (page 6;
//   Jet3 V1997/test.mdb: MSysACEs, MSysQueries, MSysRelationships on page 12). So a holder
//   page may serve several tables; what must not be shared is a map *row*.
// * Pages nobody owns and nobody freed, left behind by Access itself:
//   - type 08 (definition released by DROP) and 09 (data page emptied by DELETE):
//     withdeletedcol.accdb pages 81, 83, 99, 101 and 103, V2000/test.mdb page 34;
//   - holder pages no table points to whose maps name no page that lacks another owner:
//     withdeletedcol.accdb pages 82, 84, 100, 102 (every slot deleted), V1997/test.mdb page 7
//     (one all-zero record), testIndexCodesV1997.mdb page 7 (names only page 215, a long-value
//     page that rows of the catalog use);
//   - pages never written (all zero): V2000/test.mdb pages 709-713;
//   - type-02 pages no definition chain reaches that do not start a definition (no 1625 at
//     0x0C; they hold index-column lists): V2000/test.mdb pages 322 and 707;
//   - long-value pages no row uses and no map names: V2000/test.mdb pages 35, 36 and 38-45,
//     two-page chains whose first pages no row points to (values of rows Access deleted or
//     rewrote without releasing them);
//   - index pages naming a table that has no index any more: withdeletedcol.accdb pages 66
//     and 98 (tables ~TMPCLP..., rewritten by Access when columns were deleted);
//   - data pages naming a live table whose map lacks them: withdeletedcol.accdb page 94
//     (MSysNavPaneObjectIDs; the table's 23 rows are all on its mapped page 107). Whether
//     such a page is harmless is table_maps.cpp's question, not a page-census one.
// * Long-value pages: Jet3 has no long-value maps and Jet4 .mdb files leave them empty
//   (V1997/test.mdb pages 20-57, V2000/test.mdb pages 35-45 are in no map), so a long-value
//   page is owned by the column whose values lie on it, as found by reading the rows.
#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "jet/check/checks.h"
#include "jet/format/data_page.h"
#include "jet/store/database.h"
#include "jet/store/usage_map.h"

namespace jet::check {

namespace {

constexpr uint8_t kPageReleasedTableDef = 0x08;
constexpr uint8_t kPageEmptied = 0x09;
constexpr uint32_t kTableDefMarker = 1625;

struct Census {
  std::map<uint32_t, std::set<std::string>> owners;  // exclusive claims: one owner per page
  std::map<std::pair<uint32_t, uint8_t>, std::set<std::string>> mapRows;  // holder rows in use
  std::set<uint32_t> holders;
};

void claimMap(Database& db, Census& c, format::RowPointer pointer, const std::string& owner, Findings& out) {
  if (pointer.page == 0) return;  // no map (a Memo column's free map may be absent)
  c.holders.insert(pointer.page);
  c.mapRows[{pointer.page, pointer.row}].insert(owner);
  try {
    auto m = readMap(db, pointer);
    for (uint32_t p : m.pages) c.owners[p].insert(owner);
    for (uint32_t p : m.bitmapPages) c.owners[p].insert(owner);
  } catch (const Error& e) {
    out.add(FindingKind::Structure, owner + ": its usage map cannot be read: " + e.what());
  }
}

void claimTable(Database& db, Census& c, const CheckedTable& t, Findings& out) {
  const std::string table = "table " + t.name;
  std::set<uint32_t> chain;
  for (uint32_t n = t.tdefPage; n != 0 && n < db.pager().pageCount() && chain.insert(n).second;) {
    c.owners[n].insert(table + " (definition)");
    auto page = db.pager().read(n);
    if ((*page)[0] != format::kPageTableDef) break;
    n = format::le32(*page, 4);
  }
  if (!t.def) return;
  const auto& def = *t.def;
  claimMap(db, c, def.ownedMap, table + " (data)", out);
  // The free-space maps list pages already owned through the maps above; they claim only
  // their row.
  if (def.freeMap.page) {
    c.mapRows[{def.freeMap.page, def.freeMap.row}].insert(table + " (free space)");
    // As a reference map, its bitmap pages are its own.
    try {
      for (uint32_t p : readMap(db, def.freeMap).bitmapPages) c.owners[p].insert(table + " (free space map)");
    } catch (const Error& e) {
      out.add(FindingKind::Structure, table + " (free space): its usage map cannot be read: " + e.what());
    }
  }
  for (size_t i = 0; i < def.realIndexes.size(); ++i)
    claimMap(db, c, def.realIndexes[i].map, table + " index " + std::to_string(i), out);
  for (const auto& lv : def.longValueMaps) {
    std::string owner = table + " column " + std::to_string(lv.columnId) + " (long values)";
    claimMap(db, c, lv.owned, owner, out);
    if (lv.free.page) c.mapRows[{lv.free.page, lv.free.row}].insert(owner + " free space");
  }
  for (const auto& [columnId, pages] : t.longValuePages)
    for (uint32_t p : pages) c.owners[p].insert(table + " column " + std::to_string(columnId) + " (long values)");
}

// Whether a holder page no table points to names a page that has no owner of its own.
bool holdsOrphanMap(Database& db, uint32_t n, format::ByteSpan page, const Census& c) {
  try {
    auto info = format::decodeDataPage(page, db.layout());
    for (size_t i = 0; i < info.slots.size(); ++i) {
      if (info.slots[i].deleted) continue;
      auto m = readMap(db, format::RowPointer{n, static_cast<uint8_t>(i)});
      for (uint32_t p : m.pages)
        if (!c.owners.count(p)) return true;
    }
  } catch (const Error&) {
    return true;  // not a holder we understand: do not excuse it
  }
  return false;
}

// A page in no map and not free that Access itself leaves so (see the comment on top).
bool leftByAccess(Database& db, uint32_t n, const Census& c, const std::map<uint32_t, const CheckedTable*>& byTdef) {
  auto ref = db.pager().read(n);
  format::ByteSpan page(*ref);
  uint8_t type = page[0];
  if (type == kPageReleasedTableDef || type == kPageEmptied) return true;
  if (std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 0; })) return true;
  // Jet3 definitions carry no marker, so there such a page cannot be told from a lost one.
  if (type == format::kPageTableDef) return !db.layout().jet3 && format::le32(page, 0x0C) != kTableDefMarker;
  uint32_t owner = format::le32(page, db.layout().dataOwner);
  auto table = byTdef.find(owner);
  bool liveTable = table != byTdef.end() && table->second->def;
  if (type == format::kPageData && owner == 0) return !holdsOrphanMap(db, n, page, c);
  if (type == format::kPageData && std::memcmp(page.data() + 4, "LVAL", 4) == 0)
    return true;
  if (type == format::kPageData) return liveTable;  // table_maps.cpp judges it
  if (type == format::kPageIndexNode || type == format::kPageIndexLeaf)
    return !liveTable || table->second->def->realIndexes.empty();
  return false;
}

}  // namespace

void checkPageOwnership(Database& db, const std::vector<CheckedTable>& tables, Findings& out) {
  Census c;
  c.owners[0].insert("the file header");
  c.owners[1].insert("the global free map");
  std::map<uint32_t, const CheckedTable*> byTdef;
  for (const auto& t : tables) {
    byTdef[t.tdefPage] = &t;
    claimTable(db, c, t, out);
  }
  for (const auto& [row, who] : c.mapRows)
    if (who.size() > 1)
      out.add(FindingKind::PageOwnedTwice, "row " + std::to_string(row.second) + " of " + pageName(row.first) +
                                               " holds the map of more than one owner: " + *who.begin() + ", " +
                                               *who.rbegin());
  for (uint32_t h : c.holders) c.owners[h].insert("map holder");

  std::set<uint32_t> freePages;
  try {
    auto global = readMap(db, format::RowPointer{1, 0});
    for (uint32_t p : global.pages) freePages.insert(p);
    // A large file's map is a reference map; its bitmap pages belong to it.
    for (uint32_t p : global.bitmapPages) c.owners[p].insert("the global free map");
  } catch (const Error& e) {
    out.add(FindingKind::Structure, std::string("the global free map cannot be read: ") + e.what());
    return;
  }

  for (uint32_t p = 0; p < db.pager().pageCount(); ++p) {
    auto it = c.owners.find(p);
    bool owned = it != c.owners.end();
    bool isFree = freePages.count(p) != 0;
    if (owned && it->second.size() > 1) {
      std::string who;
      for (const auto& o : it->second) who += (who.empty() ? "" : ", ") + o;
      out.add(FindingKind::PageOwnedTwice, pageName(p) + " is owned more than once: " + who);
    }
    if (owned && isFree)
      out.add(FindingKind::PageOwnedAndFree, pageName(p) + " is owned by " + *it->second.begin() +
                                                 " but marked free in the global free map");
    if (!owned && !isFree && !leftByAccess(db, p, c, byTdef)) {
      auto page = db.pager().read(p);
      out.add(FindingKind::PageLost, pageName(p) + " (type " + std::to_string((*page)[0]) +
                                         ") is neither owned nor marked free");
    }
  }
}

}  // namespace jet::check
