// quorvane-cli compact on copies of every writable real file: after free space was made
// (a table copied, then dropped), compaction leaves the file no larger than it was before
// the copy, the integrity check clean, and every reader (our dump with the system tables,
// mdb-reader, mdbtools) reading exactly what it read before the copy. And with a hole below
// a table that can move (a copy dropped under a later copy): the table's pages fill the
// hole, the file gets smaller and still reads the same.
#include <gtest/gtest.h>

#include <sstream>

#include "ado/connection.h"
#include "cli/canon_dump.h"
#include "jet/check/integrity.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "support/fixtures.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Writable {
  std::string name;
  std::string password;
};

std::vector<Writable> writableFixtures() {
  std::vector<Writable> out;
  for (const auto& name : testsupport::allFixtureDatabases()) {
    out.push_back({name, testsupport::fixturePassword(name)});
  }
  return out;
}

std::shared_ptr<jet::Database> open(const fs::path& file, const std::string& password) {
  return jet::Database::open(file, {jet::format::fromUtf8(password), false});
}

// What every reader sees: our dump of every table, the system tables included, and the
// independent readers' dumps (or their failure) of the user tables.
std::string everything(const fs::path& file, const std::string& password) {
  std::ostringstream out;
  {
    auto db = open(file, password);
    canon::DumpOptions d;
    d.system = true;
    canon::writeDump(*db, out, d);
  }
  if (auto r = testsupport::mdbReaderDump(file, password, false))
    out << "\nmdb-reader " << r->exitCode << "\n" << r->output;
  if (password.empty())
    if (auto t = testsupport::mdbtoolsDump(file)) out << "\nmdbtools " << t->exitCode << "\n" << t->output;
  return out.str();
}

std::vector<std::string> findings(const fs::path& file, const std::string& password) {
  auto db = open(file, password);
  std::vector<std::string> out;
  for (const auto& f : jet::check::checkDatabase(*db)) out.push_back(f.text);
  return out;
}

// Runs statements on one connection, each in order.
void run(const fs::path& file, const std::string& password, const std::vector<std::string>& statements) {
  std::string s = file.string();
  bool ace = file.extension() == ".accdb";
  ado::Connection c;
  c.setMode(ado::adModeReadWrite);
  c.open(std::string(ace ? "Provider=Microsoft.ACE.OLEDB.12.0" : "Provider=Microsoft.Jet.OLEDB.4.0") +
         ";Data Source=" + s + ";JET OLEDB:Database Password=" + password);
  for (const auto& statement : statements) c.execute(statement);
}

// A statement that makes a new table `name` holding rows: a copy of the first user table
// without complex columns, or, in a file that has none, a table filled by inserts.
std::vector<std::string> makeTable(const fs::path& file, const std::string& password, const std::string& name) {
  auto db = open(file, password);
  for (const auto* e : db->catalog().userTables()) {
    bool plain = true;
    for (const auto& col : db->tableDef(e->tdefPage())->columns)
      plain = plain && col.type() != jet::ColumnType::Complex && !col.calculated();
    if (plain) return {"SELECT * INTO [" + name + "] FROM [" + jet::format::toUtf8(e->name) + "]"};
  }
  std::vector<std::string> out{"CREATE TABLE [" + name + "] ([A] LONG, [B] TEXT(200))"};
  for (int i = 0; i < 60; ++i)
    out.push_back("INSERT INTO [" + name + "] ([A], [B]) VALUES (" + std::to_string(i) + ", '" + std::string(150, 'x') +
                  std::to_string(i) + "')");
  return out;
}

testsupport::CommandResult compact(const fs::path& file, const std::string& password) {
  std::string cmd = testsupport::shellQuote(testsupport::quorvaneCli()) + " compact " +
                    testsupport::shellQuote(file.string());
  if (!password.empty()) cmd += " --password " + testsupport::shellQuote(password);
  return testsupport::runCommand(cmd);
}

}  // namespace

TEST(Compact, AfterACopyIsDroppedEveryFileIsNoLargerAndReadsAsBefore) {
  REQUIRE_FIXTURES();
  for (const auto& fx : writableFixtures()) {
    SCOPED_TRACE(fx.name);
    testsupport::TempDir tmp;
    auto file = tmp.copyIn(testsupport::fixture(fx.name), fs::path(fx.name).filename().string());
    const auto size = fs::file_size(file);
    const std::string before = everything(file, fx.password);
    const auto baseline = findings(file, fx.password);
    run(file, fx.password, makeTable(file, fx.password, "Compact copy"));
    run(file, fx.password, {"DROP TABLE [Compact copy]"});
    auto r = compact(file, fx.password);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("size before"), std::string::npos) << r.output;
    EXPECT_LE(fs::file_size(file), size);
    EXPECT_EQ(findings(file, fx.password), baseline);
    EXPECT_EQ(everything(file, fx.password), before);
  }
}

TEST(Compact, ATableAboveAHoleMovesDownAndTheFileShrinks) {
  REQUIRE_FIXTURES();
  for (std::string name : {"V2000/test.mdb", "V2010/test.accdb", "password/jet4-rc4-encoded.mdb",
                           "password/office-rc4-cryptoapi.accdb", "V2016/longtext.accdb"}) {
    SCOPED_TRACE(name);
    std::string password = testsupport::fixturePassword(name);
    testsupport::TempDir tmp;
    auto file = tmp.copyIn(testsupport::fixture(name), fs::path(name).filename().string());
    // One process writes both copies; another drops the first, so that nothing moves then.
    auto first = makeTable(file, password, "Lower copy");
    auto second = makeTable(file, password, "Upper copy");
    first.insert(first.end(), second.begin(), second.end());
    run(file, password, first);
    run(file, password, {"DROP TABLE [Lower copy]"});
    const auto size = fs::file_size(file);
    const std::string before = everything(file, password);
    auto r = compact(file, password);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("(0 pages moved)"), std::string::npos) << r.output;
    EXPECT_LT(fs::file_size(file), size);
    EXPECT_EQ(findings(file, password), std::vector<std::string>{});
    EXPECT_EQ(everything(file, password), before);
    // Compacting again finds nothing left to do.
    auto again = compact(file, password);
    EXPECT_NE(again.output.find("(0 pages moved)"), std::string::npos) << again.output;
  }
}
