// A writing process killed (or its writes failing) at every moment of a duplicate-removal
// run's statements: after reopening, the file was restored to a consistent state, the
// integrity check finds nothing, and every table that existed before reads identically.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "cli/canon_dump.h"
#include "jet/check/integrity.h"
#include "jet/format/text.h"
#include "jet/io/fault.h"
#include "jet/store/database.h"
#include "support/fixtures.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace {

std::string cli() {
  if (const char* env = std::getenv("QUORVANE_CLI")) return env;
  return std::string(QUORVANE_BINARY_DIR) + "/src/cli/quorvane-cli";
}

// A file to run on: its password ("" for none) and the table the run copies, with its fields.
struct Target {
  std::string fixture;
  std::string password;
  std::string table = "Table1";
  std::string fields = "[A], [B]";
  // Whether the fault falls in `quorvane-cli dedupe` (on the first field) rather than in the
  // run's statements given one by one to `quorvane-cli sql`.
  bool dedupe = false;
};

std::shared_ptr<jet::Database> openTarget(const std::filesystem::path& file, const Target& t) {
  return jet::Database::open(file, {jet::format::fromUtf8(t.password), false});
}

std::string dumpTables(const std::filesystem::path& file, const Target& t, const std::set<std::u16string>& only) {
  auto db = openTarget(file, t);
  std::string out;
  for (const auto& name : only) {
    canon::DumpOptions d;
    d.table = name;
    std::ostringstream s;
    canon::writeDump(*db, s, d);
    out += s.str();
  }
  return out;
}

std::set<std::u16string> userTables(const std::filesystem::path& file, const Target& t) {
  auto db = openTarget(file, t);
  std::set<std::u16string> out;
  for (const auto* e : db->catalog().userTables()) out.insert(e->name);
  return out;
}

// The statements of a run on a table: copy, number, delete one, copy back, drop the scratch.
std::vector<std::string> runOn(const Target& t) {
  return {"SELECT * INTO [TEMP_TABLE_CREATED_BY_MORVANTH] From [" + t.table + "]",
          "ALTER TABLE [TEMP_TABLE_CREATED_BY_MORVANTH] ADD COLUMN [TEMP_COLUMN_CREATED_BY_MORVANTH] LONG IDENTITY(1,1)",
          "delete from `TEMP_TABLE_CREATED_BY_MORVANTH` where `TEMP_COLUMN_CREATED_BY_MORVANTH`=2",
          "SELECT " + t.fields + " INTO [" + t.table + " without duplicates] FROM [TEMP_TABLE_CREATED_BY_MORVANTH]",
          "DROP TABLE [TEMP_TABLE_CREATED_BY_MORVANTH]",
          "SELECT * FROM [" + t.table + " without duplicates]"};
}

int runWithFault(const std::filesystem::path& file, const Target& t, uint64_t at, const char* action) {
  std::string cmd = "QUORVANE_FAULT_AT=" + std::to_string(at) + " QUORVANE_FAULT_ACTION=" + action + " " +
                    testsupport::shellQuote(cli()) + (t.dedupe ? " dedupe " : " sql ") + testsupport::shellQuote(file.string());
  if (!t.password.empty()) cmd += " --password " + testsupport::shellQuote(t.password);
  if (t.dedupe) {
    std::string key = t.fields.substr(1, t.fields.find(']') - 1);
    cmd += " --table " + testsupport::shellQuote(t.table) + " --key " + testsupport::shellQuote(key) + " --into " +
           testsupport::shellQuote(t.table + " without duplicates");
  } else {
    for (const auto& s : runOn(t)) cmd += " " + testsupport::shellQuote(s);
  }
  cmd += " >/dev/null";
  return testsupport::runCommand(cmd).exitCode;
}

