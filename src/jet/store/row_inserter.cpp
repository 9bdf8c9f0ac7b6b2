/*
 * Adds rows to a table. The inserter picks a target page, fills auto-numbers, builds each row's
 * bytes and places them. It adds index entries at once, except for indexes that were empty at
 * construction, whose entries it collects for a bulk fill. insert only advances in-memory
 * counters, so finish must be called afterwards to fill the deferred indexes and write the row
 * count and auto-number; writeTableCounters patches both fields in the definition page and
 * refreshes the cached values.
 */
#include "jet/store/row_inserter.h"

#include <algorithm>

#include "jet/format/data_page.h"
#include "jet/format/data_page_build.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "jet/store/index_upkeep.h"
#include "jet/store/index_writer.h"
#include "jet/store/map_writer.h"
#include "jet/store/row_builder.h"
#include "jet/store/usage_map.h"

namespace jet {

// Which indexes are deferred is fixed here: each index empty at this moment has its entries
// batched until finish.
RowInserter::RowInserter(Database& db, uint32_t tdefPage) : db_(db), tdefPage_(tdefPage), def_(db.tableDef(tdefPage)) {
  db.valueLookup().forget(tdefPage);  // new rows: value-to-row maps of this table are stale
  autoNumber_ = def_->autoNumber;
  auto pages = mapPages(db, def_->freeMap);
  // Continue on the page the table was last filling, if it is one of its data pages.
  for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
    auto p = db.pager().read(*it);
    // A page qualifies only if it is a data page whose owner field names this table; the scan runs
    // from the last map page backward.
    if ((*p)[0] == format::kPageData && format::le32(*p, db.layout().dataOwner) == tdefPage) {
      currentPage_ = *it;
      break;
    }
  }
  for (size_t i = 0; i < def_->realIndexes.size(); ++i) deferred_.push_back(indexIsEmpty(db, tdefPage, i));
  pending_.resize(deferred_.size());
}

RowLocation RowInserter::insert(std::vector<Value> values) {
  const auto& L = db_.layout();
  if (values.size() != def_->columns.size())
    throw Error(ErrorKind::InvalidArgument, "A new record must give a value for every field.");
  for (size_t i = 0; i < values.size(); ++i) {
    const auto& c = def_->columns[i];
    // Only auto-flagged Long columns take part: a null gets the next number (a counter of 7 gives
    // 8), and a supplied positive value above the counter raises the counter to it.
    if ((c.flags & format::kColAutoLong) && c.type() == ColumnType::Long) {
      if (isNull(values[i])) {
        values[i] = static_cast<int32_t>(++autoNumber_);
      } else if (auto v = std::get_if<int32_t>(&values[i]); v && *v > 0 && static_cast<uint32_t>(*v) > autoNumber_) {
        autoNumber_ = static_cast<uint32_t>(*v);  // keep the counter ahead of every stored number
      }
    }
  }
  auto row = buildRow(db_, tdefPage_, *def_, values);
  std::optional<uint16_t> slot;
  if (currentPage_ != 0) {
    auto& page = db_.pager().modify(currentPage_);
    slot = format::insertRow(page, row, L);
    if (!slot) removePageFromMap(db_, def_->freeMap, currentPage_);  // full: no longer an insert target
  }
  if (!slot) {
    // When there is no current page or it is full, a fresh page is allocated, started as this
    // table's data page, and added to both the owned map and the free map.
    uint32_t n = freemap::allocatePage(db_);
    format::startDataPage(db_.pager().modify(n), tdefPage_, L);
    addPageToMap(db_, def_->ownedMap, n);
    addPageToMap(db_, def_->freeMap, n);
    currentPage_ = n;
    slot = format::insertRow(db_.pager().modify(n), row, L);
    if (!slot) throw Error(ErrorKind::InvalidArgument, "The record is too large for a page.");
  }
  RowLocation at{currentPage_, static_cast<uint8_t>(*slot)};
  bool indexed = false;
  for (size_t i = 0; i < def_->realIndexes.size(); ++i) {
    // The entry is built from the completed values, so auto-numbers filled in above are indexed.
    auto entry = indexEntryOf(db_, *def_, i, values, at);
    if (deferred_[i]) {
      pending_[i].push_back(std::move(entry));
    } else {
      addIndexEntry(db_, tdefPage_, i, entry);
      indexed = true;
    }
  }
  // The cached definition is invalidated only when an index was written directly.
  if (indexed) db_.invalidate(tdefPage_);
  ++added_;
  return at;
}

void RowInserter::finish() {
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i].empty()) continue;
    fillEmptyIndex(db_, tdefPage_, i, std::move(pending_[i]));
    pending_[i].clear();
    deferred_[i] = false;
  }
  // Nothing is written when no row was added and the counter is unchanged.
  if (added_ == 0 && autoNumber_ == def_->autoNumber) return;
  // The current row count is read again rather than taken from def_, so the added rows count on
  // top of the value as stored now.
  auto current = db_.tableDef(tdefPage_);
  writeTableCounters(db_, tdefPage_, current->rowCount + added_, autoNumber_);
  // Resetting added_ keeps a second finish from counting the same rows again.
  added_ = 0;
}

void writeTableCounters(Database& db, uint32_t tdefPage, uint32_t rowCount, uint32_t autoNumber) {
  const auto& L = db.layout();
  // A single modifyBytes range covers both fields: if they sat at offsets 16 and 20, the range
  // would start at 16 and span 8 bytes.
  const size_t from = std::min(L.tdefRowCount, L.tdefAutoNumber);
  auto& page = db.pager().modifyBytes(tdefPage, from, std::max(L.tdefRowCount, L.tdefAutoNumber) + 4 - from);
  format::put32(page, L.tdefRowCount, rowCount);
  format::put32(page, L.tdefAutoNumber, autoNumber);
  // Page 2 holds the catalog's definition; any other table has its cached counters set without its
  // definition being read again.
  if (tdefPage == 2) db.invalidate(tdefPage);  // the catalog's rows changed: read them again
  else db.setCachedCounters(tdefPage, rowCount, autoNumber);
}

}  // namespace jet
