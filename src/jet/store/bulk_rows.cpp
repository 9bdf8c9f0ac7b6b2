#include "jet/store/bulk_rows.h"

#include "jet/format/data_page.h"
#include "jet/format/data_page_build.h"
#include "jet/format/value_codec.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "jet/store/long_value.h"
#include "jet/store/long_value_writer.h"
#include "jet/store/map_writer.h"

namespace jet {

PageFiller::PageFiller(Database& db, uint32_t tdefPage, format::RowPointer owned, format::RowPointer freeMap)
    : db_(db), tdefPage_(tdefPage), owned_(owned), free_(freeMap) {}

RowLocation PageFiller::add(format::ByteSpan row) {
  const auto& L = db_.layout();
  std::optional<uint16_t> slot;
  if (!pages_.empty()) slot = format::insertRow(db_.pager().modify(pages_.back()), row, L);
  if (!slot) {
    // A new page: the pages filled so far may go to the file ahead of the checkpoint, so a
    // large copy is not held in memory whole (no page reference is held here).
    db_.pager().writeAhead();
    uint32_t n = freemap::allocatePage(db_);
    auto& page = db_.pager().modify(n);
    format::startDataPage(page, tdefPage_, L);
    slot = format::insertRow(page, row, L);
    if (!slot) throw Error(ErrorKind::InvalidArgument, "The record is too large for a page.");
    pages_.push_back(n);
  }
  return RowLocation{pages_.back(), static_cast<uint8_t>(*slot)};
}

void PageFiller::finish() {
  if (pages_.empty()) return;
  addPagesToMap(db_, owned_, pages_);
  addPagesToMap(db_, free_, {pages_.back()});
}

namespace {

// A long value on its way from one table to another. One buffer serves every value of a
// copy; one that held a very large value is let go.
void copyLongValue(Database& db, const format::LongValueRef& ref, uint32_t targetTdef, const format::TableDef& target,
                   const format::ColumnDef& to, std::vector<uint8_t>& reference) {
  thread_local Bytes data;
  readLongValueInto(db, ref, data);
  writeLongValue(reference, db, targetTdef, target, to, data);
  if (data.capacity() > (size_t{1} << 20)) Bytes().swap(data);
}

}  // namespace

bool sameRowLayout(const format::TableDef& from, const format::TableDef& to) {
  if (from.columns.size() != to.columns.size() || from.nextColumnId != to.nextColumnId) return false;
  for (size_t k = 0; k < from.columns.size(); ++k) {
    const auto& a = from.columns[k];
    const auto& b = to.columns[k];
    if (a.id != b.id || !storedBytesFit(a, b)) return false;
    if (a.storedAsMaskBit()) continue;
    if (a.fixed() ? a.fixedOffset != b.fixedOffset : a.varSlot != b.varSlot) return false;
  }
  return format::tableHasVarTable(from) == format::tableHasVarTable(to);
}

namespace {

// Gives each Memo/OLE value of `row` (of `def`) that is not inline its own copy on the
// target's long-value pages, and points its reference in `out` (the same cells as a row of
// `target`, whose columns are the first of `def`) at the copy.
void repointLongValues(Database& db, const format::RowView& row, const format::TableDef& def, uint32_t targetTdef,
                       const format::TableDef& target, std::vector<uint8_t>& out) {
  std::optional<format::RowView> copied;
  for (size_t k = 0; k < target.columns.size(); ++k) {
    const auto& c = def.columns[k];
    if (!c.longValue()) continue;
    auto cell = row.columnBytes(c);
    if (!cell || cell->size() < 12) continue;
    auto ref = format::decodeLongValueRef(*cell);
    if (ref.kind == format::LongValueRef::Kind::Inline) continue;
    if (!copied) copied.emplace(format::ByteSpan(out), db.layout(), format::tableHasVarTable(target));
    auto place = copied->columnBytes(target.columns[k]);
    if (!place || place->size() != cell->size()) damaged("a long value's reference moved in a copied row");
    const size_t at = static_cast<size_t>(place->data() - out.data());
    thread_local std::vector<uint8_t> fresh;  // one buffer for every reference of a copy
    copyLongValue(db, ref, targetTdef, target, target.columns[k], fresh);
    if (fresh.size() != 12) damaged("a long value's copy changed its size");
    std::copy(fresh.begin(), fresh.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

}  // namespace

void copyStoredRow(Database& db, const format::RowView& row, const format::TableDef& def, uint32_t targetTdef,
                   const format::TableDef& target, std::vector<uint8_t>& out) {
  format::ByteSpan bytes = row.bytes();
  out.assign(bytes.begin(), bytes.end());
  repointLongValues(db, row, def, targetTdef, target, out);
}

bool copyTrimmedRow(Database& db, const format::RowView& row, const format::TableDef& def, uint32_t targetTdef,
                    const format::TableDef& target, const format::RowTrim& trim, std::vector<uint8_t>& out) {
  if (!format::trimRowInto(row, def, target, trim, out)) return false;
  repointLongValues(db, row, def, targetTdef, target, out);
  return true;
}

bool storedBytesFit(const format::ColumnDef& from, const format::ColumnDef& to) {
  if (from.type() != to.type() || from.calculated() || to.calculated()) return false;
  if (from.fixed() != to.fixed()) return false;
  if (from.fixed() && from.length != to.length) return false;
  if (from.type() == ColumnType::Text || from.type() == ColumnType::Memo) {
    // Compressed text is valid only where compression is allowed.
    bool fromCompressed = (from.extraFlags & format::kExtraCompressedUnicode) != 0;
    bool toCompressed = (to.extraFlags & format::kExtraCompressedUnicode) != 0;
    if (fromCompressed && !toCompressed) return false;
    if (from.type() == ColumnType::Text && to.length < from.length) return false;
  }
  if (from.type() == ColumnType::Numeric && (from.precision != to.precision || from.scale != to.scale)) return false;
  return true;
}

void copyStoredCell(Database& db, const format::RowView& row, const format::ColumnDef& from, uint32_t targetTdef,
                    const format::TableDef& target, const format::ColumnDef& to, format::RowValue& out) {
  out.bytes.clear();
  if (from.storedAsMaskBit()) {
    out.present = row.present(from.id);
    return;
  }
  auto bytes = row.columnBytes(from);
  out.present = bytes.has_value();
  if (!bytes) return;
  if (from.longValue() && bytes->size() >= 12) {
    auto ref = format::decodeLongValueRef(*bytes);
    if (ref.kind != format::LongValueRef::Kind::Inline) {
      copyLongValue(db, ref, targetTdef, target, to, out.bytes);
      return;
    }
  }
  out.bytes.assign(bytes->begin(), bytes->end());
}

}  // namespace jet
