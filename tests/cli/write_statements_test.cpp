// The write statements of a duplicate-removal run, on copies of every writable real file:
// copy each user table (SELECT * INTO), insert into the copy, delete from it, add an
// AutoNumber column, drop it. After every step the integrity check finds nothing, every
// table that existed before reads exactly as before, and where installed, mdbtools and
// mdb-reader read the file exactly as we do.
#include <gtest/gtest.h>

#include <sstream>

#include "ado/connection.h"
#include "ado/recordset.h"
#include "cli/canon_dump.h"
#include "jet/check/integrity.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/new_database.h"
#include "support/fixtures.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace {

std::string dump(const std::filesystem::path& file, const std::string& password, bool compat,
                 std::optional<std::u16string> table = std::nullopt) {
  jet::Database::Options o;
  o.password = jet::format::fromUtf8(password);
  auto db = jet::Database::open(file, o);
  canon::DumpOptions d;
  d.compat = compat;
  d.table = table;
  std::ostringstream out;
  auto r = canon::writeDump(*db, out, d);
  for (const auto& p : r.problems) ADD_FAILURE() << p;
  return out.str();
}

std::vector<std::string> findings(const std::filesystem::path& file, const std::string& password) {
  jet::Database::Options o;
  o.password = jet::format::fromUtf8(password);
  auto db = jet::Database::open(file, o);
  std::vector<std::string> out;
  for (const auto& f : jet::check::checkDatabase(*db)) out.push_back(f.text);
  return out;
}

// What each independent reader says of our compat dump of the file, or of one table: "same",
// or compare.mjs's "differ: ..." (empty when the reader is not installed).
struct Verdicts {
  std::string reader = "same";
  std::string tools = "same";
};

Verdicts readersVerdicts(const std::filesystem::path& file, const std::string& password, const std::string& table) {
  std::string ours = dump(file, password, true, table.empty() ? std::nullopt : std::optional(jet::format::fromUtf8(table)));
  Verdicts v{"", ""};
  if (auto reader = testsupport::mdbReaderDump(file, password, true, table))
    v.reader = testsupport::compareDumps(ours, reader->output).value_or("no verdict");
  if (password.empty()) {
    if (auto tools = testsupport::mdbtoolsDump(file, table)) v.tools = testsupport::compareDumps(ours, tools->output).value_or("no verdict");
  }
  return v;
}

// Both independent readers agree with our compat dump of the file, or of one table (row
// order may differ only where rows were moved by an overflow pointer, which compare.mjs
// reports as "row-order"); or, for a copy of a table a reader is known to misread, they
// say of the copy what they say of its source.
void expectReadersAgree(const std::filesystem::path& file, const std::string& password, const std::string& step,
                        const std::string& table = "", const Verdicts& expected = {}) {
  auto v = readersVerdicts(file, password, table);
  auto fine = [](const std::string& got, const std::string& want) {
    return got.empty() || got == want || (want == "same" && got == "differ: row-order");
  };
  EXPECT_TRUE(fine(v.reader, expected.reader)) << "mdb-reader after " << step << ": " << v.reader;
  if (password.empty()) {
    EXPECT_TRUE(fine(v.tools, expected.tools)) << "mdbtools after " << step << ": " << v.tools;
  }
}

std::string connectionString(const std::filesystem::path& p, const std::string& password) {
  std::string s = p.string();
  bool ace = s.size() >= 5 && s.substr(s.size() - 5) == "accdb";
  return std::string(ace ? "Provider=Microsoft.ACE.OLEDB.12.0" : "PROVIDER=Microsoft.Jet.OLEDB.4.0") + ";Data Source=" + s +
         ";JET OLEDB:Database Password=" + password;
}

// The table's dump with its name replaced, for comparing a copy with its source.
std::string renamed(std::string text, const std::string& from, const std::string& to) {
  auto at = text.find("{\"name\":\"" + from + "\"");
  if (at != std::string::npos) text.replace(at + 9, from.size(), to);
  return text;
}

