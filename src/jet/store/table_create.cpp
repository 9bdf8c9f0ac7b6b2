/*
 * Checks and builds the definition of a new user table, then writes it into the database.
 * newTableDef validates the field names and counts and gives each column its id, variable slot or
 * fixed offset, flags and collation; addPrimaryKey then adds index definitions for the columns
 * marked primaryKey. createTable allocates pages in a fixed order: the definition page, the map
 * holder, one root leaf per real index, then any continuation pages of the encoded definition, and
 * finally it adds the table to the catalog. copyOfColumn and calculatedDecimalScale turn an
 * existing column into a NewColumn, reading the source rows when a calculated Decimal needs a
 * scale.
 */
#include "jet/store/table_create.h"

#include <algorithm>
#include <stdexcept>

#include "jet/format/data_page_build.h"
#include "jet/format/index_page.h"
#include "jet/format/table_def_encode.h"
#include "jet/format/text.h"
#include "jet/format/value_codec.h"
#include "jet/store/catalog_writer.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "jet/store/map_writer.h"
#include "jet/store/table_reader.h"

namespace jet {

namespace {

// Limits in UTF-16 code units of a name, columns per table and columns per index.
constexpr size_t kMaxNameLength = 64;
constexpr size_t kMaxColumns = 255;
constexpr size_t kMaxIndexColumns = 10;
constexpr uint8_t kPrimaryKeyIndex = 1;  // the logical index's kind byte

// Types stored in a row's variable part; every other type goes to the fixed part and needs a
// nonzero fixedSizeOf.
bool isVariable(ColumnType t) {
  return t == ColumnType::Text || t == ColumnType::Binary || t == ColumnType::Memo || t == ColumnType::Ole ||
         t == ColumnType::DateTimeExt;
}

// Access 97 stores names in the database's code page: a name it cannot hold is refused
// before anything is written.
void checkNameHeld(Database& db, std::u16string_view name, const char* what) {
  // Only Jet3 layouts check; later layouts accept any name here.
  if (!db.layout().jet3) return;
  try {
    // The encoded bytes are discarded: only whether encoding throws matters, and its message is
    // wrapped into an InvalidArgument error naming the object.
    format::encodeCodePageTextOrThrow(name, db.codePage());
  } catch (const std::invalid_argument& e) {
    throw Error(ErrorKind::InvalidArgument, std::string("The ") + what + " name '" + format::toUtf8(name) +
                                                "' cannot be stored: " + e.what() + ".");
  }
}

// The index definitions Access writes for a primary key: one real index (unique, required)
// and one logical index named "PrimaryKey" over it. Its map and root are placed by
// createTable.
void addPrimaryKey(Database& db, const std::vector<NewColumn>& columns, format::TableDef& t) {
  // Key columns are taken in the order of the column list, whatever order the caller marked them
  // in.
  format::RealIndexDef real;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].primaryKey) continue;
    auto type = columns[i].type;
    if (type == ColumnType::Memo || type == ColumnType::Ole)
      throw Error(ErrorKind::InvalidArgument,
                  "The field '" + format::toUtf8(columns[i].name) + "' is a Memo or OLE field and cannot be part of the primary key.");
    // Position i is the column id because newTableDef gives column i the id i.
    real.columns.push_back({static_cast<uint16_t>(i), true});
  }
  // With no primaryKey column the table gets no indexes, so createTable's index loop does nothing.
  if (real.columns.empty()) return;
  if (real.columns.size() > kMaxIndexColumns)
    throw Error(ErrorKind::InvalidArgument, "A primary key can have at most 10 fields.");
  real.flags = db.layout().primaryKeyIndexFlags;
  t.realIndexes.push_back(real);

  format::LogicalIndexDef logical;
  logical.name = u"PrimaryKey";
  // Number 0 and real index 0 hold because newTableDef starts with empty index lists and this is
  // the only index it adds.
  logical.number = 0;
  logical.realIndex = 0;
  // Access writes 4 into both cascade bytes of every index that is not a relationship's.
  logical.cascadeUpdate = 4;
  logical.cascadeDelete = 4;
  logical.kind = kPrimaryKeyIndex;
  t.logicalIndexes.push_back(logical);
}

}  // namespace

