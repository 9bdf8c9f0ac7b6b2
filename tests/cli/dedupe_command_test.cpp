// quorvane-cli dedupe: the run from the command line on a database made by the tool itself,
// its summary line and exit status, and the arguments it refuses before touching the file.
#include <gtest/gtest.h>

#include "jet/format/text.h"
#include "jet/store/database.h"
#include "support/fixtures.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace {

std::string cli() {
  if (const char* env = std::getenv("QUORVANE_CLI")) return env;
  return std::string(QUORVANE_BINARY_DIR) + "/src/cli/quorvane-cli";
}

testsupport::CommandResult run(const std::string& args) {
  return testsupport::runCommand(testsupport::shellQuote(cli()) + " " + args + " 2>/dev/null");
}

std::string makeDatabase(const testsupport::TempDir& dir) {
  std::string file = (dir.path() / "people.accdb").string();
  std::string q = testsupport::shellQuote(file);
  EXPECT_EQ(run("create " + q).exitCode, 0);
  EXPECT_EQ(run("sql " + q + " \"CREATE TABLE People (ID COUNTER, Name TEXT(20), City TEXT(20))\"" +
                " \"INSERT INTO People (Name, City) VALUES ('Ann', 'Oslo')\"" +
                " \"INSERT INTO People (Name, City) VALUES ('Ann', 'Oslo')\"" +
                " \"INSERT INTO People (Name, City) VALUES ('Ann', NULL)\"" +
                " \"INSERT INTO People (Name, City) VALUES ('Ann', '')\"")
                .exitCode,
            0);
  return file;
}

TEST(DedupeCommand, WritesTheNewTableAndSummarises) {
  testsupport::TempDir dir;
  std::string q = testsupport::shellQuote(makeDatabase(dir));
  auto r = run("dedupe " + q + " --table People --key Name,City");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.output.find("rows read 4, duplicates removed 2, rows written 2, "), std::string::npos) << r.output;
  auto rows = run("sql " + q + " \"SELECT ID FROM People2 ORDER BY ID\"");
  EXPECT_NE(rows.output.find("[\"1\"],\n[\"3\"]"), std::string::npos) << rows.output;
  EXPECT_EQ(run("check " + q).exitCode, 0);

  auto named = run("dedupe " + q + " --table People --key Name --into OnlyNames");
  EXPECT_EQ(named.exitCode, 0);
  EXPECT_NE(named.output.find("rows written 1,"), std::string::npos) << named.output;
}

TEST(DedupeCommand, RefusesWhatCannotRunAndSaysSoWithExitOne) {
  testsupport::TempDir dir;
  std::string q = testsupport::shellQuote(makeDatabase(dir));
  EXPECT_EQ(run("dedupe " + q + " --table Nobody --key Name").exitCode, 1);
  EXPECT_EQ(run("dedupe " + q + " --table People --key Nothing").exitCode, 1);
  EXPECT_EQ(run("dedupe " + q + " --table People --key ''").exitCode, 1);
  EXPECT_EQ(run("dedupe " + testsupport::shellQuote((dir.path() / "none.mdb").string()) + " --table People --key Name").exitCode, 1);
  // The chosen table as the new name: refused, nothing written.
  EXPECT_EQ(run("dedupe " + q + " --table People --key Name --into people").exitCode, 1);
  auto rows = run("sql " + q + " \"SELECT ID FROM People\"");
  EXPECT_NE(rows.output.find("[\"4\"]"), std::string::npos) << rows.output;
  // A listed table of the new name is replaced.
  EXPECT_EQ(run("dedupe " + q + " --table People --key Name --into People2").exitCode, 0);
}

}  // namespace

