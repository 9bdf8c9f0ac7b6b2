// Password-protected and encrypted files. Every file of the password fixtures reads exactly
// as the independent reader read it, the protected ones only with their password. A
// duplicate-removal run on copies of the encrypted ones (Office RC4 CryptoAPI, Office agile
// AES, Jet4 RC4 encoding) leaves a file whose written pages are encrypted on disk, that the
// integrity check finds clean and that mdb-reader decrypts and reads as we do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "ado/connection.h"
#include "ado/error.h"
#include "cli/canon_dump.h"
#include "jet/error.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/table_reader.h"
#include "support/fixtures.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Not the fixtures' password, and a text no error message would contain by chance.
constexpr const char* kWrongPassword = "Sesame-7!x";

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::shared_ptr<jet::Database> openWith(const fs::path& file, const std::string& password) {
  jet::Database::Options o;
  o.password = jet::format::fromUtf8(password);
  return jet::Database::open(file, o);
}

std::string dump(const fs::path& file, const std::string& password, std::optional<std::u16string> table = std::nullopt) {
  auto db = openWith(file, password);
  canon::DumpOptions d;
  d.table = std::move(table);
  std::ostringstream out;
  auto r = canon::writeDump(*db, out, d);
  for (const auto& p : r.problems) ADD_FAILURE() << p;
  return out.str();
}

// The row lines of a one-table dump, without their separating commas.
std::vector<std::string> rowLines(const std::string& dumpText) {
  std::vector<std::string> rows;
  std::istringstream in(dumpText);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '[') continue;
    if (line.back() == ',') line.pop_back();
    rows.push_back(line);
  }
  return rows;
}

std::string connectionString(const fs::path& p, const std::string& password) {
  bool ace = p.extension() == ".accdb";
  return std::string(ace ? "Provider=Microsoft.ACE.OLEDB.12.0" : "PROVIDER=Microsoft.Jet.OLEDB.4.0") +
         ";Data Source=" + p.string() + ";JET OLEDB:Database Password=" + password;
}

std::string cli() {
  if (const char* env = std::getenv("QUORVANE_CLI")) return env;
  return std::string(QUORVANE_BINARY_DIR) + "/src/cli/quorvane-cli";
}

// What opening with a password gives: nothing refused, or the error's number and text.
struct Refusal {
  bool refused = false;
  int32_t number = 0;
  std::string text;
};
Refusal tryOpen(const fs::path& file, const std::string& password) {
  Refusal r;
  try {
    openWith(file, password);
  } catch (const jet::Error& e) {
    r.refused = true;
    r.number = e.number();
    r.text = e.what();
  }
  return r;
}

bool contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// The SIDs (as stored) of the permission rows (MSysACEs) of an object.
std::set<jet::Bytes> permissionSids(jet::Database& db, std::u16string_view table) {
  int32_t id = db.catalog().findTable(table)->id;
  jet::RowCursor c(db, 3);
  const jet::format::ColumnDef *objectId = nullptr, *sid = nullptr;
  for (const auto& col : c.def().columns) {
    if (col.name == u"ObjectId") objectId = &col;
    if (col.name == u"SID") sid = &col;
  }
  std::set<jet::Bytes> out;
  if (!objectId || !sid) return out;
  while (c.next()) {
    auto v = c.value(*objectId);
    if (std::get_if<int32_t>(&v) && std::get<int32_t>(v) == id) out.insert(std::get<jet::Bytes>(c.value(*sid)));
  }
  return out;
}

std::vector<uint8_t> utf16(const std::string& ascii) {
  std::vector<uint8_t> out;
  for (char c : ascii) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

}  // namespace