// Bytes a type takes in the row's fixed part; 0 for variable types and any unlisted raw type,
// which newTableDef turns into an Unsupported error.
uint16_t fixedSizeOf(ColumnType t) {
  switch (t) {
    case ColumnType::Boolean: return 1;
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::Long: return 4;
    case ColumnType::Currency: return 8;
    case ColumnType::Single: return 4;
    case ColumnType::Double: return 8;
    case ColumnType::DateTime: return 8;
    case ColumnType::Guid: return 16;
    case ColumnType::Numeric: return 17;
    case ColumnType::Complex: return 4;
    case ColumnType::BigInt: return 8;
    default: return 0;
  }
}

// Scans every row of the source table for the widest Decimal, with Null and non-Decimal values
// skipped; an empty table gives scale 0.
uint8_t calculatedDecimalScale(Database& db, uint32_t sourceTdef, const format::ColumnDef& source) {
  int places = 0, wholeDigits = 0;
  RowCursor cursor(db, sourceTdef);
  while (cursor.next()) {
    auto v = cursor.value(source);
    const auto* d = std::get_if<Decimal>(&v);
    if (!d) continue;
    Uint128 m = d->magnitude;
    int scale = d->scale;
    // Drops trailing zero digits, so 12.500 (magnitude 12500, scale 3) counts as 12.5 (125, scale
    // 1).
    while (scale > 0 && m % 10 == 0) {
      m /= 10;
      --scale;
    }
    places = std::max(places, scale);
    // Leaves only the whole part: 125 with scale 1 becomes 12, which counts two whole digits.
    for (int s = 0; s < scale; ++s) m /= 10;
    int digits = 0;
    for (; m > 0; m /= 10) ++digits;
    wholeDigits = std::max(wholeDigits, digits);
  }
  // With precision P, the result is min(most places, P minus most whole digits), clamped to 0..P;
  // whole digits above P make the difference negative, and the clamp then gives 0.
  return static_cast<uint8_t>(std::clamp(std::min(places, format::kCalculatedDecimalPrecision - wholeDigits), 0,
                                         int{format::kCalculatedDecimalPrecision}));
}

// Never copies the AutoNumber flag, even from an AutoNumber source.
NewColumn copyOfColumn(Database& db, uint32_t sourceTdef, const format::ColumnDef& s) {
  NewColumn c;
  c.name = s.name;
  c.type = s.type();
  c.length = s.length;
  c.autoNumber = false;
  c.precision = s.precision;
  c.scale = s.scale;
  c.compressedUnicode = (s.extraFlags & format::kExtraCompressedUnicode) != 0;
  c.hyperlink = (s.flags & format::kColHyperlink) != 0;
  if (s.calculated()) {
    // The descriptor's length counts the calculated wrapper; text gets the longest Text.
    c.length = c.type == ColumnType::Text ? static_cast<uint16_t>(255 * db.layout().textUnitBytes) : fixedSizeOf(c.type);
    c.compressedUnicode = true;
    if (c.type == ColumnType::Numeric) {
      c.precision = format::kCalculatedDecimalPrecision;
      c.scale = calculatedDecimalScale(db, sourceTdef, s);
    }
  }
  return c;
}

// Checks run in order (empty, too long, leading space, forbidden characters) and the first failure
// throws; trailing spaces are not checked, and a surrogate pair counts as two toward the limit.
void checkObjectName(std::u16string_view name, const char* what) {
  std::string w = what;
  if (name.empty()) throw Error(ErrorKind::InvalidArgument, "The " + w + " name is empty.");
  if (name.size() > kMaxNameLength)
    throw Error(ErrorKind::InvalidArgument, "The " + w + " name '" + format::toUtf8(name) + "' is longer than 64 characters.");
  if (name.front() == u' ')
    throw Error(ErrorKind::InvalidArgument, "The " + w + " name '" + format::toUtf8(name) + "' begins with a space.");
  for (char16_t c : name) {
    if (c < 0x20 || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']')
      throw Error(ErrorKind::InvalidArgument, "The " + w + " name '" + format::toUtf8(name) +
                                                  "' holds a character Access does not allow in names (. ! ` [ ] or a control character).");
  }
}

