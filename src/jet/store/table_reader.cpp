/*
 * Reads a table's rows from its data pages. RowCursor walks the owned map's pages in map order,
 * decodes a page only when it is a data page naming this table, and yields each live slot. rowAt
 * reads one stored location directly. Both follow overflow slots through followOverflow to the
 * page the bytes lie on, and keep that page referenced so the RowView stays usable. readColumn
 * turns a row's bytes into a Value, reading Memo/OLE contents in full.
 */
#include "jet/store/table_reader.h"

#include "jet/format/text.h"
#include "jet/format/value_codec.h"
#include "jet/store/database.h"
#include "jet/store/long_value.h"
#include "jet/store/usage_map.h"

namespace jet {

namespace {

// An overflow slot holds a pointer to the row's bytes elsewhere (marked deleted there, so
// that scans skip them). A pointer may lead to another pointer.
format::ByteSpan followOverflow(Database& db, format::ByteSpan bytes, page::PageRef& where) {
  // Nine lookups at most: a longer run is reported as damage rather than looping forever.
  for (int hops = 0;; ++hops) {
    if (hops > 8) damaged("overflow rows point in a circle");
    format::RowPointer to = format::rowPointer(bytes, 0, "an overflow pointer");
    where = db.pager().read(to.page);
    format::ByteSpan target(*where);
    auto info = format::decodeDataPage(target, db.layout());
    if (to.row >= info.slots.size()) damaged("an overflow pointer names a missing row");
    bytes = format::rowBytes(target, info, to.row);
    const auto& t = info.slots[to.row];
    // Another live pointer means another hop. Anything else is the row, including a target slot
    // marked deleted, as moved row bytes are.
    if (!(t.overflow && !t.deleted)) return bytes;
  }
}

}  // namespace

std::optional<format::RowView> rowAt(Database& db, const format::TableDef& def, RowLocation at, page::PageRef& keep) {
  keep = db.pager().read(at.page);
  format::ByteSpan page(*keep);
  auto slot = format::slotOf(page, db.layout(), at.slot);
  if (!slot || slot->deleted) return std::nullopt;
  format::ByteSpan bytes = page.subspan(slot->start, size_t{slot->end} - slot->start);
  // From here `keep` holds the overflow target's page instead of at.page.
  if (slot->overflow) bytes = followOverflow(db, bytes, keep);
  return format::RowView(bytes, db.layout(), format::tableHasVarTable(def));
}

RowCursor::RowCursor(Database& db, uint32_t tdefPage) : db_(db), tdefPage_(tdefPage), def_(db.tableDef(tdefPage)) {
  hasVarTable_ = format::tableHasVarTable(*def_);
  pages_ = mapPages(db, def_->ownedMap);
}

bool RowCursor::loadPage(size_t index) {
  page_ = db_.pager().read(pages_[index]);
  format::ByteSpan bytes(*page_);
  // The owned map may list pages the table gave up (emptied or reused): only data pages
  // that name this table hold its rows.
  if (bytes[0] != format::kPageData || format::le32(bytes, db_.layout().dataOwner) != tdefPage_) {
    // An empty info_ has no slots, so next() passes over this page and goes on to the following
    // one.
    info_ = {};
    return false;
  }
  info_ = format::decodeDataPage(bytes, db_.layout());
  if (dataPages_) dataPages_->push_back(pages_[index]);
  return true;
}

bool RowCursor::next() {
  const auto& L = db_.layout();
  for (;;) {
    if (!page_) {
      if (pageIndex_ >= pages_.size()) return false;
      // The result is not needed: a page that is not this table's leaves info_ without slots.
      loadPage(pageIndex_);
      slot_ = 0;
    }
    while (slot_ < info_.slots.size()) {
      size_t s = slot_++;
      const format::Slot& slot = info_.slots[s];
      if (slot.deleted) continue;
      page::PageRef where = page_;
      format::ByteSpan bytes = format::rowBytes(format::ByteSpan(*page_), info_, s);
      // `where` follows the overflow hops so that rowPage_ keeps the target page alive for row_.
      if (slot.overflow) bytes = followOverflow(db_, bytes, where);
      rowPage_ = where;
      row_.emplace(bytes, L, hasVarTable_);
      // The location is the slot the scan stands on, not the overflow target, so rowAt given it
      // follows the same pointer.
      location_ = RowLocation{pages_[pageIndex_], static_cast<uint8_t>(s)};
      return true;
    }
    // With page_ reset, the next turn of the loop loads the following map page.
    page_.reset();
    ++pageIndex_;
  }
}

Value RowCursor::value(const format::ColumnDef& column) const { return readColumn(db_, *row_, column); }

Value readColumn(Database& db, const format::RowView& row, const format::ColumnDef& c) {
  // A column kept as a mask bit has no bytes: its value is whether the row's bit is set.
  if (c.storedAsMaskBit()) return row.present(c.id);
  auto bytes = row.columnBytes(c);
  // No bytes is Null. An empty long-value field below is Null too, with no chain to read.
  if (!bytes) return std::monostate{};
  if (c.longValue()) {
    if (bytes->empty()) return std::monostate{};
    Bytes data = readLongValue(db, format::decodeLongValueRef(*bytes));
    return format::decodeLongData(c, data, db.layout(), db.codePage());
  }
  return format::decodeValue(c, *bytes, db.layout(), db.codePage());
}

}  // namespace jet
