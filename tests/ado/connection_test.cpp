// The ADO-shaped API over real Access files: connection strings, opening, the tables
// schema rowset, and recordsets over SELECT * FROM a table.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "ado/connection.h"
#include "ado/connection_string.h"
#include "ado/recordset.h"
#include "ado/type_codes.h"
#include "jet/error.h"
#include "jet/store/catalog.h"
#include "jet/store/database.h"
#include "jet/store/new_database.h"
#include "jet/store/table_reader.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

// Builds a connection string for the Jet provider; the password key is always written, so with the
// default argument it carries an empty value, which the parser reads as an empty password.
std::string jetString(const std::string& path, const std::string& password = "") {
  return "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";JET OLEDB:Database Password=" + password;
}
std::string aceString(const std::string& path, const std::string& password = "") {
  return "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + path + ";JET OLEDB:Database Password=" + password;
}

// Expects open to throw ado::Error and returns its number, which must be negative, with a
// non-empty description that never contains the text password followed by a double quote; when
// open succeeds it records a failure and returns 0, a value no checked error can take.
int32_t openError(const std::string& connectionString) {
  ado::Connection c;
  try {
    c.open(connectionString);
  } catch (const ado::Error& e) {
    EXPECT_LT(e.number(), 0);
    EXPECT_FALSE(e.description().empty());
    EXPECT_EQ(e.description().find("password\""), std::string::npos);
    return e.number();
  }
  ADD_FAILURE() << "open succeeded: " << connectionString;
  return 0;
}

// A new ACE database at `file`, opened for writing on `c`.
void openNewDatabase(const std::filesystem::path& file, ado::Connection& c) {
  jet::createDatabase(file, jet::format::FileVersion::Ace14);
  c.setMode(ado::adModeReadWrite);
  c.open(aceString(file.string()));
}

// Walks the tables schema rowset to eof, narrowing each UTF-16 unit of name and type to one char,
// which leaves ASCII names such as those tested unchanged.
std::vector<std::pair<std::string, std::string>> schemaRows(ado::Connection& c) {
  std::vector<std::pair<std::string, std::string>> out;
  auto rs = c.openSchema(ado::adSchemaTables);
  while (!rs->eof()) {
    auto name = std::get<std::u16string>(rs->field("TABLE_NAME").value());
    auto type = std::get<std::u16string>(rs->field("TABLE_TYPE").value());
    out.emplace_back(std::string(name.begin(), name.end()), std::string(type.begin(), type.end()));
    rs->moveNext();
  }
  return out;
}

}  // namespace