format::TableDef newTableDef(Database& db, const std::vector<NewColumn>& columns) {
  if (columns.empty()) throw Error(ErrorKind::InvalidArgument, "A table needs at least one field.");
  if (columns.size() > kMaxColumns) throw Error(ErrorKind::InvalidArgument, "A table can have at most 255 fields.");
  for (size_t i = 0; i < columns.size(); ++i) {
    checkObjectName(columns[i].name, "field");
    checkNameHeld(db, columns[i].name, "field");
    // Each name is compared with namesEqual against the earlier names only, so the error names the
    // later duplicate.
    for (size_t j = 0; j < i; ++j)
      if (namesEqual(columns[i].name, columns[j].name))
        throw Error(ErrorKind::InvalidArgument, "The field name '" + format::toUtf8(columns[i].name) + "' is used twice.");
  }
  const auto& header = db.header();
  format::TableDef t;
  t.tableType = 0x4E;
  t.autoIncrement = 1;
  // fixedOffset adds up fixed sizes in column order; varSlot counts the variable columns seen so
  // far.
  uint16_t fixedOffset = 0;
  uint16_t varSlot = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    const auto& n = columns[i];
    format::ColumnDef c;
    c.name = n.name;
    c.rawType = static_cast<uint8_t>(n.type);
    // Id, number and descriptor index all equal the column's position, which addPrimaryKey relies
    // on.
    c.id = static_cast<uint16_t>(i);
    c.number = static_cast<uint16_t>(i);
    c.descriptorIndex = static_cast<uint16_t>(i);
    c.collation.langId = header.collation.langId;
    c.collation.sortId = header.collation.sortId;
    // Access 97 writes the code page and the LE16 1 of unknown meaning on every column
    // (V1997/test.mdb); later layouts have no such fields and skip them.
    c.codePage = db.codePage();
    c.unknown = 1;
    bool text = n.type == ColumnType::Text || n.type == ColumnType::Memo;
    // Only Text and Memo get the header's collation version; every other column gets 0.
    c.collation.version = text ? header.collation.version : 0;
    if (n.type == ColumnType::Numeric) {
      c.precision = n.precision;
      c.scale = n.scale;
    }
    if (isVariable(n.type)) {
      c.flags = format::kColUpdatable;
      c.varSlot = varSlot++;
      // Memo/OLE get length 0. Text of 0 or over the longest is set to the longest, which is 510
      // bytes when a character takes two. Binary of 0 or over 510 is set to 510, and DateTimeExt
      // is always 42.
      c.length = (n.type == ColumnType::Memo || n.type == ColumnType::Ole) ? 0 : n.length;
      const uint16_t longestText = static_cast<uint16_t>(255 * db.layout().textUnitBytes);
      if (n.type == ColumnType::Text && (c.length == 0 || c.length > longestText)) c.length = longestText;
      if (n.type == ColumnType::Binary && (c.length == 0 || c.length > 510)) c.length = 510;
      if (n.type == ColumnType::DateTimeExt) c.length = 42;
      // compressedUnicode is honoured only on Text and Memo, and hyperlink only on Memo.
      if (text && n.compressedUnicode) c.extraFlags = format::kExtraCompressedUnicode;
      if (n.type == ColumnType::Memo && n.hyperlink) c.flags |= format::kColHyperlink;
    } else {
      c.flags = static_cast<uint8_t>(format::kColFixed | format::kColUpdatable);
      // AutoNumber applies only to Long columns; on any other type the request is ignored without
      // an error.
      if (n.autoNumber && n.type == ColumnType::Long) c.flags |= format::kColAutoLong;
      c.varSlot = varSlot;  // fixed columns record how many variable columns precede them
      c.length = fixedSizeOf(n.type);
      if (c.length == 0) throw Error(ErrorKind::Unsupported, "A field of type " + std::to_string(c.rawType) + " cannot be created.");
      if (n.type == ColumnType::Boolean) {
        c.fixedOffset = 0;  // Yes/No lives in the null mask and takes no fixed bytes
      } else {
        // Long, Boolean, Double gives offsets 0, 0 (the mask bit) and 4, and the fixed part ends
        // at 12.
        c.fixedOffset = fixedOffset;
        fixedOffset = static_cast<uint16_t>(fixedOffset + c.length);
      }
    }
    t.columns.push_back(c);
  }
  addPrimaryKey(db, columns, t);
  // Ids 0 to n-1 are used, so the next free id equals the column count.
  t.nextColumnId = static_cast<uint16_t>(columns.size());
  t.columnCount = static_cast<uint16_t>(columns.size());
  t.varColumnCount = varSlot;
  return t;
}

