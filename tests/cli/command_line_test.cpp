// quorvane-cli's command line as users type it: --option=value and "--" before a file whose
// name starts with a dash, each command's own help, the version, and usage errors that name
// what is wrong, exit with 64 and leave the database as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "quorvane/version.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuote;

std::string cli() { return testsupport::quorvaneCli(); }

// Runs quorvane-cli in `dir` with standard error in the output.
testsupport::CommandResult run(const fs::path& dir, const std::string& args) {
  return testsupport::runCommand("(cd " + shellQuote(dir.string()) + " && " + shellQuote(cli()) + " " + args + " 2>&1)");
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A People table with two rows that repeat another's Name and City, in `name` in `dir`.
void makePeople(const fs::path& dir, const std::string& name) {
  ASSERT_EQ(run(dir, "create -- " + shellQuote(name)).exitCode, 0);
  std::string inserts;
  for (const char* row : {"'Ann', 'Oslo'", "'Ann', 'Oslo'", "'Bob', NULL", "'Bob', ''"})
    inserts += std::string(" \"INSERT INTO People (Name, City) VALUES (") + row + ")\"";
  ASSERT_EQ(run(dir, "sql -- " + shellQuote(name) + " \"CREATE TABLE People (ID COUNTER, Name TEXT(20), City TEXT(20))\"" +
                         inserts)
                .exitCode,
            0);
}

TEST(CommandLine, UsageErrorsNameTheWrongArgumentExitWith64AndTouchNothing) {
  testsupport::TempDir dir;
  makePeople(dir.path(), "people.accdb");
  const std::string before = bytesOf(dir.path() / "people.accdb");
  struct Case {
    std::string args;
    std::string named;  // what the message must name
  };
  for (const Case& c : {Case{"dedupe people.accdb --table People --key Name --bogus", "--bogus"},
                        Case{"dedupe people.accdb --table People --key Name --compat", "--compat"},
                        Case{"frobnicate people.accdb", "frobnicate"},
                        Case{"", "no command"},
                        Case{"dedupe people.accdb --key Name", "--table"},
                        Case{"dedupe --table People --key Name", "FILE"},
                        Case{"dedupe people.accdb --table People --key", "--key"},
                        Case{"check people.accdb people.accdb", "people.accdb"},
                        Case{"create new.accdb --password secret", "--password"},
                        Case{"create -new.accdb", "-new.accdb"}}) {
    SCOPED_TRACE(c.args);
    auto r = run(dir.path(), c.args);
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.output.find(c.named), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--help"), std::string::npos) << r.output;
  }
  EXPECT_EQ(bytesOf(dir.path() / "people.accdb"), before);
  EXPECT_FALSE(fs::exists(dir.path() / "new.accdb"));
  EXPECT_FALSE(fs::exists(dir.path() / "-new.accdb"));
  // What the command line cannot know keeps its status: no such table is a failure (1).
  EXPECT_EQ(run(dir.path(), "dedupe people.accdb --table Nobody --key Name").exitCode, 1);
}

TEST(CommandLine, OptionsTakeTheirValueEitherWayAndDashDashEndsTheOptions) {
  testsupport::TempDir dir;
  makePeople(dir.path(), "-people.accdb");
  ASSERT_TRUE(fs::exists(dir.path() / "-people.accdb"));
  auto r = run(dir.path(), "dedupe --table=People --key=Name,City --into=Unique -- -people.accdb");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("rows read 4, duplicates removed 2, rows written 2,"), std::string::npos) << r.output;
  auto rows = run(dir.path(), "sql -- -people.accdb \"SELECT ID FROM [Unique] ORDER BY ID\"");
  EXPECT_NE(rows.output.find("[\"1\"],\n[\"3\"]\n]"), std::string::npos) << rows.output;
}

TEST(CommandLine, EveryCommandHasItsOwnHelpAndTheProgramItsVersion) {
  testsupport::TempDir dir;
  auto version = run(dir.path(), "--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, std::string("quorvane-cli ") + quorvane::kVersion + "\n");
  for (const std::string command : {"tables", "dump", "sql", "check", "create", "dedupe"}) {
    SCOPED_TRACE(command);
    auto help = run(dir.path(), command + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("Usage: quorvane-cli " + command + " ", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("\n  64  "), std::string::npos) << "the exit statuses are listed";
    EXPECT_EQ(run(dir.path(), command + " -h").output, help.output);
  }
  // A command's help shows its own options only.
  auto dedupe = run(dir.path(), "dedupe --help").output;
  auto dump = run(dir.path(), "dump --help").output;
  EXPECT_NE(dedupe.find("--key F1,F2,..."), std::string::npos);
  EXPECT_EQ(dedupe.find("--compat"), std::string::npos);
  EXPECT_NE(dump.find("--compat"), std::string::npos);
  EXPECT_EQ(dump.find("--key"), std::string::npos);
}

}  // namespace