TEST(ConnectionString, KeysAreCaseInsensitiveAndValuesKeptAsTheyStand) {
  // Keys match in any case, while values keep their inner and outer spaces: the path keeps its
  // space and the password is " pw " with both blanks.
  auto s = ado::parseConnectionString("provider=Microsoft.ACE.OLEDB.12.0;DATA SOURCE=/tmp/a b.accdb;jet oledb:database password= pw ");
  EXPECT_EQ(s.provider, "Microsoft.ACE.OLEDB.12.0");
  EXPECT_EQ(s.dataSource, "/tmp/a b.accdb");
  EXPECT_EQ(s.password, " pw ");
  auto empty = ado::parseConnectionString(jetString("/x.mdb"));
  EXPECT_EQ(empty.password, "");
  // An unsupported provider and a string with no Data Source are both rejected by the parser
  // itself.
  EXPECT_THROW(ado::parseConnectionString("Provider=SQLOLEDB;Data Source=x"), ado::Error);
  EXPECT_THROW(ado::parseConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;"), ado::Error);
}

TEST(Connection, EachOpenFailureHasItsOwnNumber) {
  REQUIRE_FIXTURES();
  testsupport::TempDir tmp;
  // 5000 bytes of 'x': a file that exists under a database name but holds no database.
  std::ofstream(tmp.path() / "text.mdb") << std::string(5000, 'x');
  int32_t missing = openError(jetString((tmp.path() / "missing.mdb").string()));
  int32_t notDb = openError(jetString((tmp.path() / "text.mdb").string()));
  // This fixture opens with "password" in lower case, so "Password" must fail as a wrong password.
  int32_t wrongPw = openError(jetString(testsupport::fixture("password/V2000_with-password.mdb").string(), "Password"));
  // An .accdb file opened through the Jet provider fails with the same number as a file that is no
  // database at all.
  int32_t aceByJet = openError(jetString(testsupport::fixture("V2010/test.accdb").string()));
  // A folder in place of a file must give a number other than the missing-file one.
  int32_t folder = openError(jetString(tmp.path().string()));
  EXPECT_EQ(missing, jet::errorNumber(jet::ErrorKind::NoSuchFile));
  EXPECT_EQ(wrongPw, jet::errorNumber(jet::ErrorKind::WrongPassword));
  EXPECT_NE(missing, notDb);
  EXPECT_NE(notDb, wrongPw);
  EXPECT_NE(folder, missing);
  EXPECT_EQ(aceByJet, notDb);
}

TEST(Connection, PasswordOpensOnlyWithTheRightText) {
  REQUIRE_FIXTURES();
  auto with = testsupport::fixture("password/V2000_with-password.mdb").string();
  auto without = testsupport::fixture("password/V2000_no-password.mdb").string();
  ado::Connection a;
  EXPECT_NO_THROW(a.open(jetString(with, "password")));
  ado::Connection b;
  EXPECT_NO_THROW(b.open(jetString(without)));
  // Omitting the password, or giving all but its last letter, must fail; openError checks only the
  // error's shape.
  openError(jetString(with));
  openError(jetString(with, "passwor"));
}

TEST(Connection, TablesSchemaListsUserTablesAsTable) {
  REQUIRE_FIXTURES();
  ado::Connection c;
  c.open(jetString(testsupport::fixture("V2000/test.mdb").string()));
  auto rows = schemaRows(c);
  std::vector<std::string> user;
  bool sawSystem = false;
  for (auto& [name, type] : rows) {
    // User tables are collected in rowset order, so the comparison below checks that order too.
    if (type == "TABLE") user.push_back(name);
    if (name == "MSysObjects") {
      EXPECT_EQ(type, "SYSTEM TABLE");
      sawSystem = true;
    }
  }
  EXPECT_TRUE(sawSystem);
  EXPECT_EQ(user, (std::vector<std::string>{"Table1", "Table2", "Table3", "Table4"}));

  ado::Connection empty;
  empty.open(aceString(testsupport::fixture("V2010/empty.accdb").string()));
  for (auto& [name, type] : schemaRows(empty)) EXPECT_NE(type, "TABLE") << name;
}

// Access marks a table the user hid with flag 0x8 in MSysObjects.Flags; it is still a user
// table. Access's own tables carry 0x2 (MSysNavPane..., MSysAccessStorage: 0xA).
TEST(Connection, TablesSchemaListsAHiddenUserTableAsTable) {
  testsupport::TempDir tmp;
  auto file = tmp.path() / "hidden.accdb";
  {
    ado::Connection c;
    openNewDatabase(file, c);
    for (const char* t : {"Shown", "Hidden", "AccessOwn"}) c.execute(std::string("CREATE TABLE ") + t + " (ID LONG)");
  }
  // Set the Flags of two catalog rows in place, where the engine reads them.
  std::vector<std::pair<uint64_t, uint32_t>> patches;
  {
    auto db = jet::Database::open(file, {});
    jet::RowCursor cursor(*db, jet::kCatalogPage);
    const auto* name = jet::format::findColumn(cursor.def(), u"Name");
    const auto* flags = jet::format::findColumn(cursor.def(), u"Flags");
    // Flags must be a fixed-width column: only then does it sit at one fixed offset inside every
    // row, which the byte patch relies on.
    ASSERT_TRUE(name && flags && flags->fixed());
    while (cursor.next()) {
      auto v = std::get<std::u16string>(cursor.value(*name));
      // Hidden gets 0x8 and AccessOwn 0xA; rows of every other name, Shown included, are skipped.
      uint32_t set = v == u"Hidden" ? 0x8u : v == u"AccessOwn" ? 0xAu : 0u;
      if (set == 0) continue;
      auto page = db->pager().read(cursor.location().page);
      size_t rowAt = static_cast<size_t>(cursor.row().bytes().data() - page->data());
      // File offset of the Flags value: page number times page size, plus the row's offset in its
      // page, plus layout().rowCountSize, plus the column's fixed offset. With page 2, 4096-byte
      // pages, a row at 3000, a rowCountSize of 2 and a fixedOffset of 10 that is 8192 + 3000 + 2
      // + 10 = 11204.
      patches.emplace_back(uint64_t{cursor.location().page} * db->layout().pageSize + rowAt +
                               db->layout().rowCountSize + flags->fixedOffset,
                           set);
    }
  }
  // Exactly one catalog row for each of the two names; a name found twice or not at all stops the
  // test here.
  ASSERT_EQ(patches.size(), 2u);
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    for (auto [at, value] : patches) {
      f.seekp(static_cast<std::streamoff>(at));
      // Writes the value as four bytes, its low byte first and then three zeros, which holds it
      // exactly only for values below 256 such as 0x8 and 0xA.
      char bytes[4] = {static_cast<char>(value), 0, 0, 0};
      f.write(bytes, 4);
    }
  }
  ado::Connection c;
  c.open(aceString(file.string()));
  std::map<std::string, std::string> types;
  for (auto& [n, type] : schemaRows(c)) types[n] = type;
  EXPECT_EQ(types["Shown"], "TABLE");
  EXPECT_EQ(types["Hidden"], "TABLE");
  EXPECT_EQ(types["AccessOwn"], "ACCESS TABLE");
}