namespace {

// The whole run on copies of the encrypted files Access made: the new table is written
// through the page codec, and mdb-reader, given the password, reads the file as we do.
TEST(DedupeCommand, RunsOnEncryptedFilesWithThePassword) {
  REQUIRE_FIXTURES();
  struct Case {
    const char* file;
    const char* table;
    const char* key;
    const char* duplicate;  // an INSERT that repeats an existing row's key
    bool protectedByPassword;  // the RC4-encoded Jet file opens with any password, as in Jet
  };
  for (const Case& c : {Case{"office-agile.accdb", "Table1", "Data", "INSERT INTO Table1 (Data) VALUES ('Two')", true},
                        Case{"office-rc4-cryptoapi.accdb", "Table1", "Data", "INSERT INTO Table1 (Data) VALUES ('Two')", true},
                        Case{"jet4-rc4-encoded.mdb", "test", "col1", "INSERT INTO test (col1) VALUES ('some data')", false}}) {
    SCOPED_TRACE(c.file);
    testsupport::TempDir dir;
    auto copy = dir.copyIn(*testsupport::fixturesDir() / "password" / c.file);
    std::string q = testsupport::shellQuote(copy.string());
    ASSERT_EQ(run("sql " + q + " --password password \"" + c.duplicate + "\"").exitCode, 0);
    auto r = run("dedupe " + q + " --password password --table " + c.table + " --key " + c.key);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("duplicates removed 1,"), std::string::npos) << r.output;
    if (c.protectedByPassword) {
      EXPECT_NE(run("dedupe " + q + " --password wrong --table " + c.table + " --key " + c.key).exitCode, 0);
    }
    EXPECT_EQ(run("check " + q + " --password password").exitCode, 0);
    std::string ours = run("dump --compat " + q + " --password password").output;
    ASSERT_NE(ours.find(std::string("\"") + c.table + "2\""), std::string::npos);
    if (auto reader = testsupport::mdbReaderDump(copy, "password")) {
      EXPECT_EQ(testsupport::compareDumps(ours, reader->output), "same");
    } else {
      std::cout << "[ note ] mdb-reader not installed: not compared\n";
    }
  }
}

}  // namespace

namespace {

// The whole run on every Access 97 table that has rows, each keyed by its first field, all on
// one copy of each file: every run writes its new table, the file checks clean, and both
// independent readers read each new table as we do (or, where they misread the source,
// exactly as they read the source: Access 97's dates before 1899 with a time of day).
TEST(DedupeCommand, RunsOnEveryAccessNinetySevenTableWithRows) {
  REQUIRE_FIXTURES();
  if (!testsupport::mdbReaderDump(testsupport::fixture("V2000/empty.mdb")) ||
      !testsupport::mdbtoolsDump(testsupport::fixture("V2000/empty.mdb")))
    GTEST_SKIP() << "mdbtools or mdb-reader is not installed (scripts/install-deps.sh installs them)";
  auto verdicts = [](const std::filesystem::path& file, const std::string& table) {
    std::string q = testsupport::shellQuote(file.string());
    std::string ours = run("dump --compat " + q + " --table " + testsupport::shellQuote(table)).output;
    auto reader = testsupport::mdbReaderDump(file, "", true, table);
    auto tools = testsupport::mdbtoolsDump(file, table);
    return std::make_pair(testsupport::compareDumps(ours, reader ? reader->output : "").value_or("none"),
                          testsupport::compareDumps(ours, tools ? tools->output : "").value_or("none"));
  };
  int runs = 0, agreed = 0;
  for (const char* name : {"V1997/test.mdb", "V1997/testIndexCodesV1997.mdb", "password/jet3-rc4-encoded.mdb"}) {
    SCOPED_TRACE(name);
    testsupport::TempDir dir;
    auto copy = dir.copyIn(testsupport::fixture(name));
    std::string q = testsupport::shellQuote(copy.string());
    std::vector<std::pair<std::string, std::string>> tables;  // name, first field
    {
      auto db = jet::Database::open(copy, {});
      for (const auto* e : db->catalog().userTables()) {
        auto def = db->tableDef(e->tdefPage());
        if (def->rowCount > 0) tables.emplace_back(jet::format::toUtf8(e->name), jet::format::toUtf8(def->columns.front().name));
      }
    }
    for (const auto& [table, field] : tables) {
      SCOPED_TRACE(table);
      auto source = verdicts(copy, table);
      std::string into = table + " deduplicated";
      auto r = run("dedupe " + q + " --table " + testsupport::shellQuote(table) + " --key " + testsupport::shellQuote(field) +
                   " --into " + testsupport::shellQuote(into));
      EXPECT_EQ(r.exitCode, 0) << r.output;
      EXPECT_NE(r.output.find("rows written "), std::string::npos) << r.output;
      auto copied = verdicts(copy, into);
      EXPECT_EQ(copied.first, source.first) << "mdb-reader";
      EXPECT_EQ(copied.second, source.second) << "mdbtools";
      ++runs;
      if (copied.first == "same" && copied.second == "same") ++agreed;
    }
    EXPECT_EQ(run("check " + q).exitCode, 0);
  }
  EXPECT_GE(runs, 30);
  EXPECT_GE(agreed, runs - 4) << "only the tables of dates before 1899 may be misread";
}

}  // namespace
