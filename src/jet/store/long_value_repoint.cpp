/*
 * Rewrites one table's long-value pointers after some of its LVAL pages moved. Every live row on
 * the pages of the table's owned map is read. For each non-inline Memo/OLE reference, the
 * reference's page number is patched in place when `moved` names that page. A chain is then
 * followed from its new location, and each row's next-page bytes are patched the same way, so the
 * moved pages must already hold their rows.
 */
#include "jet/store/long_value_repoint.h"

#include "jet/error.h"
#include "jet/format/data_page.h"
#include "jet/format/row.h"
#include "jet/format/value_codec.h"
#include "jet/store/database.h"
#include "jet/store/usage_map.h"

namespace jet {

using format::RowPointer;

void repointLongValues(Database& db, uint32_t tdefPage, const std::unordered_map<uint32_t, uint32_t>& moved) {
  auto def = db.tableDef(tdefPage);
  const auto& L = db.layout();
  bool varTable = format::tableHasVarTable(*def);
  auto& pager = db.pager();
  auto newPlace = [&](uint32_t page) {
    auto it = moved.find(page);
    return it == moved.end() ? page : it->second;
  };
  // Writes a 24-bit little-endian page number over three bytes; row numbers never change here,
  // since only pages are mapped.
  auto patch = [&](uint32_t page, size_t at, uint32_t target) {
    auto& bytes = pager.modify(page);
    bytes[at] = static_cast<uint8_t>(target);
    bytes[at + 1] = static_cast<uint8_t>(target >> 8);
    bytes[at + 2] = static_cast<uint8_t>(target >> 16);
  };
  for (uint32_t p : readMap(db, def->ownedMap).pages) {
    auto ref = pager.read(p);
    format::ByteSpan page(*ref);
    auto info = format::decodeDataPage(page, L);
    for (size_t s = 0; s < info.slots.size(); ++s) {
      if (info.slots[s].deleted) continue;
      format::RowView row(format::rowBytes(page, info, s), L, varTable);
      for (const auto& col : def->columns) {
        if (!col.longValue()) continue;
        auto bytes = row.columnBytes(col);
        if (!bytes || bytes->size() < 12) continue;
        auto lv = format::decodeLongValueRef(*bytes);
        if (lv.kind == format::LongValueRef::Kind::Inline || lv.pointer.page == 0) continue;
        if (uint32_t to = newPlace(lv.pointer.page); to != lv.pointer.page)
          patch(p, static_cast<size_t>(bytes->data() - page.data()) + 5, to);
        RowPointer at{newPlace(lv.pointer.page), lv.pointer.row};
        for (size_t steps = 0; lv.kind == format::LongValueRef::Kind::Chain && at.page != 0; ++steps) {
          if (steps > pager.pageCount()) damaged("a long value's chain forms a loop");
          auto chainRef = pager.read(at.page);
          auto chainInfo = format::decodeDataPage(*chainRef, L);
          if (at.row >= chainInfo.slots.size()) damaged("a long value's chain names a missing row");
          auto chainRow = format::rowBytes(*chainRef, chainInfo, at.row);
          RowPointer next = format::rowPointer(chainRow, 0);
          // A chain row begins with the next row number, then the next page in bytes 1 to 3, so
          // the patch goes one byte in; the last row names page 0 and is left alone.
          if (uint32_t to = newPlace(next.page); next.page != 0 && to != next.page)
            patch(at.page, static_cast<size_t>(chainRow.data() - chainRef->data()) + 1, to);
          at = RowPointer{newPlace(next.page), next.row};
        }
      }
    }
  }
}

}  // namespace jet