struct Writable {
  std::string name;
  std::string password;
};

std::vector<Writable> writableFixtures() {
  std::vector<Writable> out;
  for (const auto& name : testsupport::allFixtureDatabases()) out.push_back({name, testsupport::fixturePassword(name)});
  return out;
}

}  // namespace

TEST(WriteStatements, CopyInsertDeleteNumberAndDropEveryUserTable) {
  REQUIRE_FIXTURES();
  bool oracles = testsupport::mdbReaderDump(testsupport::fixture("V2000/empty.mdb")).has_value();
  if (!oracles) std::cerr << "note: mdb-reader is not installed; the independent read-back is skipped\n";
  int copied = 0;
  for (const auto& fx : writableFixtures()) {
    SCOPED_TRACE(fx.name);
    testsupport::TempDir tmp;
    auto file = tmp.copyIn(testsupport::fixture(fx.name), std::filesystem::path(fx.name).filename().string());
    std::string before = dump(file, fx.password, false);
    // What the file held before any write (Access can leave a stale row count): no step may
    // add to it.
    const auto baseline = findings(file, fx.password);
    std::vector<std::string> tables;
    {
      auto db = jet::Database::open(file, {jet::format::fromUtf8(fx.password), false});
      for (const auto* e : db->catalog().userTables()) tables.push_back(jet::format::toUtf8(e->name));
    }
    for (const auto& table : tables) {
      SCOPED_TRACE(table);
      std::string copy = "Copy of " + table;
      if (copy.size() > 64) copy = copy.substr(0, 64);
      bool complex = false, calculated = false;
      {
        auto db = jet::Database::open(file, {jet::format::fromUtf8(fx.password), false});
        for (const auto& col : db->tableDef(db->catalog().findTable(jet::format::fromUtf8(table))->tdefPage())->columns) {
          complex = complex || col.type() == jet::ColumnType::Complex;
          calculated = calculated || col.calculated();
        }
      }
      // Neither independent reader reads calculated columns: they read the copy alone, whose
      // columns are ordinary ones. Both misread Access 97's dates before 1899 that have a
      // time of day (independent_readers_test.cpp): there they must read the copy as they
      // read its source.
      bool misreadDates = fx.name == "V1997/testIndexCodesV1997.mdb";
      std::string readersTable = calculated || misreadDates ? copy : "";
      Verdicts expected = misreadDates && oracles ? readersVerdicts(file, fx.password, table) : Verdicts{};
      {
        ado::Connection c;
        c.setMode(ado::adModeReadWrite);
        c.open(connectionString(file, fx.password));
        if (complex) {
          // Multi-valued and attachment fields cannot be copied by a make-table statement.
          EXPECT_THROW(c.execute("SELECT * INTO [" + copy + "] FROM [" + table + "]"), ado::Error);
          EXPECT_EQ(dump(file, fx.password, false), before);
          continue;
        }
        c.execute("SELECT * INTO [" + copy + "] FROM [" + table + "]");
      }
      EXPECT_EQ(findings(file, fx.password), baseline) << "after the copy";
      // The copy holds the same columns and rows as its source (AutoNumber aside, which a
      // make-table query turns into a plain Long; calculated columns become ordinary ones,
      // which CalculatedColumns.* look at).
      std::string source = dump(file, fx.password, false, jet::format::fromUtf8(table));
      std::string target = dump(file, fx.password, false, jet::format::fromUtf8(copy));
      if (!calculated) {
        EXPECT_EQ(renamed(source, table, copy), target);
      }
      if (oracles) expectReadersAgree(file, fx.password, "copying " + table, readersTable, expected);

      {
        ado::Connection c;
        c.setMode(ado::adModeReadWrite);
        c.open(connectionString(file, fx.password));
        ado::Recordset rs;
        rs.open("SELECT * FROM [" + copy + "];", c, ado::adOpenDynamic, ado::adLockOptimistic);
        long rows = rs.recordCount();
        rs.close();
        // An AutoNumber numbers the copy's rows 1..n in table order; then every second row goes.
        c.execute("ALTER TABLE [" + copy + "] ADD COLUMN [QV_ID] LONG IDENTITY(1,1)");
        ado::Recordset numbered;
        numbered.open("SELECT `QV_ID` FROM `" + copy + "` order by QV_ID", c, ado::adOpenStatic, ado::adLockOptimistic);
        long expect = 1;
        while (!numbered.eof()) {
          EXPECT_EQ(std::get<int32_t>(numbered.field(0).value()), expect);
          ++expect;
          numbered.moveNext();
        }
        EXPECT_EQ(expect - 1, rows);
        for (long id = 2; id <= rows; id += 2) EXPECT_EQ(c.execute("delete from `" + copy + "` where `QV_ID`=" + std::to_string(id)), 1);
        EXPECT_EQ(c.execute("delete from `" + copy + "` where `QV_ID`=" + std::to_string(rows + 5)), 0);
        EXPECT_EQ(c.execute("INSERT INTO [" + copy + "] (QV_ID) VALUES (NULL)"), 1);
      }
      EXPECT_EQ(findings(file, fx.password), baseline) << "after numbering, deleting and inserting";
      if (oracles) expectReadersAgree(file, fx.password, "changing the copy of " + table, readersTable, expected);
      {
        ado::Connection c;
        c.setMode(ado::adModeReadWrite);
        c.open(connectionString(file, fx.password));
        c.execute("DROP TABLE [" + copy + "]");
      }
      EXPECT_EQ(findings(file, fx.password), baseline) << "after the drop";
      ++copied;
    }
    EXPECT_EQ(dump(file, fx.password, false), before) << "the tables that were there before read as before";
    // Neither reader can read multi-value and history columns or calculated columns (see the
    // fixtures' notes), nor Access 97's dates before 1899 with a time of day.
    if (oracles && fx.name != "V2010/complexDataTestV2010.accdb" && fx.name != "V2010/calcFieldTestV2010.accdb" &&
        fx.name != "V1997/testIndexCodesV1997.mdb")
      expectReadersAgree(file, fx.password, "dropping the copies");
  }
  EXPECT_GT(copied, 20);
}

