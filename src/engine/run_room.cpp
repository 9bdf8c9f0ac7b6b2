#include "engine/run_room.h"

#include <cstdio>
#include <vector>

#include "ado/connection.h"
#include "engine/duplicate_removal.h"
#include "jet/error.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/table_reader.h"
#include "jet/store/table_room.h"
#include "shell/error_report.h"

namespace engine {

namespace {

// Whether the last Long Integer field (the one the run would walk by) names single rows:
// no Null and no value twice. Reads that one column of every row.
bool lastLongFieldIsDistinct(jet::Database& db, uint32_t tdefPage) {
  auto def = db.tableDef(tdefPage);
  const jet::format::ColumnDef* identifier = nullptr;
  for (const auto& c : def->columns)
    if (c.type() == jet::ColumnType::Long) identifier = &c;
  if (!identifier) return false;
  std::vector<int32_t> values;
  values.reserve(def->rowCount);
  jet::RowCursor cursor(db, tdefPage);
  while (cursor.next()) {
    jet::Value v = cursor.value(*identifier);
    const auto* x = std::get_if<int32_t>(&v);
    if (!x) return false;
    values.push_back(*x);
  }
  return noValueTwice(values);
}

std::string sizeText(uint64_t bytes) {
  constexpr double kMiB = 1024.0 * 1024.0;
  char text[32];
  auto b = static_cast<double>(bytes);
  if (b < kMiB) std::snprintf(text, sizeof text, "%.0f KB", b / 1024.0);
  else if (b < 1024.0 * kMiB) std::snprintf(text, sizeof text, "%.1f MB", b / kMiB);
  else std::snprintf(text, sizeof text, "%.2f GB", b / (1024.0 * kMiB));
  return text;
}

}  // namespace

std::optional<RoomEstimate> estimateRoom(jet::Database& db, const std::string& table, uint64_t limit) {
  const jet::CatalogEntry* entry = db.catalog().findTable(jet::format::fromUtf8(table));
  if (!entry) return std::nullopt;
  uint32_t tdefPage = entry->tdefPage();
  const uint64_t page = db.pager().pageSize();
  jet::TableRoom room = jet::measureTable(db, tdefPage);
  RoomEstimate e;
  e.fileBytes = uint64_t{db.pager().pageCount()} * page;
  e.tableBytes = (room.dataPages + room.longValuePages) * page;
  e.tableRows = room.rows;
  // The scratch copy and the new table each take about what the table takes (the new one
  // less, by the duplicates, which are not known yet); numbering rebuilds the copy's data
  // pages with four more bytes a row (and a null-mask byte now and then).
  // Each new table also takes a few pages of its own (definition, usage maps, catalog rows).
  constexpr uint64_t kPagesPerNewTable = 8;
  const uint64_t copies = 2 * (e.tableBytes + kPagesPerNewTable * page);
  const uint64_t numbering = room.dataPages * page + room.rows * 5;
  e.addedBytes = copies;
  // Reading the identifier's values costs a pass over the table: only done when the answer
  // decides whether the run fits.
  if (e.fileBytes + copies + numbering > limit) e.numbering = !lastLongFieldIsDistinct(db, tdefPage);
  if (e.numbering) e.addedBytes += numbering;
  return e;
}

std::optional<std::string> roomRefusal(const RoomEstimate& e, const std::string& table, uint64_t limit) {
  if (e.fileBytes + e.addedBytes <= limit) return std::nullopt;
  std::string text = "The table \"" + table + "\" is too large to have its duplicates removed in this database: it takes " +
                     sizeText(e.tableBytes) + " (" + std::to_string(e.tableRows) +
                     " rows), and the run needs room for about " + sizeText(e.addedBytes) + " more (a scratch copy of the table" +
                     (e.numbering ? ", the copy numbered afresh" : "") + " and the new table), which would make the file " +
                     sizeText(e.fileBytes + e.addedBytes) + ", past the " + sizeText(limit) +
                     " an Access database can hold. Nothing was changed. Compact the database, or move the table into a "
                     "database of its own (the run needs room for two to three times the table's size).";
  return shell::shortReport({text, jet::errorNumber(jet::ErrorKind::DiskFull)});
}

void RoomForNewTable::setAside(ado::Connection* cn, const std::string& table) {
  release();
  if (!cn || !cn->isOpen()) return;
  try {
    auto db = cn->database();
    const jet::CatalogEntry* entry = db->catalog().findTable(jet::format::fromUtf8(table));
    if (!entry) return;
    jet::TableRoom room = jet::measureTable(*db, entry->tdefPage());
    constexpr uint64_t kPagesOfItsOwn = 8;  // definition, usage maps
    uint64_t pages = room.dataPages + room.longValuePages + kPagesOfItsOwn;
    if (pages > jet::kLargestFile / db->pager().pageSize()) return;
    db->setAside(static_cast<uint32_t>(pages));
    db_ = db;
  } catch (const std::exception&) {
  }
}

void RoomForNewTable::release() {
  if (db_) db_->endSetAside();
  db_.reset();
}

}  // namespace engine