uint32_t createTable(Database& db, std::u16string_view name, const std::vector<NewColumn>& columns) {
  checkObjectName(name, "table");
  checkNameHeld(db, name, "table");
  // All name checks and the duplicate-table check happen before any page is allocated.
  if (db.catalog().findTable(name))
    throw Error(ErrorKind::TableExists, "Table '" + format::toUtf8(name) + "' already exists.");
  const auto& L = db.layout();
  format::TableDef def = newTableDef(db, columns);

  // The definition, then its map holder, on pages of their own (Access puts the holder on
  // the page after the definition).
  uint32_t tdefPage = freemap::allocatePage(db);
  uint32_t holder = freemap::allocatePage(db);
  format::startDataPage(db.pager().modify(holder), 0, L);
  // Each call adds one empty inline map as a new row on the holder page. Long-value columns add
  // two rows each, so a full holder leaves insertRow without a slot and creation fails.
  auto mapRow = [&]() -> format::RowPointer {
    auto& page = db.pager().modify(holder);
    auto slot = format::insertRow(page, emptyInlineMap(db), L);
    if (!slot) throw Error(ErrorKind::InvalidArgument, "The table has too many Memo and OLE fields.");
    return {holder, static_cast<uint8_t>(*slot)};
  };
  // Map rows take holder slots in this order: owned, free, each index's map, then each long-value
  // column's pair.
  def.ownedMap = mapRow();
  def.freeMap = mapRow();
  // The primary key's map comes next and its root leaf on the page after the holder, as
  // Access places them; the leaf is empty and is the index's only page.
  for (auto& index : def.realIndexes) {
    index.map = mapRow();
    // The root leaf is encoded empty with the definition page as its owner, then added to the
    // index's own map.
    index.rootPage = freemap::allocatePage(db);
    format::IndexPage root;
    root.owner = tdefPage;
    db.pager().modify(index.rootPage) = format::encodeIndexPage(root, L);
    addPageToMap(db, index.map, index.rootPage);
  }
  for (const auto& c : def.columns) {
    if (!c.longValue()) continue;
    format::LongValueMaps m;
    m.columnId = c.id;
    m.owned = mapRow();
    m.free = mapRow();
    def.longValueMaps.push_back(m);
  }
  // Set even when the table has no long-value columns.
  def.hasLongValueMapList = true;

  auto bytes = format::encodeTableDef(def, L, db.codePage());
  std::vector<uint32_t> pages{tdefPage};
  while (pages.size() < format::tableDefPageCount(bytes.size(), L)) pages.push_back(freemap::allocatePage(db));
  auto laid = format::layOutTableDef(bytes, L, pages);
  for (size_t i = 0; i < pages.size(); ++i) db.pager().modify(pages[i]) = laid[i];

  // Added to the catalog only after every page is written; the returned id is the definition page.
  addTableToCatalog(db, name, tdefPage);
  db.invalidate();
  db.noteCreatedTable(tdefPage);
  return tdefPage;
}

}  // namespace jet