TEST(Recordset, SelectStarReadsEveryRowAndField) {
  REQUIRE_FIXTURES();
  ado::Connection c;
  c.setMode(ado::adModeReadWrite);
  c.open(aceString(testsupport::fixture("V2007/test.accdb").string()));
  // The table name may be quoted with square brackets or with backticks, and both must give the
  // same recordset.
  for (const char* sql : {"SELECT * FROM [Table1];", "SELECT * FROM `Table1`;"}) {
    ado::Recordset rs;
    rs.open(sql, c, ado::adOpenDynamic, ado::adLockOptimistic);
    ASSERT_EQ(rs.fieldCount(), 9u);
    EXPECT_EQ(rs.field(0).name(), "A");
    EXPECT_EQ(rs.field(0).type(), ado::adVarWChar);
    EXPECT_EQ(rs.field(4).type(), ado::adInteger);
    EXPECT_EQ(rs.field(8).type(), ado::adBoolean);
    EXPECT_EQ(rs.recordCount(), 2);
    // Physical order of this file: the short row was stored first.
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(std::get<std::u16string>(rs.field("A").value()), u"a");
    EXPECT_EQ(std::get<bool>(rs.field(8).value()), false);
    rs.moveNext();
    EXPECT_EQ(std::get<std::u16string>(rs.field("A").value()), u"abcdefg");
    EXPECT_EQ(std::get<int32_t>(rs.field("e").value()), 333333333);
    EXPECT_EQ(std::get<bool>(rs.field(8).value()), true);
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    // At eof there is no current row, so reading a field throws instead of yielding a value.
    EXPECT_THROW(rs.field(0).value(), ado::Error);
    rs.close();
  }
}

TEST(Recordset, MissingTableAndBadSqlAreErrors) {
  REQUIRE_FIXTURES();
  ado::Connection c;
  c.open(jetString(testsupport::fixture("V2000/test.mdb").string()));
  ado::Recordset a;
  try {
    // Cursor and lock types are passed as the raw ADO values 2 and 3, adOpenDynamic and
    // adLockOptimistic.
    a.open("SELECT * FROM [NoSuchTable];", c, 2, 3);
    FAIL() << "opened a missing table";
  } catch (const ado::Error& e) {
    EXPECT_EQ(e.number(), jet::errorNumber(jet::ErrorKind::NoSuchTable));
    EXPECT_NE(e.description().find("NoSuchTable"), std::string::npos);
  }
  // Each is malformed in one way: an unclosed bracket, a misspelled keyword, no table name, and
  // text after the table name.
  for (const char* bad : {"SELECT * FROM [Table1", "SELEC * FROM Table1", "SELECT * FROM", "SELECT * FROM [Table1] junk"}) {
    ado::Recordset r;
    EXPECT_THROW(r.open(bad, c, 2, 3), ado::Error) << bad;
  }
}

// A dynamic cursor on a whole table reads its rows as it moves; asking for the count midway
// finishes the scan. Either way it shows the rows, in order, that a static cursor shows:
// across many pages, past deleted rows.
TEST(Recordset, ADynamicCursorThatScansAsItMovesShowsTheRowsAStaticOneShows) {
  testsupport::TempDir dir;
  ado::Connection c;
  openNewDatabase(dir.path() / "scan.accdb", c);
  c.execute("CREATE TABLE T (N LONG, S TEXT(200))");
  // 400 rows, each carrying 150 copies of one letter cycling from a to z, about 60 KB of text in
  // all, so the table spans many pages.
  for (int i = 0; i < 400; ++i)
    c.execute("INSERT INTO T (N, S) VALUES (" + std::to_string(i) + ", '" + std::string(150, static_cast<char>('a' + i % 26)) + "')");
  // Deletes N = 0, 7, ..., 399: 58 rows, leaving 342.
  for (int i = 0; i < 400; i += 7) c.execute("DELETE FROM T WHERE N = " + std::to_string(i));
  // Reads every N in cursor order; at row index countAt it also asks for recordCount, and a
  // countAt of -1 never asks.
  auto numbers = [&](int cursorType, long countAt) {
    std::vector<int32_t> out;
    ado::Recordset rs;
    rs.open("SELECT * FROM [T];", c, cursorType, ado::adLockReadOnly);
    for (long i = 0; !rs.eof(); ++i) {
      if (i == countAt) {
        EXPECT_EQ(rs.recordCount(), 400 - 58);
      }
      out.push_back(std::get<int32_t>(rs.field("N").value()));
      rs.moveNext();
    }
    return out;
  };
  const auto expected = numbers(ado::adOpenStatic, -1);
  ASSERT_EQ(expected.size(), 400u - 58u);
  // The survivors start 1, 2, 3, 4, 5, 6, 8, since 7 was deleted, so index 6 holds 8.
  EXPECT_EQ(expected[6], 8);
  // The count is asked never, before the first move, midway, and on row 341, the last of the 342.
  for (long countAt : {-1L, 0L, 5L, 341L}) {
    EXPECT_EQ(numbers(ado::adOpenDynamic, countAt), expected) << "count asked at row " << countAt;
    EXPECT_EQ(numbers(ado::adOpenForwardOnly, countAt), expected) << "count asked at row " << countAt;
  }
}
