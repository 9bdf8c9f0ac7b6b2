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

std::string dumpTables(const std::filesystem::path& file, const std::set<std::u16string>& only) {
  auto db = jet::Database::open(file, {});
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

std::set<std::u16string> userTables(const std::filesystem::path& file) {
  auto db = jet::Database::open(file, {});
  std::set<std::u16string> out;
  for (const auto* e : db->catalog().userTables()) out.insert(e->name);
  return out;
}

// The statements of a run on Table1: copy, number, delete one, copy back, drop the scratch.
const char* kRun[] = {"SELECT * INTO [TEMP_TABLE_CREATED_BY_MORVANTH] From [Table1]",
                      "ALTER TABLE [TEMP_TABLE_CREATED_BY_MORVANTH] ADD COLUMN [TEMP_COLUMN_CREATED_BY_MORVANTH] LONG IDENTITY(1,1)",
                      "delete from `TEMP_TABLE_CREATED_BY_MORVANTH` where `TEMP_COLUMN_CREATED_BY_MORVANTH`=2",
                      "SELECT [A], [B] INTO [Table1 without duplicates] FROM [TEMP_TABLE_CREATED_BY_MORVANTH]",
                      "DROP TABLE [TEMP_TABLE_CREATED_BY_MORVANTH]",
                      "SELECT * FROM [Table1 without duplicates]"};

int runWithFault(const std::filesystem::path& file, uint64_t at, const char* action) {
  std::string cmd = "QUORVANE_FAULT_AT=" + std::to_string(at) + " QUORVANE_FAULT_ACTION=" + action + " " +
                    testsupport::shellQuote(cli()) + " sql " + testsupport::shellQuote(file.string());
  for (const char* s : kRun) cmd += " " + testsupport::shellQuote(s);
  cmd += " >/dev/null";
  return testsupport::runCommand(cmd).exitCode;
}

void survivesEveryMoment(const std::string& fixture, const char* action) {
  testsupport::TempDir tmp;
  auto original = testsupport::fixture(fixture);
  auto before = userTables(original);
  std::string beforeDump = dumpTables(original, before);
  int moments = 0;
  int cleanRuns = 0;  // a failure some steps survive (the last folder sync) lets a run end well
  for (uint64_t at = 1; at < 5000 && cleanRuns < 5; ++at) {
    auto file = tmp.copyIn(original, "run" + std::filesystem::path(fixture).extension().string());
    int rc = runWithFault(file, at, action);
    SCOPED_TRACE(fixture + " " + action + " at step " + std::to_string(at));
    // Opening recovers from the journal; the result must be consistent and keep the past.
    auto db = jet::Database::open(file, {});
    std::vector<std::string> problems;
    for (const auto& f : jet::check::checkDatabase(*db)) problems.push_back(f.text);
    EXPECT_EQ(problems, std::vector<std::string>{});
    db.reset();
    EXPECT_EQ(dumpTables(file, before), beforeDump);
    auto after = userTables(file);
    for (const auto& t : after)
      EXPECT_TRUE(before.count(t) || t == u"TEMP_TABLE_CREATED_BY_MORVANTH" || t == u"Table1 without duplicates")
          << jet::format::toUtf8(t);
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + "-journal");
    std::filesystem::remove(file.parent_path() / (file.stem().string() + (file.extension() == ".mdb" ? ".ldb" : ".laccdb")));
    if (rc == 0) {
      // Past the run's last step (or a step whose failure the engine may ignore): the run
      // is complete.
      EXPECT_TRUE(after.count(u"Table1 without duplicates"));
      EXPECT_FALSE(after.count(u"TEMP_TABLE_CREATED_BY_MORVANTH"));
      ++cleanRuns;
      continue;
    }
    cleanRuns = 0;
    EXPECT_TRUE(rc == 1 || rc == jet::io::fault::kExitStatus) << "exit status " << rc;
    ++moments;
  }
  EXPECT_GE(moments, 50) << "the run should take at least 50 steps to the disk; it took " << moments;
}

}  // namespace

TEST(FaultInjection, KilledAtEveryStepOfARunTheFileStaysWhole) {
  REQUIRE_FIXTURES();
  survivesEveryMoment("V2000/test.mdb", "exit");
  survivesEveryMoment("V2010/test.accdb", "tear");
}

TEST(FaultInjection, FullDiskAtEveryStepIsAnErrorAndTheFileStaysWhole) {
  REQUIRE_FIXTURES();
  survivesEveryMoment("V2007/test.accdb", "enospc");
}
