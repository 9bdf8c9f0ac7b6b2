// A table's owned map must list only data pages of that table, and every data page that
// names the table with live rows on it must be in the map — unless the map already yields
// every row the definition counts: Access leaves the old pages of a table it rewrote
// naming the table (withdeletedcol.accdb page 94: MSysNavPaneObjectIDs, whose 23 counted
// rows are all on its mapped page 107).
#include <map>

#include "jet/check/checks.h"
#include "jet/format/data_page.h"
#include "jet/store/database.h"

namespace jet::check {

namespace {

bool hasLiveSlot(Database& db, format::ByteSpan page) {
  try {
    for (const auto& s : format::decodeDataPage(page, db.layout()).slots)
      if (!s.deleted) return true;
  } catch (const Error&) {
    return true;
  }
  return false;
}

}  // namespace

void checkTableMaps(Database& db, const std::vector<CheckedTable>& tables, Findings& out) {
  std::map<uint32_t, const CheckedTable*> byTdef;
  std::map<uint32_t, std::set<uint32_t>> mapped;  // tdef page -> owned map
  for (const auto& t : tables) {
    if (!t.def) continue;
    byTdef[t.tdefPage] = &t;
    try {
      auto m = readMap(db, t.def->ownedMap);
      mapped[t.tdefPage].insert(m.pages.begin(), m.pages.end());
    } catch (const Error&) {
      continue;  // already reported by the page census
    }
    for (uint32_t p : mapped[t.tdefPage]) {
      auto ref = db.pager().read(p);
      format::ByteSpan page(*ref);
      if (page[0] != format::kPageData || format::le32(page, db.layout().dataOwner) != t.tdefPage)
        out.add(FindingKind::TableMap, "table " + t.name + ": its owned map lists " + pageName(p) +
                                           ", which is not a data page of the table");
    }
  }
  for (uint32_t p = 2; p < db.pager().pageCount(); ++p) {
    auto ref = db.pager().read(p);
    format::ByteSpan page(*ref);
    if (page[0] != format::kPageData) continue;
    auto t = byTdef.find(format::le32(page, db.layout().dataOwner));
    if (t == byTdef.end() || mapped[t->first].count(p)) continue;
    const CheckedTable& table = *t->second;
    bool complete = table.rowsRead && table.liveRows.size() == table.def->rowCount;
    if (!complete && hasLiveSlot(db, page))
      out.add(FindingKind::TableMap, "table " + table.name + ": " + pageName(p) +
                                         " holds rows of the table but its owned map lacks it");
  }
}

}  // namespace jet::check
