/*
 * Writes the canonical JSON dump. writeDump selects catalog entries by kind and optional name,
 * orders them by name, and for each one calls dumpTable. dumpTable reads the column definitions
 * and rows through a RowCursor and renders every cell as text. Read errors never stop the dump:
 * each is added to DumpResult's problems and marks it incomplete, and the affected cell or table
 * is shortened or replaced by a marker.
 */
#include "cli/canon_dump.h"

#include <algorithm>

#include "cli/canon_complex.h"
#include "cli/canon_values.h"
#include "jet/format/text.h"
#include "jet/store/table_reader.h"

namespace canon {

namespace {

struct TableDump {
  std::u16string name;
  std::vector<std::string> columnLines;
  std::vector<std::string> rowLines;
};

// Boolean, Memo and Ole always report size 0; every other type reports its stored length.
uint32_t canonicalSize(const jet::format::ColumnDef& c) {
  switch (c.type()) {
    case jet::ColumnType::Boolean:
    case jet::ColumnType::Memo:
    case jet::ColumnType::Ole:
      return 0;
    default:
      return c.length;
  }
}

TableDump dumpTable(jet::Database& db, const jet::CatalogEntry& entry, const DumpOptions& o, DumpResult& result) {
  TableDump t;
  t.name = entry.name;
  std::string tableName = jet::format::toUtf8(entry.name);
  try {
    jet::RowCursor cursor(db, entry.tdefPage());
    const auto& columns = cursor.def().columns;
    for (const auto& c : columns) {
      t.columnLines.push_back("{\"name\":" + jsonString(std::u16string_view(c.name)) + ",\"type\":" +
                              jsonString(std::string_view(typeName(c.type(), c.precision, c.scale, o.compat))) +
                              ",\"size\":" + std::to_string(canonicalSize(c)) + "}");
    }
    ComplexRenderer complex(db, entry.tdefPage());
    for (;;) {
      // An error from next() ends this table's rows but keeps those already read.
      try {
        if (!cursor.next()) break;
      } catch (const jet::Error& e) {
        result.complete = false;
        result.problems.push_back("table " + tableName + ": rows after the last one shown cannot be read: " + e.what());
        break;
      }
      std::string line = "[";
      for (size_t i = 0; i < columns.size(); ++i) {
        const auto& c = columns[i];
        if (i) line += ',';
        // An error in one value replaces only that cell with "<error>", so the row still has one
        // entry per column.
        try {
          jet::Value v = cursor.value(c);
          // Complex cells are rendered as item arrays only outside compat mode; in compat mode
          // renderScalar gives a marker.
          if (c.type() == jet::ColumnType::Complex && !o.compat)
            line += complex.render(c, v);
          else
            line += renderScalar(c.type(), v, o.compat);
        } catch (const jet::Error& e) {
          result.complete = false;
          result.problems.push_back("table " + tableName + " column " + jet::format::toUtf8(c.name) + ": " + e.what());
          line += "\"<error>\"";
        }
      }
      line += ']';
      t.rowLines.push_back(std::move(line));
    }
  } catch (const jet::Error& e) {
    result.complete = false;
    result.problems.push_back("table " + tableName + ": cannot be read: " + e.what());
  }
  // Rows are sorted in plain byte order of their rendered lines, even when the table was cut
  // short.
  if (o.sortRows) std::sort(t.rowLines.begin(), t.rowLines.end());
  return t;
}

}  // namespace

DumpResult writeDump(jet::Database& db, std::ostream& out, const DumpOptions& o) {
  DumpResult result;
  std::vector<const jet::CatalogEntry*> tables;
  for (const auto& e : db.catalog().entries()) {
    auto kind = jet::Catalog::kindOf(e);
    bool wanted = kind == jet::TableKind::User ||
                  (o.system && (kind == jet::TableKind::System || kind == jet::TableKind::AccessTable));
    if (!wanted) continue;
    if (o.table && e.name != *o.table) continue;
    tables.push_back(&e);
  }
  // Names are compared by UTF-16 code units. The stable sort keeps catalog order among equal
  // names.
  std::stable_sort(tables.begin(), tables.end(), [](auto* a, auto* b) { return a->name < b->name; });

  out << "{\"format\":\"oracle-canon-1\",\"tables\":[\n";
  for (size_t ti = 0; ti < tables.size(); ++ti) {
    TableDump t = dumpTable(db, *tables[ti], o, result);
    out << "{\"name\":" << jsonString(std::u16string_view(t.name)) << ",\"columns\":[\n";
    for (size_t i = 0; i < t.columnLines.size(); ++i)
      out << t.columnLines[i] << (i + 1 < t.columnLines.size() ? ",\n" : "\n");
    out << "],\"rows\":[\n";
    for (size_t i = 0; i < t.rowLines.size(); ++i)
      out << t.rowLines[i] << (i + 1 < t.rowLines.size() ? ",\n" : "\n");
    out << "]}" << (ti + 1 < tables.size() ? ",\n" : "\n");
  }
  out << "]}\n";
  return result;
}

}  // namespace canon
