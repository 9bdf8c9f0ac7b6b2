/*
 * Stores Memo/OLE values and deletes their rows again. Short values go inline into the reference;
 * longer ones become LVAL rows placed by placeRow. placeRow tries the column's last LVAL page
 * first, and otherwise allocates a page, adds it to the column's owned map and notes it as the new
 * tail. A chain is built back to front so each row can carry its successor's pointer, and
 * releaseLongValue walks those pointers to delete the rows.
 */
#include "jet/store/long_value_writer.h"

#include <algorithm>

#include "jet/format/data_page.h"
#include "jet/format/data_page_build.h"
#include "jet/format/row_encode.h"
#include "jet/format/value_codec.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "jet/store/map_writer.h"
#include "jet/store/page_rows.h"
#include "jet/store/usage_map.h"

namespace jet {

namespace {

constexpr uint32_t kLvalOwner = 0x4C41564Cu;  // the bytes "LVAL" where data pages name their table

// Matches the column by id; a Memo/OLE column with no long-value maps is treated as damage.
const format::LongValueMaps& mapsOf(const format::TableDef& def, const format::ColumnDef& c) {
  for (const auto& m : def.longValueMaps)
    if (m.columnId == c.id) return m;
  damaged("a Memo/OLE field has no long-value maps");
}

// Puts one LVAL row on a page of the column's maps with room, or on a new page.
format::RowPointer placeRow(Database& db, const format::LongValueMaps& maps, const std::vector<uint8_t>& row) {
  const auto& L = db.layout();
  // The tail the database noted is tried first, then the map's last page; 0 from both means the
  // column has no LVAL page yet.
  uint32_t last = db.longValueTail(maps.owned);
  if (last == 0) last = lastMapPage(db, maps.owned);
  if (last != 0) {
    auto current = db.pager().read(last);
    // Only a data page carrying the LVAL owner tag may take the row; any other page falls through
    // to a new one.
    bool lval = (*current)[0] == format::kPageData && format::le32(*current, L.dataOwner) == kLvalOwner;
    current.reset();  // held, it would make modify() copy the page
    if (lval) {
      auto& page = db.pager().modify(last);
      if (auto slot = format::insertRow(page, row, L)) return {last, static_cast<uint8_t>(*slot)};
    }
  }
  // No room on the tail: a fresh page from the free map becomes an LVAL page, joins the owned map
  // and becomes the tail for the next value.
  uint32_t n = freemap::allocatePage(db);
  auto& page = db.pager().modify(n);
  format::startDataPage(page, kLvalOwner, L);
  auto slot = format::insertRow(page, row, L);
  if (!slot) throw Error(ErrorKind::InvalidArgument, "A long value row does not fit a page.");
  addPageToMap(db, maps.owned, n);
  db.noteLongValueTail(maps.owned, n);
  return {n, static_cast<uint8_t>(*slot)};
}

}  // namespace

void writeLongValue(std::vector<uint8_t>& reference, Database& db, uint32_t, const format::TableDef& def,
                    const format::ColumnDef& c, const Bytes& data) {
  if (data.size() >= (1u << 30)) throw Error(ErrorKind::InvalidArgument, "A Memo/OLE value is too large.");
  auto length = static_cast<uint32_t>(data.size());
  using Kind = format::LongValueRef::Kind;
  const auto& L = db.layout();
  if (data.size() <= L.maxInlineLongValue) return format::encodeLongValueRef(reference, length, Kind::Inline, {}, data);
  const auto& maps = mapsOf(def, c);
  const size_t chunk = L.longValueChunk;  // a chain row: the 4-byte next pointer, then this much
  // A single row holds the data alone, with no next pointer, so a full chunk fits.
  if (data.size() <= chunk) {
    return format::encodeLongValueRef(reference, length, Kind::SingleRow, placeRow(db, maps, data));
  }
  // A chain: write the last chunk first so each row can point to the one after it.
  std::vector<size_t> starts;
  // With a chunk of 2000 bytes and 5000 bytes of data, the starts are 0, 2000 and 4000, and the
  // last row holds 1000 bytes.
  for (size_t s = 0; s < data.size(); s += chunk) starts.push_back(s);
  format::RowPointer next{};
  // next is {0,0} for the final row, which ends the chain; after the loop it names the first row.
  for (size_t k = starts.size(); k-- > 0;) {
    size_t end = std::min(data.size(), starts[k] + chunk);
    std::vector<uint8_t> row(4, 0);
    row[0] = next.row;
    format::put24(row, 1, next.page);
    row.insert(row.end(), data.begin() + static_cast<std::ptrdiff_t>(starts[k]), data.begin() + static_cast<std::ptrdiff_t>(end));
    next = placeRow(db, maps, row);
  }
  format::encodeLongValueRef(reference, length, Kind::Chain, next);
}

void releaseLongValue(Database& db, format::ByteSpan reference) {
  auto ref = format::decodeLongValueRef(reference);
  using Kind = format::LongValueRef::Kind;
  if (ref.kind == Kind::Inline) return;
  format::RowPointer at = ref.pointer;
  // Stops at page 0 or at a missing or already deleted row; the cap allows one step per possible
  // row (256) of each page.
  for (uint32_t steps = 0; at.page != 0; ++steps) {
    if (steps > db.pager().pageCount() * 256u) damaged("a Memo/OLE chain loops");
    auto& page = db.pager().modify(at.page);
    auto slot = format::slotOf(page, db.layout(), at.row);
    if (!slot || slot->deleted) break;
    format::RowPointer next{};
    // The next pointer is read before deleting the row; a single row leaves next at page 0, so the
    // loop ends after it.
    if (ref.kind == Kind::Chain)
      next = format::rowPointer(format::ByteSpan(page).subspan(slot->start, static_cast<size_t>(slot->end - slot->start)), 0);
    format::deleteRow(page, at.row, db.layout());
    at = next;
  }
}

}  // namespace jet
