// Databases the tests make for themselves: a new empty file and a few SQL statements run on
// it through the ado layer.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "ado/connection.h"
#include "ado/recordset.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/new_database.h"
#include "jet/store/row_inserter.h"

namespace testsupport {

inline std::string connectionStringFor(const std::filesystem::path& file) {
  const std::string provider = file.extension() == ".accdb" ? "Provider=Microsoft.ACE.OLEDB.12.0" : "PROVIDER=Microsoft.Jet.OLEDB.4.0";
  return provider + ";Data Source=" + file.string() + ";JET OLEDB:Database Password=";
}

// Creates the file (.mdb or .accdb) and runs the statements in order.
inline void makeDatabase(const std::filesystem::path& file, const std::vector<std::string>& statements) {
  jet::createDatabase(file, *jet::versionForExtension(file));
  ado::Connection c;
  c.setMode(ado::adModeReadWrite);
  c.open(connectionStringFor(file));
  for (const auto& s : statements) c.execute(s);
  c.close();
}

// The statements of the Customers table of the duplicate-removal worked example: rows
// (ID, Name, City) (1, Ann, Oslo), (2, Bob, Rome), (3, ann, Oslo), (4, Ann, Oslo),
// (5, Bob, Null), (6, Bob, empty text).
inline std::vector<std::string> customersTable() {
  return {"CREATE TABLE Customers (ID COUNTER, Name TEXT(50), City TEXT(50))",
          "INSERT INTO Customers (Name, City) VALUES ('Ann', 'Oslo')",
          "INSERT INTO Customers (Name, City) VALUES ('Bob', 'Rome')",
          "INSERT INTO Customers (Name, City) VALUES ('ann', 'Oslo')",
          "INSERT INTO Customers (Name, City) VALUES ('Ann', 'Oslo')",
          "INSERT INTO Customers (Name, City) VALUES ('Bob', NULL)",
          "INSERT INTO Customers (Name, City) VALUES ('Bob', '')"};
}

// A table "People" (ID COUNTER, Name TEXT(50), City TEXT(50)) of `rows` rows in one
// statement; about one row in eight repeats an earlier (Name, City); every 97th City is Null.
inline void makePeopleTable(const std::filesystem::path& file, size_t rows) {
  makeDatabase(file, {"CREATE TABLE People (ID COUNTER, Name TEXT(50), City TEXT(50))"});
  auto db = jet::Database::open(file, {});
  const char* names[] = {"Ann", "Bob", "Carla", "Dmitri", "Eve", "Farid", "Grete", "Hiro"};
  const char* cities[] = {"Oslo", "Rome", "Lisbon", "Tallinn", "Kyoto", "Lima", "Quito"};
  db->writeStatement(false, [&] {
    jet::RowInserter in(*db, db->catalog().findTable(u"People")->tdefPage());
    for (size_t i = 0; i < rows; ++i) {
      std::string name = std::string(names[i % 8]) + std::to_string(i / 8 % 1000);
      jet::Value city = i % 97 == 96 ? jet::Value{} : jet::Value{jet::format::fromUtf8(cities[i % 7])};
      in.insert({jet::Value{}, jet::Value{jet::format::fromUtf8(name)}, city});
    }
    in.finish();
  });
  db->checkpoint();
}

// Every row of a query, each value as text (Null as "<null>").
inline std::vector<std::vector<std::string>> queryRows(const std::filesystem::path& file, const std::string& sql) {
  ado::Connection c;
  c.open(connectionStringFor(file));
  ado::Recordset rs;
  rs.open(sql, c, ado::adOpenStatic, ado::adLockReadOnly);
  std::vector<std::vector<std::string>> rows;
  for (; !rs.eof(); rs.moveNext()) {
    std::vector<std::string> row;
    for (size_t i = 0; i < rs.fieldCount(); ++i) {
      auto v = rs.field(i).value();
      row.push_back(ado::isNull(v) ? "<null>" : jet::format::toUtf8(ado::toText(v)));
    }
    rows.push_back(row);
  }
  return rows;
}

// The user tables of the file, in catalog order.
inline std::vector<std::string> tableNames(const std::filesystem::path& file) {
  ado::Connection c;
  c.open(connectionStringFor(file));
  auto rs = c.openSchema(ado::adSchemaTables);
  std::vector<std::string> names;
  for (; !rs->eof(); rs->moveNext())
    if (ado::toText(rs->field("TABLE_TYPE").value()) == u"TABLE")
      names.push_back(jet::format::toUtf8(ado::toText(rs->field("TABLE_NAME").value())));
  return names;
}

}  // namespace testsupport
