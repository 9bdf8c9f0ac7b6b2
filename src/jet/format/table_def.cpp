/*
 * Decodes a concatenated table definition into a TableDef, reading strictly in stored order: the
 * header counters, then one count record per real index, the column descriptors, the column names,
 * the real and logical index blocks, the logical index names, and finally the long-value map list.
 * A single cursor `pos` carries the position from section to section, so each loop depends on the
 * one before it having consumed exactly its bytes. Columns are sorted by id only at the end, after
 * their names have been attached in descriptor order. findColumn looks a column up by exact name.
 */
#include "jet/format/table_def.h"

#include <algorithm>

#include "jet/format/text.h"

namespace jet::format {

namespace {

// These bounds are checked before any loop runs, so a damaged count cannot drive hundreds of
// thousands of reads or allocations.
constexpr uint32_t kMaxColumns = 256;  // Access allows 255 columns a table
constexpr uint32_t kMaxIndexes = 256;

// The length prefix is 1 or 2 bytes wide, depending on the layout. pos ends past both the prefix
// and the name, and sub throws if the name would run past the end of the data.
std::u16string readName(ByteSpan d, size_t& pos, const Layout& L, uint16_t codePage) {
  size_t len = L.nameLengthSize == 2 ? le16(d, pos, "a name length") : u8(d, pos, "a name length");
  pos += L.nameLengthSize;
  ByteSpan bytes = sub(d, pos, len, "a name");
  pos += len;
  return L.jet3 ? decodeCodePageText(bytes, codePage) : decodeUtf16Text(bytes);
}

}  // namespace

TableDef decodeTableDef(ByteSpan d, const Layout& L, uint16_t codePage) {
  TableDef t;
  if (u8(d, 0, "the definition type") != 0x02) damaged("a table definition page has the wrong type");
  t.length = le32(d, 8, "the definition length");
  t.rowCount = le32(d, L.tdefRowCount);
  t.autoNumber = le32(d, L.tdefAutoNumber);
  if (!L.jet3) {
    t.autoIncrement = static_cast<int32_t>(le32(d, L.tdefAutoIncrement));
    t.complexCounter = le32(d, L.tdefComplexCounter);
  }
  t.tableType = u8(d, L.tdefTableType);
  t.nextColumnId = le16(d, L.tdefNextColumnId);
  t.varColumnCount = le16(d, L.tdefVarColumnCount);
  t.columnCount = le16(d, L.tdefColumnCount);
  t.logicalIndexCount = le32(d, L.tdefLogicalIndexCount);
  t.realIndexCount = le32(d, L.tdefRealIndexCount);
  t.ownedMap = rowPointer(d, L.tdefOwnedMap);
  t.freeMap = rowPointer(d, L.tdefFreeMap);
  // The junk bytes are copied only up to the smaller of the stored size and the 8-byte array, so a
  // wider layout field is truncated.
  if (L.tdefJunk != 0) {
    ByteSpan junk = sub(d, L.tdefJunk, L.tdefJunkSize, "the definition header");
    std::copy_n(junk.begin(), std::min(junk.size(), t.junk.size()), t.junk.begin());
  }
  if (t.columnCount > kMaxColumns || t.realIndexCount > kMaxIndexes || t.logicalIndexCount > kMaxIndexes)
    damaged("a table definition declares impossible counts");

  size_t pos = L.tdefBodyStart;
  std::vector<uint32_t> uniqueCounts;
  std::vector<uint32_t> totalCounts;
  // The count records come in real-index order, so uniqueCounts[i] and totalCounts[i] line up with
  // the i-th index block read below.
  for (uint32_t i = 0; i < t.realIndexCount; ++i) {
    totalCounts.push_back(le32(d, pos, "an index count record"));
    uniqueCounts.push_back(le32(d, pos + 4, "an index count record"));
    pos += L.realIndexCountSize;
  }

  for (uint16_t i = 0; i < t.columnCount; ++i) {
    ByteSpan c = sub(d, pos, L.columnSize, "a column descriptor");
    ColumnDef col;
    std::copy(c.begin(), c.end(), col.descriptor.begin());
    col.descriptorIndex = i;
    if (L.colUnknown != 0) col.unknown = le16(c, L.colUnknown);
    col.rawType = c[L.colType];
    col.id = le16(c, L.colId);
    col.varSlot = le16(c, L.colVarSlot);
    col.number = le16(c, L.colNumber);
    col.flags = c[L.colFlags];
    col.extraFlags = L.hasExtraFlags ? c[L.colExtraFlags] : 0;
    col.fixedOffset = le16(c, L.colFixedOffset);
    col.length = le16(c, L.colLength);
    col.precision = c[L.colPrecision];
    col.scale = c[L.colScale];
    // Jet3 keeps a code page in the two bytes after the language id, while Jet4+ keeps a sort id
    // and a version byte there.
    if (L.jet3) {
      col.collation.langId = le16(c, L.colCollation);
      col.codePage = le16(c, L.colCollation + 2);
    } else {
      col.collation.langId = le16(c, L.colCollation);
      col.collation.sortId = c[L.colCollation + 2];
      col.collation.version = c[L.colCollation + 3];
    }
    t.columns.push_back(col);
    pos += L.columnSize;
  }
  // The names follow all the descriptors in the same stored order. This has to run before the sort
  // by id, or names would be attached to the wrong columns.
  for (auto& col : t.columns) col.name = readName(d, pos, L, codePage);

  for (uint32_t i = 0; i < t.realIndexCount; ++i) {
    ByteSpan b = sub(d, pos, L.realIndexSize, "an index block");
    // Jet4+ blocks begin with 4 leading bytes before the ten column slots, and those bytes are
    // skipped here.
    size_t p = L.jet3 ? 0 : 4;
    RealIndexDef ri;
    for (int k = 0; k < 10; ++k) {
      uint16_t id = le16(b, p);
      uint8_t order = b[p + 2];
      p += 3;
      // An id of 0xFFFF marks an unused slot. Its order byte goes into spareOrder so that encoding
      // the definition writes it back unchanged.
      if (id != 0xFFFF)
        ri.columns.push_back({id, order != 0});
      else
        ri.spareOrder[static_cast<size_t>(k)] = order;
    }
    ri.map = rowPointer(b, p);
    ri.rootPage = le32(b, p + 4);
    p += 8;
    // Jet4+ has 4 more bytes before the flags; they are read separately through realIndexUnknown.
    if (!L.jet3) p += 4;
    ri.flags = b[p];
    ri.uniqueCount = uniqueCounts[i];
    ri.totalCount = totalCounts[i];
    if (L.realIndexUnknown != 0) std::copy_n(b.begin() + L.realIndexUnknown, ri.unknown.size(), ri.unknown.begin());
    // The tail takes at most 5 bytes, and never more than the block has after the flags byte.
    size_t tailSize = std::min<size_t>(ri.tail.size(), L.realIndexSize - L.realIndexFlags - 1);
    std::copy_n(b.begin() + L.realIndexFlags + 1, tailSize, ri.tail.begin());
    t.realIndexes.push_back(ri);
    pos += L.realIndexSize;
  }
  for (uint32_t i = 0; i < t.logicalIndexCount; ++i) {
    ByteSpan b = sub(d, pos, L.logicalIndexSize, "an index block");
    size_t p = L.jet3 ? 0 : 4;
    LogicalIndexDef li;
    li.number = le32(b, p);
    li.realIndex = le32(b, p + 4);
    li.relatedTableType = b[p + 8];
    li.relatedIndex = le32(b, p + 9);
    li.relatedTable = le32(b, p + 13);
    li.cascadeUpdate = b[p + 17];
    li.cascadeDelete = b[p + 18];
    li.kind = b[p + 19];
    t.logicalIndexes.push_back(li);
    pos += L.logicalIndexSize;
  }
  for (auto& li : t.logicalIndexes) li.name = readName(d, pos, L, codePage);

  // One record per Memo/OLE column with its own maps, closed by FF FF (Jet3 too).
  {
    // Each record is 10 bytes: a column id and two row pointers. The list counts as present only
    // when the FF FF terminator is found; running out of bytes simply ends the loop.
    while (pos + 2 <= d.size()) {
      uint16_t id = le16(d, pos);
      if (id == 0xFFFF) {
        t.hasLongValueMapList = true;
        break;
      }
      // A record truncated by the end of the data is dropped, and hasLongValueMapList stays false.
      if (pos + 10 > d.size()) break;
      t.longValueMaps.push_back({id, rowPointer(d, pos + 2), rowPointer(d, pos + 6)});
      pos += 10;
    }
  }
  // Descriptors are not stored in field order (the catalog's are alphabetical); the
  // column id is the order in which the fields were created, which is the field order.
  std::stable_sort(t.columns.begin(), t.columns.end(),
                   [](const ColumnDef& a, const ColumnDef& b) { return a.id < b.id; });
  return t;
}

// Compares UTF-16 code units exactly, with no case folding. It returns the first match in field
// order, or nullptr.
const ColumnDef* findColumn(const TableDef& def, std::u16string_view name) {
  for (const auto& c : def.columns)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace jet::format
