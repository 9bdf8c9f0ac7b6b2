/*
 * Encodes a TableDef back into the byte layout decodeTableDef reads, and splits that definition
 * into pages. A Writer appends zero-filled regions in stored order: the header, the index count
 * records, the descriptors, the column names, the real and logical index blocks, the logical index
 * names, and the long-value map list with its FF FF terminator. Any field the layout lacks is left
 * zero. The total length is patched in at offset 8 last. tableDefPageCount says how many pages the
 * result needs, and layOutTableDef fills exactly that many, chaining each page to the next.
 */
#include "jet/format/table_def_encode.h"

#include <algorithm>
#include <stdexcept>

#include "jet/format/data_page.h"
#include "jet/format/text.h"

namespace jet::format {

namespace {

// Constants Access writes in every definition of a Jet4+ file, as markers of the structure.
constexpr uint32_t kDefinitionMarker = 1625;
constexpr uint32_t kRealIndexMarker = 1923;
constexpr uint16_t kNoColumn = 0xFFFF;
constexpr size_t kIndexColumnSlots = 10;
// Continuation pages hold definition bytes from this offset on, after their own page header.
constexpr size_t kPageHeaderSize = 8;
// Jet3 TDEF pages keep these two bytes where later versions keep the free space.
constexpr uint8_t kJet3Signature[2] = {'V', 'C'};

// Each grow resizes out_, which may reallocate. A span it returned is therefore valid only until
// the next grow, and every caller finishes writing into one span before asking for another.
class Writer {
 public:
  size_t size() const { return out_.size(); }
  std::span<uint8_t> grow(size_t n) {
    size_t at = out_.size();
    out_.resize(at + n, 0);
    return std::span<uint8_t>(out_).subspan(at, n);
  }
  // Writes the length prefix, then the bytes. The limit follows the prefix width; for example, a
  // 1-byte prefix rejects a 256-byte name with invalid_argument.
  void name(std::u16string_view text, const Layout& L, uint16_t codePage) {
    std::vector<uint8_t> bytes = L.jet3 ? encodeCodePageTextOrThrow(text, codePage) : encodeUtf16Text(text, false);
    size_t limit = L.nameLengthSize == 2 ? 0xFFFFu : 0xFFu;
    if (bytes.size() > limit) throw std::invalid_argument("a name is too long for a table definition");
    auto len = grow(L.nameLengthSize);
    if (L.nameLengthSize == 2)
      put16(len, 0, static_cast<uint16_t>(bytes.size()));
    else
      len[0] = static_cast<uint8_t>(bytes.size());
    auto body = grow(bytes.size());
    std::copy(bytes.begin(), bytes.end(), body.begin());
  }
  std::vector<uint8_t>& bytes() { return out_; }