// Access 97 keeps text in the database's code page (1252 here): a value, a field or a table
// name with a character the code page lacks is refused with a numbered error that names the
// field or name, and nothing is written; never a silent '?'.
TEST(WriteStatements, AccessNinetySevenRefusesTextItsCodePageCannotHold) {
  REQUIRE_FIXTURES();
  testsupport::TempDir tmp;
  auto file = tmp.copyIn(testsupport::fixture("V1997/test.mdb"));
  std::string before = dump(file, "", false);
  ado::Connection c;
  c.setMode(ado::adModeReadWrite);
  c.open(connectionString(file, ""));
  struct Bad {
    std::string sql;
    std::string named;  // what the description must name
  };
  for (const Bad& bad : {Bad{"INSERT INTO [Table1] ([A]) VALUES ('\u0416uk')", "'A'"},
                         Bad{"CREATE TABLE [T2] ([\u0416] TEXT(10))", "\u0416"},
                         Bad{"SELECT * INTO [\u03A9mega] FROM [Table1]", "\u03A9mega"}}) {
    SCOPED_TRACE(bad.sql);
    try {
      c.execute(bad.sql);
      ADD_FAILURE() << "stored text the code page cannot hold";
    } catch (const ado::Error& e) {
      EXPECT_EQ(e.number(), jet::errorNumber(jet::ErrorKind::InvalidArgument));
      EXPECT_NE(e.description().find("code page 1252"), std::string::npos) << e.description();
      EXPECT_NE(e.description().find(bad.named), std::string::npos) << e.description();
    }
  }
  // Text the code page holds, outside ASCII too, is stored as its bytes and reads back.
  EXPECT_EQ(c.execute("INSERT INTO [Table1] ([A], [I]) VALUES ('\xE2\x82\xAC \xC3\xBC', 0)"), 1);
  // Rows past byte 255 carry one-byte offsets and a jump table (no row Access 97 stored in
  // the fixtures is that long): Table2's 89 text fields, filled to many lengths from 130 to
  // some 1,900 bytes, so that the variable data ends on both sides of multiples of 256.
  for (int filled = 1; filled <= 36; ++filled) {
    std::string fields, values;
    for (int k = 1; k <= filled; ++k) {
      fields += (k > 1 ? ", [column" : "[column") + std::to_string(k) + "]";
      values += (k > 1 ? ", '" : "'") + std::string(static_cast<size_t>((k * 7 + filled) % 50 + 1), char('a' + k % 26)) + "'";
    }
    EXPECT_EQ(c.execute("INSERT INTO [Table2] (" + fields + ") VALUES (" + values + ")"), 1) << filled;
  }
  c.close();
  EXPECT_EQ(findings(file, ""), std::vector<std::string>{});
  EXPECT_NE(dump(file, "", false).find("\xE2\x82\xAC \xC3\xBC"), std::string::npos);
  expectReadersAgree(file, "", "inserting code-page text and long rows");
}

