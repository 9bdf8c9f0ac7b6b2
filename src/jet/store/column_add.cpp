#include "jet/store/column_add.h"

#include <algorithm>

#include "jet/format/data_page.h"
#include "jet/format/data_page_build.h"
#include "jet/format/row_encode.h"
#include "jet/format/table_def_encode.h"
#include "jet/format/text.h"
#include "jet/store/bulk_rows.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "jet/store/map_writer.h"
#include "jet/store/page_rows.h"
#include "jet/store/row_inserter.h"
#include "jet/store/table_reader.h"
#include "jet/store/usage_map.h"

namespace jet {

namespace {

// Rewrites the chain of definition pages for new definition bytes, adding pages as needed.
void writeDefinition(Database& db, uint32_t tdefPage, const format::TableDef& def) {
  const auto& L = db.layout();
  auto bytes = format::encodeTableDef(def, L, db.codePage());
  std::vector<uint32_t> chain;
  for (uint32_t n = tdefPage; n != 0 && chain.size() < db.pager().pageCount();) {
    chain.push_back(n);
    n = format::le32(*db.pager().read(n), 4);
  }
  size_t need = format::tableDefPageCount(bytes.size(), L);
  while (chain.size() < need) chain.push_back(freemap::allocatePage(db));
  for (size_t i = need; i < chain.size(); ++i) {
    auto& page = db.pager().modify(chain[i]);
    std::fill(page.begin(), page.end(), 0);
    page[0] = 0x08;
    freemap::freePage(db, chain[i]);
  }
  chain.resize(need);
  auto laid = format::layOutTableDef(bytes, L, chain);
  for (size_t i = 0; i < chain.size(); ++i) db.pager().modify(chain[i]) = laid[i];
  db.invalidate(tdefPage);
}

}  // namespace

void addColumn(Database& db, std::u16string_view table, const NewColumn& column, int32_t seed, int32_t step) {
  const CatalogEntry* entry = db.catalog().findTable(table);
  if (!entry) throw Error(ErrorKind::NoSuchTable, "The table '" + format::toUtf8(table) + "' does not exist.");
  uint32_t tdefPage = entry->tdefPage();
  auto old = db.tableDef(tdefPage);
  for (const auto& c : old->columns)
    if (namesEqual(c.name, column.name))
      throw Error(ErrorKind::InvalidArgument, "The field '" + format::toUtf8(column.name) + "' already exists in the table.");
  if (old->columns.size() >= 255) throw Error(ErrorKind::InvalidArgument, "A table can have at most 255 fields.");
  bool identity = column.autoNumber;
  if (identity) {
    if (column.type != ColumnType::Long) throw Error(ErrorKind::InvalidArgument, "Only a Long field can be an AutoNumber.");
    for (const auto& c : old->columns)
      if (c.flags & format::kColAutoLong)
        throw Error(ErrorKind::InvalidArgument, "The table has an AutoNumber field already; a table can have only one.");
    if (!old->realIndexes.empty()) throw Error(ErrorKind::Unsupported, "Tables with indexes cannot be changed yet.");
  }

  // The new descriptor, shaped like a new table's, placed after everything that exists.
  format::TableDef def = *old;
  format::ColumnDef c = newTableDef(db, {column}).columns.front();
  c.id = def.nextColumnId;
  c.number = c.id;
  c.descriptorIndex = static_cast<uint16_t>(def.columns.size());
  uint16_t varSlots = def.varColumnCount;
  size_t fixedEnd = 0;
  for (const auto& e : def.columns)
    if (e.fixed() && !e.storedAsMaskBit()) fixedEnd = std::max<size_t>(fixedEnd, e.fixedOffset + size_t{e.length});
  if (c.fixed()) {
    c.varSlot = varSlots;
    if (!c.storedAsMaskBit()) c.fixedOffset = static_cast<uint16_t>(fixedEnd);
  } else {
    c.varSlot = varSlots;
    def.varColumnCount = static_cast<uint16_t>(varSlots + 1);
  }
  if (c.longValue()) {
    // Memo/OLE fields get their own maps on the table's map holder.
    auto placeMap = [&]() -> format::RowPointer {
      auto& holder = db.pager().modify(def.ownedMap.page);
      auto slot = format::insertRow(holder, emptyInlineMap(db), db.layout());
      if (!slot) throw Error(ErrorKind::Unsupported, "The table has no room for another Memo or OLE field's maps.");
      return {def.ownedMap.page, static_cast<uint8_t>(*slot)};
    };
    format::LongValueMaps m;
    m.columnId = c.id;
    m.owned = placeMap();
    m.free = placeMap();
    def.longValueMaps.push_back(m);
  }
  def.columns.push_back(c);
  def.nextColumnId = static_cast<uint16_t>(def.nextColumnId + 1);
  def.columnCount = static_cast<uint16_t>(def.columnCount + 1);

  if (!identity) {
    writeDefinition(db, tdefPage, def);
    return;
  }

  // Number every row in table order. The rows are rebuilt, with their numbers, into new
  // data pages in the same order (bulk_rows.h), and the old pages are freed: one pass, no row
  // moves to an overflow row, and the result is a table as freshly written. Long values
  // stay where they are (their pages belong to the column maps, not to the data pages).
  const auto& L = db.layout();
  int64_t next = seed;
  uint32_t rows = 0;
  std::vector<uint32_t> oldPages;  // the table's own data pages (overflow targets included)
  PageFiller filler(db, tdefPage, def.ownedMap, def.freeMap);
  // A row that has every old column (the usual case) gets its number by a splice: the
  // count grows by one, the four bytes go at the end of the fixed area (where the new
  // column lies), the variable data and its offsets move up four bytes, and the null mask
  // gains the new column's bit (and a byte when the count crosses a multiple of eight).
  const uint16_t oldCount = old->nextColumnId;
  const size_t fixedArea = L.rowCountSize + c.fixedOffset;
  const bool varTable = format::tableHasVarTable(*old);
  auto withNumber = [&](const format::RowView& row, uint32_t number, std::vector<uint8_t>& out) {
    if (L.rowCountSize != 2 || row.columnCount() != oldCount || c.id != oldCount) return false;
    format::ByteSpan b = row.bytes();
    size_t oldMask = (oldCount + 7u) / 8u;
    size_t newMask = (oldCount + 8u) / 8u;
    if (b.size() < fixedArea + oldMask + (varTable ? 4 : 0)) return false;
    size_t tail = b.size() - oldMask;  // where the mask starts
    out.clear();
    out.reserve(b.size() + 4 + 1);
    out.insert(out.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(fixedArea));
    format::put16(out, 0, static_cast<uint16_t>(oldCount + 1));
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(number >> (8 * k)));
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(fixedArea), b.begin() + static_cast<std::ptrdiff_t>(tail));
    if (varTable) {
      // The offset table and its count lie just below the mask: n + 1 LE16 offsets, then n.
      size_t countAt = out.size() - 2;
      size_t n = format::le16(out, countAt);
      if ((n + 1) * 2 + 2 > out.size() - fixedArea - 4) return false;
      for (size_t k = 0; k <= n; ++k) {
        size_t at = countAt - 2 * (k + 1);
        format::put16(out, at, static_cast<uint16_t>(format::le16(out, at) + 4));
      }
    }
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(tail), b.end());
    out.resize(out.size() + (newMask - oldMask), 0);
    out[out.size() - newMask + c.id / 8u] |= static_cast<uint8_t>(1u << (c.id % 8u));
    return true;
  };
  {
    RowCursor cursor(db, tdefPage);
    cursor.noteDataPagesIn(oldPages);
    std::vector<format::RowValue> cells(def.columns.size());
    std::vector<uint8_t> bytes;
    while (cursor.next()) {
      const auto& row = cursor.row();
      auto number = static_cast<uint32_t>(static_cast<int32_t>(next));
      next += step;
      if (withNumber(row, number, bytes)) {
        if (bytes.size() > L.maxRowSize) throw Error(ErrorKind::InvalidArgument, "A record became too large for a page.");
        filler.add(bytes);
        ++rows;
        continue;
      }
      for (size_t i = 0; i + 1 < def.columns.size(); ++i) {
        const auto& col = def.columns[i];
        auto& cell = cells[i];
        cell.bytes.clear();
        if (col.storedAsMaskBit()) {
          cell.present = row.present(col.id);
          continue;
        }
        auto stored = row.columnBytes(col);
        cell.present = stored.has_value();
        if (stored) cell.bytes.assign(stored->begin(), stored->end());
      }
      cells.back().present = true;
      cells.back().bytes = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                            static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
      format::encodeRowInto(def, cells, L, bytes);
      if (bytes.size() > L.maxRowSize) throw Error(ErrorKind::InvalidArgument, "A record became too large for a page.");
      filler.add(bytes);
      ++rows;
    }
  }
  resetMap(db, def.ownedMap);
  resetMap(db, def.freeMap);
  filler.finish();
  for (uint32_t p : oldPages) freemap::freePage(db, p);
  def.autoNumber = rows == 0 ? 0 : static_cast<uint32_t>(next - step);
  def.autoIncrement = step;
  writeDefinition(db, tdefPage, def);
}

}  // namespace jet
