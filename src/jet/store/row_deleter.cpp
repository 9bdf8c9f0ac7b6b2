/*
 * Deletes one row and undoes its footprint. Long values are released, and index entries are
 * removed using the row's values read before deletion. The slot and any overflow target are then
 * deleted, and the table's row count is lowered by one. All reading happens inside a block that
 * holds the page reference, so the row views end before any page is modified.
 */
#include "jet/store/row_deleter.h"

#include "jet/format/data_page.h"
#include "jet/format/data_page_build.h"
#include "jet/format/value_codec.h"
#include "jet/store/database.h"
#include "jet/store/index_upkeep.h"
#include "jet/store/long_value_writer.h"
#include "jet/store/row_inserter.h"

namespace jet {

void deleteRow(Database& db, uint32_t tdefPage, RowLocation at) {
  auto def = db.tableDef(tdefPage);
  const auto& L = db.layout();
  std::vector<Value> values;
  std::optional<format::RowPointer> moved;  // where an overflow row's bytes lie
  {
    auto home = db.pager().read(at.page);
    auto slot = format::slotOf(*home, L, at.slot);
    // A missing or already deleted slot makes the call do nothing, so deleting twice is harmless.
    if (!slot || slot->deleted) return;  // deleted already
    format::ByteSpan stored = format::ByteSpan(*home).subspan(slot->start, size_t{slot->end} - slot->start);
    page::PageRef keep = home;
    std::optional<format::RowView> row;
    if (slot->overflow) {
      // For an overflow slot, the stored bytes are a pointer to the real row; it is kept so those
      // bytes can be deleted later, while rowAt follows it for reading.
      moved = format::rowPointer(stored, 0);
      auto found = rowAt(db, *def, at, keep);
      if (!found) return;
      row.emplace(*found);
    } else {
      row.emplace(stored, L, format::tableHasVarTable(*def));
    }
    // Column values are read only when the table has real indexes, since they serve only to find
    // the index entries.
    if (!def->realIndexes.empty())
      for (const auto& c : def->columns) values.push_back(readColumn(db, *row, c));
    for (const auto& c : def->columns) {
      if (!c.longValue()) continue;
      auto bytes = row->columnBytes(c);
      // Only column data of at least 12 bytes is handed to releaseLongValue; shorter or absent
      // data releases nothing.
      if (bytes && bytes->size() >= 12) releaseLongValue(db, *bytes);
    }
  }
  if (!def->realIndexes.empty()) removeIndexEntries(db, tdefPage, *def, values, at);

  // An overflow slot points to the row's bytes elsewhere: remove those too.
  if (moved) format::deleteRow(db.pager().modify(moved->page), moved->row, L);
  format::deleteRow(db.pager().modify(at.page), at.slot, L);
  def = db.tableDef(tdefPage);  // the counters as they are now
  // The count is clamped at zero, so a count already at 0 does not wrap to 4294967295.
  uint32_t rowCount = def->rowCount > 0 ? def->rowCount - 1 : 0;
  uint32_t autoNumber = def->autoNumber;
  def.reset();  // unshared, the cached definition's counters change in place
  writeTableCounters(db, tdefPage, rowCount, autoNumber);
}

}  // namespace jet
