#include "jet/store/catalog_writer.h"

#include <algorithm>
#include <chrono>

#include "jet/format/sid_mask.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/row_deleter.h"
#include "jet/store/row_inserter.h"
#include "jet/store/system_tables.h"
#include "jet/store/table_reader.h"

namespace jet {

namespace {

constexpr uint32_t kAcesPage = 3;
constexpr int32_t kNewTableRights = 0x000FFEFF;  // what Access grants on a new table
const std::vector<uint8_t> kCreatorSid{0x02, 0x04};  // "the creator", replaced by the owner

size_t columnIndex(const format::TableDef& def, std::u16string_view name) {
  for (size_t i = 0; i < def.columns.size(); ++i)
    if (def.columns[i].name == name) return i;
  damaged("a system table lacks its field " + format::toUtf8(name));
}

double nowAsOleDate() {
  using namespace std::chrono;
  double seconds = static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
  return 25569.0 + seconds / 86400.0;  // 1970-01-01 is day 25569 of the OLE calendar
}

// The Owner bytes of the MSysDb row (masked as stored): the owner of new objects.
Bytes databaseOwner(Database& db) {
  RowCursor c(db, kCatalogPage);
  size_t name = columnIndex(c.def(), u"Name"), owner = columnIndex(c.def(), u"Owner"), type = columnIndex(c.def(), u"Type");
  while (c.next()) {
    auto t = c.value(c.def().columns[type]);
    auto n = c.value(c.def().columns[name]);
    if (std::get_if<int16_t>(&t) && std::get<int16_t>(t) == kObjDatabase && std::get_if<std::u16string>(&n) &&
        std::get<std::u16string>(n) == u"MSysDb") {
      auto o = c.value(c.def().columns[owner]);
      if (auto b = std::get_if<Bytes>(&o)) return *b;
    }
  }
  damaged("the catalog has no MSysDb row naming the database owner");
}

// The owner as permission rows store it: usually the Owner bytes themselves. But a file
// encrypted after it was made keeps its catalog's Owner bytes masked with the key of before
// (encrypting rewrote the header's password field, which the mask key comes from), while its
// permission rows were masked anew. ACE files know one user, Admin: there an Owner that does
// not unmask to a known SID stands for Admin, masked with the current key.
Bytes permissionOwner(Database& db, const Bytes& owner) {
  auto plain = format::applySidMask(db.header(), owner);
  if (!format::isAce(db.version()) || plain == systables::sidBytes(systables::Sid::Admin) ||
      plain == systables::sidBytes(systables::Sid::Engine))
    return owner;
  return format::applySidMask(db.header(), systables::sidBytes(systables::Sid::Admin));
}

}  // namespace

void addTableToCatalog(Database& db, std::u16string_view name, uint32_t tdefPage) {
  Bytes owner = databaseOwner(db);
  {
    RowInserter objects(db, kCatalogPage);
    const auto& def = objects.def();
    std::vector<Value> row(def.columns.size());
    double now = nowAsOleDate();
    row[columnIndex(def, u"Id")] = static_cast<int32_t>(tdefPage);
    row[columnIndex(def, u"ParentId")] = kTablesContainerId;
    row[columnIndex(def, u"Name")] = std::u16string(name);
    row[columnIndex(def, u"Type")] = kObjLocalTable;
    row[columnIndex(def, u"DateCreate")] = DateTime{now};
    row[columnIndex(def, u"DateUpdate")] = DateTime{now};
    row[columnIndex(def, u"Owner")] = owner;
    row[columnIndex(def, u"Flags")] = int32_t{0};
    objects.insert(std::move(row));
    objects.finish();
  }

  // Permission rows, from the inheritable rows of the Tables container.
  std::vector<Bytes> sids;
  Bytes creator = permissionOwner(db, owner);
  {
    RowCursor c(db, kAcesPage);
    const auto& def = c.def();
    size_t objectId = columnIndex(def, u"ObjectId"), sid = columnIndex(def, u"SID"),
           inheritable = columnIndex(def, u"FInheritable");
    while (c.next()) {
      auto id = c.value(def.columns[objectId]);
      auto inh = c.value(def.columns[inheritable]);
      if (!std::get_if<int32_t>(&id) || std::get<int32_t>(id) != kTablesContainerId) continue;
      if (!std::get_if<bool>(&inh) || !std::get<bool>(inh)) continue;
      auto s = c.value(def.columns[sid]);
      auto bytes = std::get_if<Bytes>(&s);
      if (!bytes) continue;
      Bytes stored = *bytes;
      if (format::applySidMask(db.header(), stored) == kCreatorSid) stored = creator;
      if (std::find(sids.begin(), sids.end(), stored) == sids.end()) sids.push_back(stored);
    }
  }
  RowInserter aces(db, kAcesPage);
  const auto& def = aces.def();
  for (const auto& sid : sids) {
    std::vector<Value> row(def.columns.size());
    row[columnIndex(def, u"ObjectId")] = static_cast<int32_t>(tdefPage);
    row[columnIndex(def, u"SID")] = sid;
    row[columnIndex(def, u"ACM")] = kNewTableRights;
    row[columnIndex(def, u"FInheritable")] = false;
    aces.insert(std::move(row));
  }
  aces.finish();
  db.invalidate();
}

void removeTableFromCatalog(Database& db, int32_t objectId) {
  auto removeWhere = [&](uint32_t tablePage, std::u16string_view column) {
    std::vector<RowLocation> doomed;
    {
      RowCursor c(db, tablePage);
      size_t col = columnIndex(c.def(), column);
      while (c.next()) {
        auto v = c.value(c.def().columns[col]);
        if (std::get_if<int32_t>(&v) && std::get<int32_t>(v) == objectId) doomed.push_back(c.location());
      }
    }
    for (const auto& at : doomed) deleteRow(db, tablePage, at);
  };
  removeWhere(kCatalogPage, u"Id");
  removeWhere(kAcesPage, u"ObjectId");
  db.invalidate();
}

}  // namespace jet