 private:
  std::vector<uint8_t> out_;
};

// A row pointer is stored as the row byte followed by the 24-bit page number.
void putPointer(std::span<uint8_t> b, size_t off, RowPointer p) {
  b[off] = p.row;
  put24(b, off + 1, p.page);
}

// The header region is zero-filled, so fields the layout places at offset 0 (absent) are skipped
// and stay zero. The length at offset 8 is filled in by encodeTableDef.
void writeHeader(Writer& w, const TableDef& t, const Layout& L) {
  auto h = w.grow(L.tdefBodyStart);
  h[0] = kPageTableDef;
  h[1] = 0x01;
  if (L.tdefMarker != 0) put32(h, L.tdefMarker, kDefinitionMarker);
  put32(h, L.tdefRowCount, t.rowCount);
  put32(h, L.tdefAutoNumber, t.autoNumber);
  if (L.tdefAutoIncrement != 0) put32(h, L.tdefAutoIncrement, static_cast<uint32_t>(t.autoIncrement));
  if (L.tdefComplexCounter != 0) put32(h, L.tdefComplexCounter, t.complexCounter);
  if (L.tdefJunk != 0) std::copy_n(t.junk.begin(), std::min<size_t>(L.tdefJunkSize, t.junk.size()), h.begin() + L.tdefJunk);
  h[L.tdefTableType] = t.tableType;
  put16(h, L.tdefNextColumnId, t.nextColumnId);
  put16(h, L.tdefVarColumnCount, t.varColumnCount);
  // The counts come from the vectors' sizes rather than the stored counters, so they always match
  // the blocks that follow.
  put16(h, L.tdefColumnCount, static_cast<uint16_t>(t.columns.size()));
  put32(h, L.tdefLogicalIndexCount, static_cast<uint32_t>(t.logicalIndexes.size()));
  put32(h, L.tdefRealIndexCount, static_cast<uint32_t>(t.realIndexes.size()));
  putPointer(h, L.tdefOwnedMap, t.ownedMap);
  putPointer(h, L.tdefFreeMap, t.freeMap);
}

void writeColumn(Writer& w, const ColumnDef& c, const Layout& L) {
  auto d = w.grow(L.columnSize);
  d[L.colType] = c.rawType;
  if (L.colMarker != 0) put32(d, L.colMarker, kDefinitionMarker);
  if (L.colUnknown != 0) put16(d, L.colUnknown, c.unknown);
  put16(d, L.colId, c.id);
  put16(d, L.colVarSlot, c.varSlot);
  put16(d, L.colNumber, c.number);
  // The collation bytes double as precision/scale on Decimal columns and as the complex id
  // on complex columns; the decoder read all of them from the same bytes. (A calculated
  // column's precision is that of its result, not what its descriptor holds.)
  put16(d, L.colCollation, c.collation.langId);
  if (L.jet3) {
    put16(d, L.colCollation + 2, c.codePage);
  } else {
    d[L.colCollation + 2] = c.collation.sortId;
    d[L.colCollation + 3] = c.collation.version;
  }
  // Precision and scale are written after the collation bytes, so on non-calculated Numeric
  // columns they replace whatever the collation put in the shared bytes.
  if (static_cast<ColumnType>(c.rawType) == ColumnType::Numeric && !c.calculated()) {
    d[L.colPrecision] = c.precision;
    d[L.colScale] = c.scale;
  }
  d[L.colFlags] = c.flags;
  if (L.hasExtraFlags) d[L.colExtraFlags] = c.extraFlags;
  put16(d, L.colFixedOffset, c.fixedOffset);
  put16(d, L.colLength, c.length);
}

void writeRealIndex(Writer& w, const RealIndexDef& ri, const Layout& L) {
  // There are ten column slots, so an index with more columns cannot be stored.
  if (ri.columns.size() > kIndexColumnSlots) throw std::invalid_argument("an index has more than 10 columns");
  auto b = w.grow(L.realIndexSize);
  if (L.hasIndexMarkers) put32(b, L.realIndexMarker, kRealIndexMarker);
  for (size_t k = 0; k < kIndexColumnSlots; ++k) {
    size_t at = L.realIndexColumns + 3 * k;
    bool used = k < ri.columns.size();
    put16(b, at, used ? ri.columns[k].columnId : kNoColumn);
    // An unused slot gets id 0xFFFF and the order byte kept from decoding, which is zero for a new
    // index.
    b[at + 2] = used ? (ri.columns[k].ascending ? 1 : 0) : ri.spareOrder[k];
  }
  putPointer(b, L.realIndexMap, ri.map);
  put32(b, L.realIndexRoot, ri.rootPage);
  if (L.realIndexUnknown != 0) std::copy(ri.unknown.begin(), ri.unknown.end(), b.begin() + L.realIndexUnknown);
  b[L.realIndexFlags] = ri.flags;
  size_t tailSize = std::min<size_t>(ri.tail.size(), L.realIndexSize - L.realIndexFlags - 1);
  std::copy_n(ri.tail.begin(), tailSize, b.begin() + L.realIndexFlags + 1);
}

void writeLogicalIndex(Writer& w, const LogicalIndexDef& li, const Layout& L) {
  auto b = w.grow(L.logicalIndexSize);
  if (L.hasIndexMarkers) put32(b, 0, kDefinitionMarker);
  size_t p = L.logicalIndexFields;
  put32(b, p, li.number);
  put32(b, p + 4, li.realIndex);
  b[p + 8] = li.relatedTableType;
  put32(b, p + 9, li.relatedIndex);
  put32(b, p + 13, li.relatedTable);
  b[p + 17] = li.cascadeUpdate;
  b[p + 18] = li.cascadeDelete;
  b[p + 19] = li.kind;
}

}  // namespace

std::vector<uint8_t> encodeTableDef(const TableDef& t, const Layout& L, uint16_t codePage) {
  Writer w;
  writeHeader(w, t, L);
  // One count record per real index, in the same order as the index blocks, as decodeTableDef
  // expects.
  for (const auto& ri : t.realIndexes) {
    auto rec = w.grow(L.realIndexCountSize);
    put32(rec, 0, ri.totalCount);
    put32(rec, 4, ri.uniqueCount);
  }
  // Descriptors and names go out in their stored order (descriptorIndex), which undoes the
  // decoder's sort by id. The stable sort keeps field order among equal indexes, as for new
  // columns that all have index 0.
  std::vector<const ColumnDef*> order;
  for (const auto& c : t.columns) order.push_back(&c);
  std::stable_sort(order.begin(), order.end(),
                   [](const ColumnDef* a, const ColumnDef* b) { return a->descriptorIndex < b->descriptorIndex; });
  for (const ColumnDef* c : order) writeColumn(w, *c, L);
  for (const ColumnDef* c : order) w.name(c->name, L, codePage);
  for (const auto& ri : t.realIndexes) writeRealIndex(w, ri, L);
  for (const auto& li : t.logicalIndexes) writeLogicalIndex(w, li, L);
  for (const auto& li : t.logicalIndexes) w.name(li.name, L, codePage);
  {
    for (const auto& m : t.longValueMaps) {
      auto rec = w.grow(10);
      put16(rec, 0, m.columnId);
      putPointer(rec, 2, m.owned);
      putPointer(rec, 6, m.free);
    }
    put16(w.grow(2), 0, kNoColumn);  // the terminator: Access refuses a definition without it
  }
  // The length covers every byte written, including the header.
  put32(w.bytes(), 8, static_cast<uint32_t>(w.size()));
  return std::move(w.bytes());
}

// The first page holds pageSize bytes and each continuation pageSize - 8. For example, with
// pageSize 4096 and size 5000: 904 bytes remain, and (904 + 4087) / 4088 = 1, so 2 pages.
size_t tableDefPageCount(size_t size, const Layout& L) {
  if (size <= L.pageSize) return 1;
  size_t perContinuation = L.pageSize - kPageHeaderSize;
  return 1 + (size - L.pageSize + perContinuation - 1) / perContinuation;
}

std::vector<std::vector<uint8_t>> layOutTableDef(ByteSpan def, const Layout& L, const std::vector<uint32_t>& pages) {
  // The page list must match tableDefPageCount exactly, so every byte lands and no page is left
  // empty.
  if (def.size() < kPageHeaderSize || pages.size() != tableDefPageCount(def.size(), L))
    throw std::invalid_argument("a table definition needs a different number of pages");
  std::vector<std::vector<uint8_t>> out;
  size_t pos = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    std::vector<uint8_t> page(L.pageSize, 0);
    size_t start = i == 0 ? 0 : kPageHeaderSize;
    // The first page copies the definition from offset 0, its own header bytes included, and bytes
    // 0, 1 and 4..7 are overwritten below.
    size_t take = std::min(def.size() - pos, L.pageSize - start);
    std::copy_n(def.begin() + static_cast<std::ptrdiff_t>(pos), take, page.begin() + static_cast<std::ptrdiff_t>(start));
    pos += take;
    page[0] = kPageTableDef;
    page[1] = 0x01;
    bool last = i + 1 == pages.size();
    // Jet3 pages always carry the signature. Jet4+ writes free space only on the last page, so
    // bytes 2-3 of earlier pages keep what was copied there (zero on continuations).
    if (!L.tdefPageFreeSpace) {
      page[2] = kJet3Signature[0];
      page[3] = kJet3Signature[1];
    } else if (last) {
      // Access keeps 8 bytes spare at the end of a definition's last page.
      size_t used = start + take;
      // Free space is pageSize minus (used + 8), floored at zero. For example, 1000 bytes used on
      // a 4096-byte page gives 3088.
      put16(page, 2, static_cast<uint16_t>(L.pageSize - std::min<size_t>(L.pageSize, used + kPageHeaderSize)));
    }
    // Bytes 4..7 hold the next page of the chain, and 0 on the last page.
    put32(page, 4, last ? 0 : pages[i + 1]);
    out.push_back(std::move(page));
  }
  return out;
}

}  // namespace jet::format
