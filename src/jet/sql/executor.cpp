/*
 * Runs parsed SQL statements against a Database. execute dispatches on the statement's kind, and
 * each change runs as a lambda inside db.writeStatement. Reading SELECTs go through describe and
 * query, which return row locations, optionally sorted, and optionally a snapshot of the chosen
 * columns. literalValue turns a SQL literal into a value of the column's type, and every WHERE
 * clause here is one column compared for equality with such a value.
 */
#include "jet/sql/executor.h"

#include "jet/sql/compare.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "jet/format/text.h"
#include "jet/format/row_encode.h"
#include "jet/store/bulk_rows.h"
#include "jet/store/column_add.h"
#include "jet/store/database.h"
#include "jet/store/row_deleter.h"
#include "jet/store/row_inserter.h"
#include "jet/store/row_snapshot.h"
#include "jet/store/table_create.h"
#include "jet/store/table_drop.h"

namespace jet::sql {

namespace {

// The returned entry belongs to the catalog. Callers use it only within the same statement.
const CatalogEntry& tableNamed(Database& db, std::u16string_view name) {
  const CatalogEntry* e = db.catalog().findTable(name);
  if (!e)
    throw Error(ErrorKind::NoSuchTable, "The database engine cannot find the input table or query '" + format::toUtf8(name) +
                                            "'. Make sure it exists and that its name is spelled correctly.");
  return *e;
}

// When several columns match, the first one in definition order is chosen, and an exact match
// anywhere beats a namesEqual match.
size_t columnNamed(const format::TableDef& def, std::u16string_view name) {
  for (size_t i = 0; i < def.columns.size(); ++i)  // the name as stored first: the usual case
    if (def.columns[i].name == name) return i;
  for (size_t i = 0; i < def.columns.size(); ++i)
    if (namesEqual(def.columns[i].name, name)) return i;
  throw Error(ErrorKind::NoSuchColumn, "No field named '" + format::toUtf8(name) + "' is in the table.");
}

// An empty name list means every column, in definition order. A name given twice yields its index
// twice.
std::vector<size_t> chosenColumns(const format::TableDef& def, const std::vector<std::u16string>& names) {
  std::vector<size_t> out;
  if (names.empty()) {
    for (size_t i = 0; i < def.columns.size(); ++i) out.push_back(i);
  } else {
    for (const auto& n : names) out.push_back(columnNamed(def, n));
  }
  return out;
}

[[noreturn]] void badLiteral(const Literal& l, const format::ColumnDef& c) {
  throw Error(ErrorKind::InvalidArgument, "Data type mismatch: '" + format::toUtf8(l.text) + "' is not a value of the field '" +
                                              format::toUtf8(c.name) + "'.");
}

// The whole text must parse as a base-10 integer that fits T. For a Byte column "300" fails the
// range check, and "12.0" fails because parsing stops at the '.', leaving characters unread.
template <typename T>
T wholeNumber(const Literal& l, const format::ColumnDef& c) {
  std::string s = format::toUtf8(l.text);
  long long v = 0;
  auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (err != std::errc() || end != s.data() + s.size()) badLiteral(l, c);
  if (v < static_cast<long long>(std::numeric_limits<T>::min()) || v > static_cast<long long>(std::numeric_limits<T>::max()))
    badLiteral(l, c);
  return static_cast<T>(v);
}

// As with wholeNumber, the whole text must parse: "1.5x" is rejected, not read as 1.5.
double realNumber(const Literal& l, const format::ColumnDef& c) {
  std::string s = format::toUtf8(l.text);
  double v = 0;
  auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (err != std::errc() || end != s.data() + s.size()) badLiteral(l, c);
  return v;
}

// Creates the INTO table with copies of the chosen columns and fills it from the source table
// inside one write statement. When every chosen column's stored bytes fit its copy, rows are
// copied as bytes; otherwise each row's values are decoded and inserted again. Returns the number
// of rows copied.
long selectInto(Database& db, const Select& s) {
  long rows = 0;
  db.writeStatement(true, [&] {
    const auto& source = tableNamed(db, s.table);
    uint32_t sourcePage = source.tdefPage();
    auto def = db.tableDef(sourcePage);
    auto cols = chosenColumns(*def, s.columns);
    std::vector<NewColumn> columns;
    for (size_t i : cols) {
      // As in Access, a make-table statement cannot carry a multi-valued, attachment or
      // append-only history field: their values live in tables of their own.
      if (def->columns[i].type() == ColumnType::Complex)
        throw Error(ErrorKind::Unsupported, "The field '" + format::toUtf8(def->columns[i].name) +
                                                "' is a multi-valued, attachment or history field, which a SELECT ... INTO "
                                                "statement cannot copy; leave it out of the field list.");
      // This check runs before the target table is created, so a rejected Complex column leaves no
      // new table behind.
      columns.push_back(copyOfColumn(db, sourcePage, def->columns[i]));
    }
    std::optional<std::pair<size_t, Value>> where;
    if (s.where) {
      size_t w = columnNamed(*def, s.where->column);
      where.emplace(w, literalValue(s.where->value, def->columns[w]));
    }
    // The target is created inside the same write statement as the copy.
    uint32_t target = createTable(db, *s.into, columns);
    auto targetDef = db.tableDef(target);
    bool stored = true;
    // A single column whose bytes do not fit sends the whole copy down the inserter path below.
    for (size_t k = 0; k < cols.size(); ++k) stored = stored && storedBytesFit(def->columns[cols[k]], targetDef->columns[k]);
    RowCursor cursor(db, sourcePage);
    if (stored) {
      // The usual case: every cell keeps its stored bytes; rows fill new pages in order.
      const auto& L = db.layout();
      PageFiller filler(db, target, targetDef->ownedMap, targetDef->freeMap);
      // All the columns, laid out alike: the rows themselves can be copied.
      bool leading = true;  // the chosen columns are the table's first ones, in order
      // For example, chosen columns {0, 1, 2} are leading, but {0, 2} and {1, 0} are not.
      for (size_t k = 0; leading && k < cols.size(); ++k) leading = cols[k] == k;
      bool whole = leading && cols.size() == def->columns.size() && sameRowLayout(*def, *targetDef);
      // All but some last fixed-size columns (a numbered copy's counter): rows lose those bytes.
      std::optional<format::RowTrim> trim;
      // A trim is tried only for a leading selection that is not the whole row, and it may still
      // come back empty.
      if (leading && !whole) trim = format::trimmableRowLayout(*def, *targetDef, L);
      std::vector<format::RowValue> cells(cols.size());
      std::vector<uint8_t> row;
      while (cursor.next()) {
        if (where && !(cursor.value(cursor.def().columns[where->first]) == where->second)) continue;
        if (whole) {
          copyStoredRow(db, cursor.row(), *def, target, *targetDef, row);
        } else if (!trim || !copyTrimmedRow(db, cursor.row(), *def, target, *targetDef, *trim, row)) {
          for (size_t k = 0; k < cols.size(); ++k)
            copyStoredCell(db, cursor.row(), def->columns[cols[k]], target, *targetDef, targetDef->columns[k], cells[k]);
          format::encodeRowInto(*targetDef, cells, L, row);
        }
        // The size check covers all three ways of building a row, and a too-large row aborts the
        // whole statement.
        if (row.size() > L.maxRowSize)
          throw Error(ErrorKind::InvalidArgument,
                      "The record is too large (more than " + std::to_string(L.maxRowSize) + " bytes).");
        filler.add(row);
        ++rows;
      }
      filler.finish();
      // The filler bypasses the inserter, so the target's row count and autonumber counter are
      // written here from the number of rows copied.
      writeTableCounters(db, target, static_cast<uint32_t>(rows), targetDef->autoNumber);
      return;
    }
    // The fallback path decodes each value and lets RowInserter encode it for the target's column
    // types.
    RowInserter inserter(db, target);
    while (cursor.next()) {
      if (where && !(cursor.value(cursor.def().columns[where->first]) == where->second)) continue;
      std::vector<Value> values;
      values.reserve(cols.size());
      for (size_t i : cols) values.push_back(cursor.value(cursor.def().columns[i]));
      inserter.insert(std::move(values));
      ++rows;
    }
    inserter.finish();
  });
  return rows;
}

// Collects the locations of the matching rows first and deletes them afterwards, so no row is
// deleted while the cursor is still walking the table. Returns the number of rows deleted.
long deleteRows(Database& db, const Delete& d) {
  long rows = 0;
  db.writeStatement(false, [&] {
    const auto& entry = tableNamed(db, d.table);
    uint32_t page = entry.tdefPage();
    if (Catalog::kindOf(entry) == TableKind::System)
      throw Error(ErrorKind::ReadOnly, "System tables cannot be changed.");
    auto def = db.tableDef(page);
    // One buffer for every delete of this thread (a walk sends one per duplicate).
    thread_local std::vector<RowLocation> doomed;
    doomed.clear();
    bool looked = false;  // the value-to-row map answered: no scan
    std::optional<std::pair<size_t, Value>> where;
    if (d.where) {
      size_t w = columnNamed(*def, d.where->column);
      where.emplace(w, literalValue(d.where->value, def->columns[w]));
      // find reports whether the value-to-row map could answer. When it could not, the scan below
      // fills doomed instead.
      looked = db.valueLookup().find(db, page, w, where->second, doomed);
    }
    if (!looked) {
      RowCursor cursor(db, page);
      while (cursor.next())
        if (!where || cursor.value(cursor.def().columns[where->first]) == where->second) doomed.push_back(cursor.location());
    }
    def.reset();  // unshared, the cached definition's counters change in place
    for (const auto& at : doomed) deleteRow(db, page, at);
    // After a WHERE delete only that value's entries are dropped from the map; deleting every row
    // drops all of the table's maps.
    if (where) db.valueLookup().removed(page, where->first, where->second);
    else db.valueLookup().forget(page);
    rows = static_cast<long>(doomed.size());
  });
  return rows;
}

// Names are compared exactly against the upper-case table, so a lower-case "long" throws unless it
// was upper-cased earlier.
ColumnType typeFromName(const std::u16string& name) {
  static const std::pair<const char16_t*, ColumnType> names[] = {
      {u"LONG", ColumnType::Long},        {u"INTEGER", ColumnType::Long},      {u"INT", ColumnType::Long},
      {u"SHORT", ColumnType::Integer},    {u"SMALLINT", ColumnType::Integer},  {u"BYTE", ColumnType::Byte},
      {u"TEXT", ColumnType::Text},        {u"VARCHAR", ColumnType::Text},      {u"CHAR", ColumnType::Text},
      {u"MEMO", ColumnType::Memo},        {u"LONGTEXT", ColumnType::Memo},     {u"DOUBLE", ColumnType::Double},
      {u"FLOAT", ColumnType::Double},     {u"SINGLE", ColumnType::Single},     {u"REAL", ColumnType::Single},
      {u"CURRENCY", ColumnType::Currency}, {u"MONEY", ColumnType::Currency},   {u"DATETIME", ColumnType::DateTime},
      {u"DATE", ColumnType::DateTime},    {u"BIT", ColumnType::Boolean},       {u"YESNO", ColumnType::Boolean},
      {u"LOGICAL", ColumnType::Boolean},  {u"BINARY", ColumnType::Binary},     {u"VARBINARY", ColumnType::Binary},
      {u"LONGBINARY", ColumnType::Ole},   {u"OLEOBJECT", ColumnType::Ole},     {u"GUID", ColumnType::Guid},
      {u"DECIMAL", ColumnType::Numeric},  {u"NUMERIC", ColumnType::Numeric}};
  for (const auto& [n, t] : names)
    if (name == n) return t;
  throw Error(ErrorKind::SqlSyntax, "Syntax error in field definition: unknown data type '" + format::toUtf8(name) + "'.");
}

// A Text size counts characters and is stored as bytes, two per character: TEXT(50) gives length
// 100. Without a size, Text gets 255 characters (510 bytes) and Binary 510 bytes. For other types
// the length is left as NewColumn holds it.
NewColumn newColumnFrom(const AddColumn& a) {
  NewColumn c;
  c.name = a.column;
  c.type = typeFromName(a.typeName);
  c.autoNumber = a.identity;
  if (a.identity && c.type != ColumnType::Long)
    throw Error(ErrorKind::SqlSyntax, "Syntax error in field definition: only a LONG field can be an IDENTITY.");
  if (c.type == ColumnType::Text) {
    int chars = a.size.value_or(255);
    if (chars < 1 || chars > 255) throw Error(ErrorKind::InvalidArgument, "A Text field holds 1 to 255 characters.");
    c.length = static_cast<uint16_t>(chars * 2);
  } else if (c.type == ColumnType::Binary) {
    int bytes = a.size.value_or(510);
    if (bytes < 1 || bytes > 510) throw Error(ErrorKind::InvalidArgument, "A Binary field holds 1 to 510 bytes.");
    c.length = static_cast<uint16_t>(bytes);
  }
  return c;
}

}  // namespace

// A NULL literal becomes monostate whatever the column's type. Every other literal is parsed from
// its text for the column's type.
Value literalValue(const Literal& l, const format::ColumnDef& c) {
  if (l.kind == Literal::Kind::Null) return std::monostate{};
  switch (c.type()) {
    case ColumnType::Byte: return wholeNumber<uint8_t>(l, c);
    case ColumnType::Integer: return wholeNumber<int16_t>(l, c);
    case ColumnType::Long: return wholeNumber<int32_t>(l, c);
    case ColumnType::BigInt: return wholeNumber<int64_t>(l, c);
    case ColumnType::Double: return realNumber(l, c);
    case ColumnType::Single: return static_cast<float>(realNumber(l, c));
    case ColumnType::DateTime: return DateTime{realNumber(l, c)};
    case ColumnType::Currency: {
      double v = realNumber(l, c);
      // The bound keeps the scaled value inside int64: 9.2e14 times 10000 is 9.2e18, below about
      // 9.223e18. Then 1.5 becomes Currency{15000}.
      if (!std::isfinite(v) || std::fabs(v) > 9.2e14) badLiteral(l, c);
      return Currency{static_cast<int64_t>(std::llround(v * 10000.0))};
    }
    case ColumnType::Boolean: {
      // A number literal is true when it is not zero. A text literal is upper-cased (ASCII only)
      // and has to be one of the six words below.
      if (l.kind == Literal::Kind::Number) return realNumber(l, c) != 0;
      std::u16string t = l.text;
      for (auto& ch : t)
        if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
      if (t == u"TRUE" || t == u"YES" || t == u"-1") return true;
      if (t == u"FALSE" || t == u"NO" || t == u"0") return false;
      badLiteral(l, c);
    }
    case ColumnType::Text:
    case ColumnType::Memo:
      // Text is passed on as written; the column's length is not checked here.
      return l.text;
    default:
      // Any other column type, such as Binary, Guid or Numeric, takes no literal here.
      badLiteral(l, c);
  }
}

// Reads no rows: the result gets only the table's definition page, its shared definition and the
// chosen column indices.
QueryResult describe(Database& db, const Select& s) {
  if (s.into) throw Error(ErrorKind::InvalidArgument, "A SELECT ... INTO statement reads no rows; execute it instead.");
  const auto& entry = tableNamed(db, s.table);
  QueryResult r;
  r.tdefPage = entry.tdefPage();
  r.def = db.tableDef(r.tdefPage);
  r.columns = chosenColumns(*r.def, s.columns);
  return r;
}

QueryResult query(Database& db, const Select& s, bool snapshot) {
  QueryResult r = describe(db, s);
  if (snapshot) {
    std::vector<format::ColumnDef> chosen;
    for (size_t i : r.columns) chosen.push_back(r.def->columns[i]);
    r.snapshot = std::make_shared<RowSnapshot>(db, std::move(chosen));
  }
  std::optional<std::pair<size_t, Value>> where;
  if (s.where) {
    size_t w = columnNamed(*r.def, s.where->column);
    where.emplace(w, literalValue(s.where->value, r.def->columns[w]));
  }
  std::vector<std::pair<size_t, bool>> order;
  for (const auto& o : s.orderBy) order.emplace_back(columnNamed(*r.def, o.column), o.descending);
  // A descending key negates its comparison. The first key that differs decides, and 0 means every
  // key is equal.
  auto compareKeys = [&](const std::vector<Value>& a, const std::vector<Value>& b) {
    for (size_t i = 0; i < order.size(); ++i) {
      int cmp = compareValues(a[i], b[i]);
      if (order[i].second) cmp = -cmp;
      if (cmp != 0) return cmp;
    }
    return 0;
  };
  auto keyOf = [&](const format::RowView& row, std::vector<Value>& k) {
    k.clear();
    for (const auto& [col, desc] : order) k.push_back(readColumn(db, row, r.def->columns[col]));
  };
  // Sort only when the scan is not already in order (the usual case for a numbered copy):
  // the scan compares each key with the one before and keeps no others.
  bool sorted = true;
  std::vector<Value> previous, key;
  // A scan of every row in the order of one whole-number column finds each row's number and
  // place: the value-to-row map a delete by that column would build is seeded with them.
  const bool seeding = !where && order.size() == 1 && ValueLookup::seedable(r.def->columns[order[0].first].type());
  std::vector<std::pair<int64_t, RowLocation>> numbers;
  {
    // The definition's row count sizes the arrays (bounded by what the file can hold, as a
    // damaged count must not ask for gigabytes).
    size_t expected = std::min<size_t>(r.def->rowCount, size_t{db.pager().pageCount()} * 256);
    r.rows.reserve(expected);
    if (r.snapshot) r.snapshot->reserve(expected);
    if (seeding) numbers.reserve(expected);
    RowCursor cursor(db, r.tdefPage);
    while (cursor.next()) {
      if (where && !(cursor.value(cursor.def().columns[where->first]) == where->second)) continue;
      r.rows.push_back(cursor.location());
      if (r.snapshot) r.snapshot->add(db, cursor.row());
      // Keys are read during the scan only while they are still of use: once the rows are known to
      // be out of order and no seeding is wanted, the scan stops reading keys.
      if (!order.empty() && (sorted || seeding)) {
        keyOf(cursor.row(), key);
        if (sorted && !previous.empty() && compareKeys(previous, key) > 0) sorted = false;
        if (seeding)
          if (auto n = ValueLookup::wholeNumberOf(key[0])) numbers.emplace_back(*n, r.rows.back());
        // The swap keeps this key as the previous one and hands back the old buffer for reuse, so
        // no new key is allocated per row.
        std::swap(previous, key);
      }
    }
  }
  if (r.snapshot) r.snapshot->finish();
  if (seeding) db.valueLookup().seed(r.tdefPage, order[0].first, std::move(numbers));
  // When the result comes back here, scanOrder stays unset: rows and snapshot are in the same
  // order.
  if (order.empty() || sorted) return r;
  // Unsorted rows are read a second time by location for their keys. keep holds the page so that
  // the RowView stays valid until keyOf has read it.
  std::vector<std::vector<Value>> keys(r.rows.size());
  for (size_t i = 0; i < r.rows.size(); ++i) {
    page::PageRef keep;
    auto row = rowAt(db, *r.def, r.rows[i], keep);
    if (!row) damaged("a row vanished while it was being sorted");
    keyOf(*row, keys[i]);
  }
  std::vector<uint32_t> idx(r.rows.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint32_t>(i);
  // Sorting indices with stable_sort keeps rows with equal keys in scan order, and it leaves the
  // indices over to map back to the snapshot.
  std::stable_sort(idx.begin(), idx.end(), [&](uint32_t a, uint32_t b) { return compareKeys(keys[a], keys[b]) < 0; });
  std::vector<RowLocation> rows;
  rows.reserve(idx.size());
  for (uint32_t i : idx) rows.push_back(r.rows[i]);
  r.rows = std::move(rows);
  // scanOrder[i] is the scan position, that is the snapshot row, of the i-th sorted row.
  if (r.snapshot) r.scanOrder = std::move(idx);
  return r;
}

// Returns the number of rows affected: the rows copied or deleted, 1 for an INSERT, and 0 for
// CREATE, DROP and ADD COLUMN.
long execute(Database& db, const Statement& statement) {
  if (auto s = std::get_if<Select>(&statement)) {
    if (!s->into) throw Error(ErrorKind::InvalidArgument, "A SELECT statement without INTO changes nothing; open a recordset on it.");
    return selectInto(db, *s);
  }
  if (auto d = std::get_if<Delete>(&statement)) return deleteRows(db, *d);
  if (auto d = std::get_if<DropTable>(&statement)) {
    db.writeStatement(true, [&] { dropTable(db, d->table); });
    // fillDroppedSpace runs after the write statement has finished, not inside it.
    fillDroppedSpace(db);
    return 0;
  }
  if (auto a = std::get_if<AddColumn>(&statement)) {
    // A new field changes the table's definition, not the catalog's rows: like the rows of
    // an INSERT, it reaches the disk with the next checkpoint (so a table numbered and then
    // thinned out by deletes is written once, not twice with a journal in between).
    db.writeStatement(false, [&] {
      addColumn(db, a->table, newColumnFrom(*a), a->seed, a->step);
      // After the table's definition changes, the value-to-row maps held for it are dropped.
      db.valueLookup().forget(tableNamed(db, a->table).tdefPage());
    });
    return 0;
  }
  if (auto c = std::get_if<CreateTable>(&statement)) {
    db.writeStatement(true, [&] {
      std::vector<NewColumn> columns;
      for (const auto& col : c->columns) columns.push_back(newColumnFrom(col));
      createTable(db, c->table, columns);
    });
    return 0;
  }
  if (auto ins = std::get_if<Insert>(&statement)) {
    db.writeStatement(false, [&] {
      const auto& entry = tableNamed(db, ins->table);
      if (Catalog::kindOf(entry) == TableKind::System) throw Error(ErrorKind::ReadOnly, "System tables cannot be changed.");
      RowInserter inserter(db, entry.tdefPage());
      const auto& def = inserter.def();
      std::vector<size_t> cols = chosenColumns(def, ins->columns);
      if (cols.size() != ins->values.size())
        throw Error(ErrorKind::InvalidArgument, "The number of values differs from the number of fields.");
      // Values are indexed by column position. Columns the INSERT does not name keep a
      // default-constructed Value.
      std::vector<Value> values(def.columns.size());
      for (size_t i = 0; i < cols.size(); ++i) values[cols[i]] = literalValue(ins->values[i], def.columns[cols[i]]);
      inserter.insert(std::move(values));
      inserter.finish();
    });
    return 1;
  }
  // Any other statement kind, including one with no branch above, is rejected as a syntax error.
  throw Error(ErrorKind::SqlSyntax, "This statement cannot be executed.");
}

}  // namespace jet::sql