// Every step (or every stride-th, where opening is slow) of the run is the moment of a fault.
void survivesEveryMoment(const Target& t, const char* action, uint64_t stride = 1, uint64_t leastSteps = 40) {
  const std::string& fixture = t.fixture;
  const std::u16string result = jet::format::fromUtf8(t.table + " without duplicates");
  testsupport::TempDir tmp;
  auto original = testsupport::fixture(fixture);
  auto before = userTables(original, t);
  std::string beforeDump = dumpTables(original, t, before);
  int moments = 0;
  int cleanRuns = 0;  // a failure some steps survive (the last folder sync) lets a run end well
  for (uint64_t at = 1; at < 5000 && cleanRuns < 5; at += stride) {
    auto file = tmp.copyIn(original, "run" + std::filesystem::path(fixture).extension().string());
    int rc = runWithFault(file, t, at, action);
    SCOPED_TRACE(fixture + " " + action + " at step " + std::to_string(at));
    // Opening recovers from the journal; the result must be consistent and keep the past.
    auto db = openTarget(file, t);
    std::vector<std::string> problems;
    for (const auto& f : jet::check::checkDatabase(*db)) problems.push_back(f.text);
    EXPECT_EQ(problems, std::vector<std::string>{});
    db.reset();
    EXPECT_EQ(dumpTables(file, t, before), beforeDump);
    auto after = userTables(file, t);
    for (const auto& name : after)
      EXPECT_TRUE(before.count(name) || name == u"TEMP_TABLE_CREATED_BY_MORVANTH" || name == result)
          << jet::format::toUtf8(name);
    // A whole run makes its scratch table and its new table durable together, when it drops
    // the scratch table: cut short, it leaves the file as it was.
    if (t.dedupe) {
      EXPECT_TRUE(after == before || (!after.count(u"TEMP_TABLE_CREATED_BY_MORVANTH") && after.count(result)));
    }
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + "-journal");
    std::filesystem::remove(file.parent_path() / (file.stem().string() + (file.extension() == ".mdb" ? ".ldb" : ".laccdb")));
    if (rc == 0) {
      // Past the run's last step (or a step whose failure the engine may ignore): the run
      // is complete.
      EXPECT_TRUE(after.count(result));
      EXPECT_FALSE(after.count(u"TEMP_TABLE_CREATED_BY_MORVANTH"));
      ++cleanRuns;
      continue;
    }
    cleanRuns = 0;
    EXPECT_TRUE(rc == 1 || rc == jet::io::fault::kExitStatus) << "exit status " << rc;
    ++moments;
  }
  // Each statement's checkpoint takes several steps (journal, its sync and commit, page
  // writes, syncs, removal); far fewer would mean the faults missed the run.
  EXPECT_GE(static_cast<uint64_t>(moments) * stride, leastSteps)
      << "the run should take at least " << leastSteps << " steps to the disk";
}

}  // namespace

TEST(FaultInjection, KilledAtEveryStepOfARunTheFileStaysWhole) {
  REQUIRE_FIXTURES();
  survivesEveryMoment({"V2000/test.mdb", ""}, "exit");
  survivesEveryMoment({"V2010/test.accdb", ""}, "tear");
  survivesEveryMoment({"V1997/test.mdb", ""}, "exit");  // Access 97: 2 KB pages, the same journal
}

// The journal keeps pages as they are on disk, encrypted: playing it back restores bytes,
// and the file reopens with its password.
TEST(FaultInjection, KilledAtEveryStepOfARunAnEncryptedFileStaysWhole) {
  REQUIRE_FIXTURES();
  survivesEveryMoment({"password/office-rc4-cryptoapi.accdb", "password", "Table1", "[ID], [Data]"}, "exit");
  survivesEveryMoment({"password/jet4-rc4-encoded.mdb", "", "test", "[col1], [col2], [col3], [col4], [col5], [col6], [col7]"},
                      "tear");
  // An encoded Access 97 file: every other step is enough to cross each kind of write.
  survivesEveryMoment({"password/jet3-rc4-encoded.mdb", "", "Table1", "[A], [B]"}, "tear", 2);
  // Every open of an agile file spins its password key 100,000 times: a sample of the steps.
  survivesEveryMoment({"password/office-agile.accdb", "password", "Table1", "[ID], [Data]"}, "tear", 3);
}

TEST(FaultInjection, DedupeKilledAtEveryStepLeavesTheFileBeforeOrAfter) {
  REQUIRE_FIXTURES();
  Target mdb{"V2000/test.mdb", ""};
  mdb.dedupe = true;
  survivesEveryMoment(mdb, "exit", 1, 10);
  Target accdb{"V2010/test.accdb", ""};
  accdb.dedupe = true;
  survivesEveryMoment(accdb, "tear", 1, 10);
}

TEST(FaultInjection, FullDiskAtEveryStepIsAnErrorAndTheFileStaysWhole) {
  REQUIRE_FIXTURES();
  survivesEveryMoment({"V2007/test.accdb", ""}, "enospc");
}