TEST(EncryptedFiles, PasswordFixturesReadExactlyAsExpectedAndOnlyWithTheirPassword) {
  REQUIRE_FIXTURES();
  int files = 0, protectedFiles = 0;
  for (const auto& name : testsupport::allFixtureDatabases()) {
    if (name.rfind("password/", 0) != 0) continue;
    SCOPED_TRACE(name);
    fs::path file = testsupport::fixture(name);
    std::string expected = readText(testsupport::fixture("expected/" + name + ".json"));
    EXPECT_EQ(dump(file, "password"), expected);
    ++files;
    bool isProtected = !testsupport::fixturePassword(name).empty();
    for (const std::string& other : {std::string(), std::string(kWrongPassword), std::string("passwor"),
                                     std::string("PASSWORD"), std::string("password ")}) {
      SCOPED_TRACE("password \"" + other + "\"");
      Refusal r = tryOpen(file, other);
      if (!isProtected) {
        // A file without a password opens whatever password the connection carries, as with Jet.
        EXPECT_FALSE(r.refused) << r.text;
        if (!r.refused) {
          EXPECT_EQ(dump(file, other), expected);
        }
        continue;
      }
      ASSERT_TRUE(r.refused);
      EXPECT_EQ(r.number, jet::errorNumber(jet::ErrorKind::WrongPassword)) << r.text;
      EXPECT_NE(r.text.find("Not a valid password"), std::string::npos) << r.text;
      // (The near misses of "password" are words of the message itself.)
      if (other == kWrongPassword) {
        EXPECT_EQ(r.text.find(other), std::string::npos) << "the error text shows the password";
      }
    }
    if (isProtected) ++protectedFiles;
  }
  EXPECT_EQ(files, 6);
  EXPECT_EQ(protectedFiles, 3);
}

TEST(EncryptedFiles, ASharedOpenChecksThePasswordOfEveryConnection) {
  REQUIRE_FIXTURES();
  for (const char* name : {"password/office-agile.accdb", "password/office-rc4-cryptoapi.accdb"}) {
    SCOPED_TRACE(name);
    std::string cs = connectionString(testsupport::fixture(name), "password");
    ado::Connection first;
    first.open(cs);
    // The file is open in this process now; a second connection shares it, but only with
    // the right password.
    ado::Connection wrong;
    try {
      wrong.open(connectionString(testsupport::fixture(name), kWrongPassword));
      ADD_FAILURE() << "a wrong password opened an open encrypted file";
    } catch (const ado::Error& e) {
      EXPECT_EQ(e.number(), jet::errorNumber(jet::ErrorKind::WrongPassword));
      EXPECT_EQ(e.description().find(kWrongPassword), std::string::npos);
    }
    ado::Connection none;
    EXPECT_THROW(none.open(connectionString(testsupport::fixture(name), "")), ado::Error);
    ado::Connection second;
    EXPECT_NO_THROW(second.open(cs));
  }
}

