/*
 * Runs the integrity check. tablesToCheck gathers MSysObjects and each local table in the catalog,
 * once per definition page. checkDatabase then runs the row, page-ownership, table-map and index
 * checks in that order, all adding to one Findings list. A table whose definition cannot be read
 * stays in the list, so its definition pages are still claimed, but its rows and indexes are
 * skipped.
 */
#include "jet/check/integrity.h"

#include "jet/check/checks.h"
#include "jet/format/text.h"
#include "jet/store/catalog.h"
#include "jet/store/database.h"

namespace jet::check {

const char* kindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::PageOwnedTwice: return "page-owned-twice";
    case FindingKind::PageLost: return "page-lost";
    case FindingKind::PageOwnedAndFree: return "page-owned-and-free";
    case FindingKind::TableMap: return "table-map";
    case FindingKind::RowCount: return "row-count";
    case FindingKind::BadRow: return "bad-row";
    case FindingKind::Index: return "index";
    case FindingKind::Structure: return "structure";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

std::vector<CheckedTable> tablesToCheck(Database& db, Findings& out) {
  std::vector<CheckedTable> tables;
  std::set<uint32_t> seen;
  auto add = [&](std::string name, uint32_t page, uint32_t flags) {
    // A definition page named twice is checked once under its first name, so MSysObjects keeps its
    // name even if the catalog lists page 2.
    if (!seen.insert(page).second) return;
    CheckedTable t;
    t.name = std::move(name);
    t.tdefPage = page;
    t.catalogFlags = flags;
    try {
      t.def = db.tableDef(page);
    } catch (const Error& e) {
      out.add(FindingKind::Structure, "table " + t.name + ": its definition at " + pageName(page) +
                                          " cannot be read: " + e.what());
    }
    tables.push_back(std::move(t));
  };
  // The catalog's own definition is always at page 2, whether or not it lists itself.
  add("MSysObjects", 2, kFlagEngineSystem);
  for (const auto& e : db.catalog().entries())
    if (e.type == kObjLocalTable) add(format::toUtf8(e.name), e.tdefPage(), e.flags);
  return tables;
}

std::vector<Finding> checkDatabase(Database& db) {
  Findings out;
  std::vector<CheckedTable> tables;
  try {
    tables = tablesToCheck(db, out);
  } catch (const Error& e) {
    out.add(FindingKind::Structure, std::string("the catalog cannot be read: ") + e.what());
    // Without a table list no later check can run, so only this finding is returned.
    return out.list;
  }
  // Rows first: they tell which long-value pages each table uses, which ownership needs.
  for (auto& t : tables)
    if (t.def) checkRows(db, t, out);
  checkPageOwnership(db, tables, out);
  checkTableMaps(db, tables, out);
  for (const auto& t : tables)
    if (t.def) checkIndexes(db, t, out);
  return out.list;
}

}  // namespace jet::check