// A make-table copy of each table Access 97 made gets the column descriptors Access 97 wrote
// for its source, byte for byte (type, id, slots, the LE16 at 7, LANGID, code page, flags,
// fixed offset, length), apart from the fixed-offset field of variable columns, which
// holds leftovers in Access's files, and the AutoNumber flags (04 Long, 40 GUID), which a
// make-table query does not carry over; and the same counters in its definition's header.
TEST(WriteStatements, AccessNinetySevenCopiesGetTheDescriptorsAccessWrote) {
  REQUIRE_FIXTURES();
  testsupport::TempDir tmp;
  auto file = tmp.copyIn(testsupport::fixture("V1997/test.mdb"));
  std::vector<std::string> tables;
  {
    auto db = jet::Database::open(file, {});
    for (const auto* e : db->catalog().userTables()) tables.push_back(jet::format::toUtf8(e->name));
  }
  ASSERT_GE(tables.size(), 4u);
  {
    ado::Connection c;
    c.setMode(ado::adModeReadWrite);
    c.open(connectionString(file, ""));
    for (const auto& t : tables) c.execute("SELECT * INTO [Copy of " + t + "] FROM [" + t + "]");
  }
  auto db = jet::Database::open(file, {});
  const auto& L = db->layout();
  size_t compared = 0, emptyTables = 0;
  // MSysModules: a table Access 97 made that has no rows, indexes or long values.
  const auto* modules = db->catalog().findTable(u"MSysModules");
  ASSERT_NE(modules, nullptr);
  auto accessMade = db->tableDef(modules->tdefPage());
  ASSERT_EQ(accessMade->rowCount, 0u);
  ASSERT_TRUE(accessMade->realIndexes.empty() && accessMade->longValueMaps.empty());
  for (const auto& t : tables) {
    SCOPED_TRACE(t);
    auto source = db->tableDef(db->catalog().findTable(jet::format::fromUtf8(t))->tdefPage());
    auto copy = db->tableDef(db->catalog().findTable(jet::format::fromUtf8("Copy of " + t))->tdefPage());
    EXPECT_EQ(copy->tableType, source->tableType);
    EXPECT_EQ(copy->nextColumnId, source->nextColumnId);
    EXPECT_EQ(copy->varColumnCount, source->varColumnCount);
    EXPECT_EQ(copy->rowCount, source->rowCount);
    ASSERT_EQ(copy->columns.size(), source->columns.size());
    for (size_t k = 0; k < source->columns.size(); ++k) {
      auto want = source->columns[k].descriptor;
      auto got = copy->columns[k].descriptor;
      if (!source->columns[k].fixed())
        for (size_t b = 0; b < 2; ++b) want[L.colFixedOffset + b] = got[L.colFixedOffset + b];
      want[L.colFlags] &= static_cast<uint8_t>(~(jet::format::kColAutoLong | jet::format::kColAutoGuid));
      EXPECT_EQ(std::vector<uint8_t>(want.begin(), want.begin() + L.columnSize),
                std::vector<uint8_t>(got.begin(), got.begin() + L.columnSize))
          << jet::format::toUtf8(source->columns[k].name);
      ++compared;
    }
    // A copy without rows or long values has two empty maps, 133-byte inline records on a
    // holder page of their own: the page Access 97 wrote for such a table, byte for byte.
    if (copy->rowCount == 0 && copy->longValueMaps.empty()) {
      EXPECT_EQ(*db->pager().read(copy->ownedMap.page), *db->pager().read(accessMade->ownedMap.page));
      ++emptyTables;
    }
  }
  EXPECT_GT(compared, 90u);
  EXPECT_GE(emptyTables, 1u);
}

