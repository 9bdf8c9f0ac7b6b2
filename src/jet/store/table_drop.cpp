#include "jet/store/table_drop.h"

#include <algorithm>
#include <set>

#include "jet/format/data_page.h"
#include "jet/format/text.h"
#include "jet/format/value_codec.h"
#include "jet/store/catalog_writer.h"
#include "jet/store/compaction.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "jet/store/table_reader.h"
#include "jet/store/usage_map.h"

namespace jet {

namespace {

constexpr uint32_t kRelationshipsPage = 5;
constexpr uint8_t kReleasedTableDef = 0x08;

bool namedByRelationship(Database& db, std::u16string_view name) {
  RowCursor c(db, kRelationshipsPage);
  std::vector<const format::ColumnDef*> cols;
  for (const auto& col : c.def().columns)
    if (col.name == u"szObject" || col.name == u"szReferencedObject") cols.push_back(&col);
  while (c.next())
    for (const auto* col : cols) {
      auto v = c.value(*col);
      if (auto s = std::get_if<std::u16string>(&v); s && namesEqual(*s, name)) return true;
    }
  return false;
}

// Map-holder pages another table's definition also points to.
std::set<uint32_t> holdersOfOtherTables(Database& db, uint32_t tdefPage) {
  std::set<uint32_t> out;
  for (const auto& e : db.catalog().entries()) {
    if (e.type != kObjLocalTable || e.tdefPage() == tdefPage) continue;
    try {
      auto d = db.tableDef(e.tdefPage());
      out.insert(d->ownedMap.page);
      out.insert(d->freeMap.page);
      for (const auto& m : d->longValueMaps) {
        out.insert(m.owned.page);
        out.insert(m.free.page);
      }
      for (const auto& ri : d->realIndexes) out.insert(ri.map.page);
    } catch (const Error&) {
      // A definition we cannot read shares nothing we could tell about.
    }
  }
  return out;
}

}  // namespace

void dropTable(Database& db, std::u16string_view name) {
  const CatalogEntry* entry = db.catalog().findTable(name);
  if (!entry || Catalog::kindOf(*entry) == TableKind::System)
    throw Error(ErrorKind::NoSuchTable, "The table '" + format::toUtf8(name) + "' does not exist.");
  if (namedByRelationship(db, entry->name))
    throw Error(ErrorKind::InvalidArgument, "The table '" + format::toUtf8(entry->name) +
                                                "' is part of one or more relationships; delete its relationships first.");
  int32_t id = entry->id;
  uint32_t tdefPage = entry->tdefPage();
  auto def = db.tableDef(tdefPage);

  std::set<uint32_t> pages;
  std::set<uint32_t> holders{def->ownedMap.page, def->freeMap.page};
  auto addMap = [&](format::RowPointer map) {
    auto m = readMap(db, map);
    for (uint32_t p : m.pages) pages.insert(p);
    for (uint32_t p : m.bitmapPages) pages.insert(p);  // a reference map's own pages
    holders.insert(map.page);
  };
  addMap(def->ownedMap);
  if (def->freeMap.page) {
    // Its pages are the owned map's; only a reference map's bitmap pages are its own.
    for (uint32_t p : readMap(db, def->freeMap).bitmapPages) pages.insert(p);
  }
  for (const auto& m : def->longValueMaps) addMap(m.owned), addMap(m.free);
  for (const auto& ri : def->realIndexes) addMap(ri.map);
  // Long values of Jet4 .mdb tables may sit on pages no map lists: find them from the rows.
  // A table this process created lists each of its long-value pages in its maps.
  if (!db.tablesCreatedHere().count(tdefPage)) {
    RowCursor c(db, tdefPage);
    while (c.next())
      for (const auto& col : c.def().columns) {
        if (!col.longValue()) continue;
        auto bytes = c.row().columnBytes(col);
        if (!bytes || bytes->size() < 12) continue;
        auto ref = format::decodeLongValueRef(*bytes);
        format::RowPointer at = ref.pointer;
        for (int steps = 0; ref.kind != format::LongValueRef::Kind::Inline && at.page != 0 && steps < 100000; ++steps) {
          pages.insert(at.page);
          if (ref.kind != format::LongValueRef::Kind::Chain) break;
          auto p = db.pager().read(at.page);
          auto info = format::decodeDataPage(*p, db.layout());
          if (at.row >= info.slots.size()) break;
          at = format::rowPointer(format::rowBytes(*p, info, at.row), 0);
        }
      }
  }
  auto shared = holdersOfOtherTables(db, tdefPage);
  for (uint32_t h : holders)
    if (!shared.count(h) && h > 1) pages.insert(h);
  std::vector<uint32_t> chain;
  for (uint32_t n = tdefPage; n != 0 && chain.size() < db.pager().pageCount();) {
    chain.push_back(n);
    n = format::le32(*db.pager().read(n), 4);
  }

  removeTableFromCatalog(db, id);
  for (uint32_t p : pages) {
    if (p <= 1 || std::find(chain.begin(), chain.end(), p) != chain.end()) continue;
    // Freed, not cleared (as Access frees pages): rewriting every page of a large table
    // would cost a journal image and a write each. This process reuses it (free_map.h).
    freemap::freePage(db, p);
  }
  for (uint32_t p : chain) {
    auto& page = db.pager().modify(p);
    page[0] = kReleasedTableDef;
    freemap::freePage(db, p);
  }
  db.invalidate();
}

void fillDroppedSpace(Database& db) {
  CompactionOptions fill;
  fill.onlyTables = &db.tablesCreatedHere();
  try {
    db.writeStatement(true, [&] { movePagesDown(db, fill); });
  } catch (const Error&) {
    // Rolled back (or, when its checkpoint failed, discarded): the file is as the drop left it.
  }
}

}  // namespace jet
