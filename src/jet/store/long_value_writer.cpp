#include "jet/store/long_value_writer.h"

#include <algorithm>

#include "jet/format/data_page.h"
#include "jet/format/value_codec.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "jet/store/map_writer.h"
#include "jet/store/page_rows.h"
#include "jet/store/usage_map.h"

namespace jet {

namespace {

constexpr size_t kInlineMax = 64;
constexpr size_t kChunkData = 4072;  // a chain row: 4-byte pointer + up to 4072 bytes

const format::LongValueMaps& mapsOf(const format::TableDef& def, const format::ColumnDef& c) {
  for (const auto& m : def.longValueMaps)
    if (m.columnId == c.id) return m;
  damaged("a Memo/OLE field has no long-value maps");
}

// Puts one LVAL row on a page of the column's maps with room, or on a new page.
format::RowPointer placeRow(Database& db, const format::LongValueMaps& maps, const std::vector<uint8_t>& row) {
  const auto& L = db.layout();
  auto pages = mapPages(db, maps.owned);
  if (!pages.empty()) {
    uint32_t last = pages.back();
    auto& page = db.pager().modify(last);
    if (page[0] == format::kPageData && page[4] == 'L' && row.size() <= spaceForNewRow(page, L)) {
      auto slot = appendRow(page, L, row);
      if (slot) return {last, *slot};
    }
  }
  uint32_t n = freemap::allocatePage(db);
  auto& page = db.pager().modify(n);
  initDataPage(page, L, 0, true);
  auto slot = appendRow(page, L, row);
  if (!slot) throw Error(ErrorKind::InvalidArgument, "A long value row does not fit a page.");
  addPageToMap(db, maps.owned, n);
  return {n, *slot};
}

}  // namespace

std::vector<uint8_t> writeLongValue(Database& db, uint32_t, const format::TableDef& def, const format::ColumnDef& c,
                                    const Bytes& data) {
  if (data.size() >= (1u << 30)) throw Error(ErrorKind::InvalidArgument, "A Memo/OLE value is too large.");
  auto length = static_cast<uint32_t>(data.size());
  std::vector<uint8_t> ref(12, 0);
  if (data.size() <= kInlineMax) {
    format::put32(ref, 0, length | 0x80000000u);
    ref.insert(ref.end(), data.begin(), data.end());
    return ref;
  }
  const auto& maps = mapsOf(def, c);
  if (data.size() <= kChunkData) {
    auto at = placeRow(db, maps, data);
    format::put32(ref, 0, length | 0x40000000u);
    ref[4] = at.row;
    format::put24(ref, 5, at.page);
    return ref;
  }
  // A chain: write the last chunk first so each row can point to the one after it.
  std::vector<size_t> starts;
  for (size_t s = 0; s < data.size(); s += kChunkData) starts.push_back(s);
  format::RowPointer next{};
  for (size_t k = starts.size(); k-- > 0;) {
    size_t end = std::min(data.size(), starts[k] + kChunkData);
    std::vector<uint8_t> row(4, 0);
    row[0] = next.row;
    format::put24(row, 1, next.page);
    row.insert(row.end(), data.begin() + static_cast<std::ptrdiff_t>(starts[k]), data.begin() + static_cast<std::ptrdiff_t>(end));
    next = placeRow(db, maps, row);
  }
  format::put32(ref, 0, length);
  ref[4] = next.row;
  format::put24(ref, 5, next.page);
  return ref;
}

void releaseLongValue(Database& db, format::ByteSpan reference) {
  auto ref = format::decodeLongValueRef(reference);
  using Kind = format::LongValueRef::Kind;
  if (ref.kind == Kind::Inline) return;
  format::RowPointer at = ref.pointer;
  for (uint32_t steps = 0; at.page != 0; ++steps) {
    if (steps > db.pager().pageCount() * 256u) damaged("a Memo/OLE chain loops");
    auto& page = db.pager().modify(at.page);
    auto info = format::decodeDataPage(page, db.layout());
    if (at.row >= info.slots.size() || info.slots[at.row].deleted) break;
    format::RowPointer next{};
    if (ref.kind == Kind::Chain) next = format::rowPointer(format::rowBytes(page, info, at.row), 0);
    deleteRowBytes(page, db.layout(), at.row);
    at = next;
  }
}

}  // namespace jet