TEST(WriteStatements, AFailingStatementLeavesNothingBehind) {
  REQUIRE_FIXTURES();
  testsupport::TempDir tmp;
  auto file = tmp.copyIn(testsupport::fixture("V2000/test.mdb"));
  std::string before = dump(file, "", false);
  ado::Connection c;
  c.setMode(ado::adModeReadWrite);
  c.open(connectionString(file, ""));
  for (const char* bad : {"SELECT * INTO [Table2] FROM [Table1]",            // exists
                          "SELECT * INTO [New] FROM [NoSuchTable]",          // no source
                          "SELECT [NoSuchField] INTO [New] FROM [Table1]",   // no field
                          "SELECT * INTO [Bad.Name] FROM [Table1]",          // bad name
                          "DROP TABLE [NoSuchTable]", "delete from `Table1` where `NoField`=1",
                          "ALTER TABLE [Table1] ADD COLUMN [A] LONG", "INSERT INTO [Table3] (a, b) VALUES (1)"}) {
    EXPECT_THROW(c.execute(bad), ado::Error) << bad;
  }
  EXPECT_EQ(findings(file, ""), std::vector<std::string>{});
  EXPECT_EQ(dump(file, "", false), before);
}

TEST(WriteStatements, TablesCreatedInNewDatabasesReadBackInBothReaders) {
  for (const char* name : {"new.mdb", "new.accdb"}) {
    SCOPED_TRACE(name);
    testsupport::TempDir tmp;
    auto file = tmp.path() / name;
    jet::createDatabase(file, *jet::versionForExtension(file));
    ado::Connection c;
    c.setMode(ado::adModeReadWrite);
    c.open(connectionString(file, ""));
    c.execute("CREATE TABLE Customers (ID COUNTER, Name TEXT(50), City TEXT(50), Born DATETIME, Paid CURRENCY, "
              "Active BIT, Notes MEMO, Score DOUBLE)");
    c.execute("INSERT INTO Customers (Name, City, Born, Paid, Active, Notes, Score) VALUES ('Ann', 'Oslo', 27293.5, "
              "12.25, 1, 'short note', 0.1)");
    c.execute("INSERT INTO Customers (Name, City) VALUES ('Bob', NULL)");
    std::string longNote(5000, 'x');
    c.execute("INSERT INTO Customers (Name, Notes) VALUES ('Carla', '" + longNote + "')");
    c.execute("SELECT * INTO [Customers2] FROM [Customers]");
    EXPECT_EQ(findings(file, ""), std::vector<std::string>{});
    std::string ours = dump(file, "", false);
    EXPECT_NE(ours.find("\"Carla\""), std::string::npos);
    EXPECT_NE(ours.find(longNote), std::string::npos);
    expectReadersAgree(file, "", "creating tables in a new database");
  }
}