namespace {

std::string everyTable(const std::filesystem::path& file, const Target& t) {
  auto db = openTarget(file, t);
  canon::DumpOptions d;
  d.system = true;
  std::ostringstream s;
  canon::writeDump(*db, s, d);
  return s.str();
}

std::string sqlCommand(const std::filesystem::path& file, const Target& t, const std::vector<std::string>& statements) {
  std::string cmd = testsupport::shellQuote(cli()) + " sql " + testsupport::shellQuote(file.string());
  if (!t.password.empty()) cmd += " --password " + testsupport::shellQuote(t.password);
  for (const auto& s : statements) cmd += " " + testsupport::shellQuote(s);
  return cmd + " >/dev/null";
}

// quorvane-cli compact killed (or failing) at every step it takes to the disk, on a file
// with a hole below a table that moves: the file is always the one before (its size too) or
// the one after, reads the same either way, and checks clean.
void compactSurvivesEveryMoment(const Target& t, const char* action) {
  testsupport::TempDir tmp;
  auto ext = std::filesystem::path(t.fixture).extension().string();
  auto prepared = tmp.copyIn(testsupport::fixture(t.fixture), "prepared" + ext);
  const std::string copy = "SELECT * INTO [Lower] FROM [" + t.table + "]";
  ASSERT_EQ(testsupport::runCommand(sqlCommand(prepared, t, {copy, "SELECT * INTO [Upper] FROM [" + t.table + "]"})).exitCode, 0);
  ASSERT_EQ(testsupport::runCommand(sqlCommand(prepared, t, {"DROP TABLE [Lower]"})).exitCode, 0);
  const std::string before = everyTable(prepared, t);
  const auto sizeBefore = std::filesystem::file_size(prepared);
  std::string compact = " compact ";
  auto commandFor = [&](const std::filesystem::path& file) {
    std::string cmd = testsupport::shellQuote(cli()) + compact + testsupport::shellQuote(file.string());
    if (!t.password.empty()) cmd += " --password " + testsupport::shellQuote(t.password);
    return cmd + " >/dev/null";
  };
  auto whole = tmp.copyIn(prepared, "whole" + ext);
  ASSERT_EQ(testsupport::runCommand(commandFor(whole)).exitCode, 0);
  const auto sizeAfter = std::filesystem::file_size(whole);
  ASSERT_LT(sizeAfter, sizeBefore) << "the prepared file has something to compact";

  int moments = 0, cleanRuns = 0;
  for (uint64_t at = 1; at < 5000 && cleanRuns < 5; ++at) {
    auto file = tmp.copyIn(prepared, "run" + ext);
    int rc = testsupport::runCommand("QUORVANE_FAULT_AT=" + std::to_string(at) + " QUORVANE_FAULT_ACTION=" + action +
                                     " " + commandFor(file))
                 .exitCode;
    SCOPED_TRACE(t.fixture + " compact " + action + " at step " + std::to_string(at));
    {
      auto db = openTarget(file, t);  // recovers from the journal
      std::vector<std::string> problems;
      for (const auto& f : jet::check::checkDatabase(*db)) problems.push_back(f.text);
      EXPECT_EQ(problems, std::vector<std::string>{});
    }
    auto size = std::filesystem::file_size(file);
    EXPECT_TRUE(size == sizeBefore || size == sizeAfter) << size;
    EXPECT_EQ(everyTable(file, t), before);
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + "-journal");
    std::filesystem::remove(file.parent_path() / (file.stem().string() + (ext == ".mdb" ? ".ldb" : ".laccdb")));
    if (rc == 0) {
      ++cleanRuns;
      continue;
    }
    cleanRuns = 0;
    EXPECT_TRUE(rc == 1 || rc == jet::io::fault::kExitStatus) << "exit status " << rc;
    ++moments;
  }
  EXPECT_GE(moments, 5) << "compaction should take several steps to the disk";
}

}  // namespace

TEST(FaultInjection, CompactKilledAtEveryStepLeavesTheFileBeforeOrAfter) {
  REQUIRE_FIXTURES();
  compactSurvivesEveryMoment({"V2000/test.mdb", ""}, "exit");
  compactSurvivesEveryMoment({"V2010/test.accdb", ""}, "tear");
  compactSurvivesEveryMoment({"password/office-rc4-cryptoapi.accdb", "password"}, "exit");
  compactSurvivesEveryMoment({"V2007/test.accdb", ""}, "enospc");
}