TEST(EncryptedFiles, ADuplicateRemovalRunWritesEncryptedPagesThatMdbReaderReads) {
  REQUIRE_FIXTURES();
  bool oracle = testsupport::mdbReaderDump(testsupport::fixture("V2000/empty.mdb")).has_value();
  if (!oracle) std::cerr << "note: mdb-reader is not installed; the independent read-back is skipped\n";
  struct Case {
    const char* name;
    const char* table;
  };
  for (const Case& c : {Case{"password/office-rc4-cryptoapi.accdb", "Table1"}, Case{"password/office-agile.accdb", "Table1"},
                        Case{"password/jet4-rc4-encoded.mdb", "test"}, Case{"password/jet3-rc4-encoded.mdb", "Table1"}}) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir tmp;
    fs::path file = tmp.copyIn(testsupport::fixture(c.name));
    const std::string password = "password";
    const std::u16string table = jet::format::fromUtf8(c.table);
    std::vector<uint8_t> before = readBytes(file);
    std::string sourceBefore = dump(file, password, table);
    std::string fields;
    std::vector<std::string> columnNames;
    std::set<std::u16string> tablesBefore;
    {
      auto db = openWith(file, password);
      for (const auto* e : db->catalog().userTables()) tablesBefore.insert(e->name);
      for (const auto& col : db->tableDef(db->catalog().findTable(table)->tdefPage())->columns) {
        fields += (fields.empty() ? "[" : ", [") + jet::format::toUtf8(col.name) + "]";
        columnNames.push_back(jet::format::toUtf8(col.name));
      }
    }
    std::vector<std::string> sourceRows = rowLines(sourceBefore);
    ASSERT_FALSE(sourceRows.empty());

    {
      ado::Connection conn;
      conn.setMode(ado::adModeReadWrite);
      conn.open(connectionString(file, password));
      conn.execute(std::string("SELECT * INTO [TEMP_TABLE_CREATED_BY_MORVANTH] From [") + c.table + "]");
      conn.execute("ALTER TABLE [TEMP_TABLE_CREATED_BY_MORVANTH] ADD COLUMN [TEMP_COLUMN_CREATED_BY_MORVANTH] LONG IDENTITY(1,1)");
      long deleted = conn.execute("delete from `TEMP_TABLE_CREATED_BY_MORVANTH` where `TEMP_COLUMN_CREATED_BY_MORVANTH`=2");
      EXPECT_EQ(deleted, sourceRows.size() >= 2 ? 1 : 0);
      conn.execute("SELECT " + fields + " INTO [Without_Second_Row] FROM [TEMP_TABLE_CREATED_BY_MORVANTH]");
      conn.execute("DROP TABLE [TEMP_TABLE_CREATED_BY_MORVANTH]");
    }

    // The file is consistent, still needs its password, and holds the source as it was and
    // Without_Second_Row = the source without its second row.
    auto check = testsupport::runCommand(testsupport::shellQuote(cli()) + " check " + testsupport::shellQuote(file.string()) +
                                         " --password " + password);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "OK\n");
    std::set<std::u16string> tables;
    {
      auto db = openWith(file, password);
      for (const auto* e : db->catalog().userTables()) tables.insert(e->name);
    }
    tablesBefore.insert(u"Without_Second_Row");
    EXPECT_EQ(tables, tablesBefore);
    EXPECT_EQ(dump(file, password, table), sourceBefore);
    std::vector<std::string> expectedRows = sourceRows;
    if (expectedRows.size() >= 2) expectedRows.erase(expectedRows.begin() + 1);
    EXPECT_EQ(rowLines(dump(file, password, u"Without_Second_Row")), expectedRows);
    {
      // The new table has the permissions Access gave the source table in the same file
      // (SIDs masked with the file's key: right only if the key is).
      auto db = openWith(file, password);
      auto given = permissionSids(*db, table);
      EXPECT_FALSE(given.empty());
      EXPECT_EQ(permissionSids(*db, u"Without_Second_Row"), given);
    }
    bool officeFile = testsupport::officeEncryptedFixture(c.name);
    if (officeFile) {
      EXPECT_TRUE(tryOpen(file, kWrongPassword).refused);
      EXPECT_TRUE(tryOpen(file, "").refused);
    }

    // mdb-reader decrypts every page and reads what we read.
    if (oracle) {
      auto reader = testsupport::mdbReaderDump(file, password, false);
      ASSERT_TRUE(reader);
      EXPECT_EQ(reader->exitCode, 0);
      EXPECT_EQ(testsupport::compareDumps(dump(file, password), reader->output), "same");
    }

    // Every page that was written (changed or appended) is encrypted on disk: none shows the
    // names it holds in the clear, and its stored bytes are not its content. The header page
    // (with the encryption header) is left as it was.
    std::vector<uint8_t> after = readBytes(file);
    auto db = openWith(file, password);
    uint32_t pageSize = db->pager().pageSize();
    ASSERT_EQ(after.size() % pageSize, 0u);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + pageSize, before.begin()));
    std::vector<std::vector<uint8_t>> markers;
    for (const std::string& text : {std::string("TEMP_TABLE_CREATED_BY_MORVANTH"), std::string("TEMP_COLUMN_CREATED_BY_MORVANTH"),
                                    std::string("Without_Second_Row")}) {
      markers.push_back(utf16(text));
      markers.emplace_back(text.begin(), text.end());
    }
    for (const auto& name : columnNames)
      if (name.size() >= 3) markers.push_back(utf16(name));
    int written = 0, holdingMarkers = 0;
    for (uint32_t n = 1; n < after.size() / pageSize; ++n) {
      std::vector<uint8_t> stored(after.begin() + static_cast<ptrdiff_t>(n) * pageSize,
                                  after.begin() + static_cast<ptrdiff_t>(n + 1) * pageSize);
      bool appended = static_cast<size_t>(n + 1) * pageSize > before.size();
      if (!appended && std::equal(stored.begin(), stored.end(), before.begin() + static_cast<ptrdiff_t>(n) * pageSize))
        continue;
      SCOPED_TRACE("page " + std::to_string(n));
      ++written;
      const auto& content = *db->pager().read(n);
      EXPECT_NE(stored, content);
      bool holds = false;
      for (const auto& m : markers) {
        EXPECT_FALSE(contains(stored, m)) << "a name is stored in the clear";
        holds = holds || contains(content, m);
      }
      if (holds) ++holdingMarkers;
    }
    EXPECT_GT(written, 3);
    // The catalog page holds the new table's name (and the new definition its column names):
    // the search above looked at pages that really carry them.
    EXPECT_GT(holdingMarkers, 0);
  }
}
