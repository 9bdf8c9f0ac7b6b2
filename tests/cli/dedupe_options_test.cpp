// quorvane-cli dedupe's options (--dry-run, --report, --removed-into, --match, --keep, --json)
// on databases the tool writes and on copies of real fixtures. The groups a run must find
// are worked out here from the rows themselves; every file written is checked clean, and
// the rows of the new and the removed tables are compared, as mdb-reader reads them, with
// the chosen table's.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "support/fixtures.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuote;

std::string cli() { return testsupport::quorvaneCli(); }

testsupport::CommandResult run(const fs::path& db, const std::string& args) {
  return testsupport::runCommand(shellQuote(cli()) + " " + args + " -- " + shellQuote(db.string()));
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Names and cities with exact repeats, repeats that differ only in letter case, Null and
// empty cities; the same rows go into People (numbered by an AutoNumber ID) and Plain (no
// Long Integer field: the run numbers it in stored order, which is insertion order here).
const std::vector<std::pair<std::string, std::string>> kRows = {
    {"'Ann'", "'Oslo'"}, {"'Bob'", "'Rome'"}, {"'ann'", "'Oslo'"}, {"'Ann'", "'Oslo'"}, {"'Bob'", "NULL"},
    {"'Bob'", "''"},     {"'ANN'", "'OSLO'"}, {"'Cy'", "'Lima'"},  {"'Bob'", "'ROME'"}, {"'Ann'", "'Oslo'"},
    {"'cy'", "'lima'"},  {"'Dee'", "NULL"},   {"'Bob'", "'Rome'"}};

fs::path makeDatabase(const testsupport::TempDir& dir, const std::string& name) {
  fs::path file = dir.path() / name;
  EXPECT_EQ(testsupport::runCommand(shellQuote(cli()) + " create " + shellQuote(file.string())).exitCode, 0);
  std::string statements = "\"CREATE TABLE People (ID COUNTER, Name TEXT(20), City TEXT(20))\" "
                           "\"CREATE TABLE Plain (Name TEXT(20), City TEXT(20))\"";
  for (const auto& [n, c] : kRows) {
    for (const char* table : {"People", "Plain"})
      statements += std::string(" \"INSERT INTO ") + table + " (Name, City) VALUES (" + n + ", " + c + ")\"";
  }
  EXPECT_EQ(testsupport::runCommand(shellQuote(cli()) + " sql " + shellQuote(file.string()) + " " + statements).exitCode, 0);
  return file;
}

// The value a literal of kRows stands for, as the run's key sees it (Null is the empty text).
std::string valueOf(const std::string& literal) { return literal == "NULL" ? "" : literal.substr(1, literal.size() - 2); }

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The report lines (without header) a run over kRows must write: groups by survivor id,
// "Name,City,kept,removed ids".
std::vector<std::string> expectedReport(bool access, bool keepLast) {
  std::map<std::pair<std::string, std::string>, std::vector<int>> groups;
  std::vector<std::pair<std::string, std::string>> keys;
  for (size_t i = 0; i < kRows.size(); ++i) {
    std::pair<std::string, std::string> key{valueOf(kRows[i].first), valueOf(kRows[i].second)};
    if (access) key = {lower(key.first), lower(key.second)};
    groups[key].push_back(static_cast<int>(i + 1));
  }
  std::map<int, std::string> byKept;
  for (auto& [key, ids] : groups) {
    if (ids.size() < 2) continue;
    int kept = keepLast ? ids.back() : ids.front();
    const auto& row = kRows[static_cast<size_t>(kept - 1)];
    std::string line = valueOf(row.first) + "," + valueOf(row.second) + "," + std::to_string(kept) + ",";
    bool first = true;
    for (int id : ids) {
      if (id == kept) continue;
      line += (first ? "" : " ") + std::to_string(id);
      first = false;
    }
    byKept[kept] = line;
  }
  std::vector<std::string> out;
  for (const auto& [kept, line] : byKept) out.push_back(line);
  return out;
}

// A closing JSON line's number for `name`.
long jsonNumber(const std::string& json, const std::string& name) {
  auto at = json.find("\"" + name + "\":");
  if (at == std::string::npos) return -1;
  return std::stol(json.substr(at + name.size() + 3));
}

// The row lines of each table in a canonical dump.
std::map<std::string, std::multiset<std::string>> rowsByTable(const std::string& dump) {
  std::map<std::string, std::multiset<std::string>> out;
  std::string table;
  for (auto line : lines(dump)) {
    if (line.starts_with("{\"name\":\"") && line.ends_with("\"columns\":[")) {
      table = line.substr(9, line.find('"', 9) - 9);
    } else if (line.starts_with("[") && !table.empty()) {
      if (line.ends_with(",")) line.pop_back();
      out[table].insert(line);
    }
  }
  return out;
}

bool sideFilesLeft(const fs::path& db) {
  for (const char* suffix : {"-journal", ".ldb", ".laccdb"}) {
    fs::path p = db;
    if (suffix[0] == '-') p += suffix;
    else p.replace_extension(suffix);
    if (fs::exists(p)) return true;
  }
  return false;
}

TEST(DedupeOptions, DryRunWritesNothingAndForeseesTheRunsGroups) {
  for (const std::string table : {"People", "Plain"}) {
    for (bool access : {false, true}) {
      for (bool last : {false, true}) {
        const std::string options = "--table " + table + " --key Name,City --match " + (access ? "access" : "exact") +
                                    " --keep " + (last ? "last" : "first");
        SCOPED_TRACE(options);
        testsupport::TempDir dir;
        const fs::path db = makeDatabase(dir, "people.accdb");
        const std::string before = bytesOf(db);
        const fs::path dryReport = dir.path() / "dry.csv", runReport = dir.path() / "run.csv";
        auto dry = run(db, "dedupe " + options + " --dry-run --json --report " + shellQuote(dryReport.string()));
        EXPECT_EQ(dry.exitCode, 0);
        EXPECT_EQ(bytesOf(db), before) << "a dry run leaves the file as it was";
        EXPECT_FALSE(sideFilesLeft(db));
        auto expected = expectedReport(access, last);
        auto reported = lines(bytesOf(dryReport));
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.front(), "Name,City,kept,removed");
        EXPECT_EQ(std::vector<std::string>(reported.begin() + 1, reported.end()), expected);

        auto real = run(db, "dedupe " + options + " --json --report " + shellQuote(runReport.string()));
        EXPECT_EQ(real.exitCode, 0) << real.output;
        EXPECT_EQ(bytesOf(runReport), bytesOf(dryReport)) << "the run removes what its dry run foresaw";
        EXPECT_EQ(jsonNumber(real.output, "duplicates_removed"), jsonNumber(dry.output, "duplicates_removed"));
        EXPECT_EQ(jsonNumber(real.output, "rows_written"), jsonNumber(dry.output, "rows_kept"));
        EXPECT_EQ(jsonNumber(dry.output, "rows_read"), static_cast<long>(kRows.size()));
        EXPECT_EQ(run(db, "check").exitCode, 0);
      }
    }
  }
}

TEST(DedupeOptions, NewAndRemovedTablesTogetherHoldTheChosenTablesRows) {
  testsupport::TempDir dir;
  const fs::path db = makeDatabase(dir, "people.mdb");
  auto r = run(db, "dedupe --table People --key Name,City --match access --removed-into Gone --json");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(run(db, "check").exitCode, 0);
  auto ours = rowsByTable(run(db, "dump").output);
  EXPECT_EQ(ours["Gone"].size(), static_cast<size_t>(jsonNumber(r.output, "duplicates_removed")));
  auto reader = testsupport::mdbReaderDump(db);
  if (!reader) GTEST_SKIP() << "mdb-reader is not installed (scripts/install-deps.sh installs it)";
  EXPECT_EQ(testsupport::compareDumps(run(db, "dump --compat").output, reader->output), "same");
  auto read = rowsByTable(reader->output);
  auto together = read["People2"];
  together.insert(read["Gone"].begin(), read["Gone"].end());
  EXPECT_EQ(together, read["People"]);
  EXPECT_FALSE(read.contains("TEMP_REMOVED_CREATED_BY_MORVANTH"));
}

TEST(DedupeOptions, RefusalsComeBeforeAnythingIsWritten) {
  testsupport::TempDir dir;
  const fs::path db = makeDatabase(dir, "people.accdb");
  const std::string before = bytesOf(db);
  for (const std::string into : {"Plain", "people", "People2", "TEMP_TABLE_CREATED_BY_MORVANTH"}) {
    auto r = run(db, "dedupe --table People --key Name --removed-into " + into);
    EXPECT_EQ(r.exitCode, 1) << into;
  }
  EXPECT_EQ(run(db, "dedupe --table People --key Name --removed-into Gone --dry-run").exitCode, 64);
  EXPECT_EQ(run(db, "dedupe --table People --key Name --report groups.txt").exitCode, 64);
  EXPECT_EQ(run(db, "dedupe --table People --key Name --match fuzzy").exitCode, 64);
  EXPECT_EQ(run(db, "dedupe --table People --key Name --keep middle").exitCode, 64);
  EXPECT_EQ(bytesOf(db), before);
}

// Real files made by Access: a copy of a table (Table1's primary key on A refuses the rows
// below, as Access does) with rows that repeat an existing one exactly and in other letter
// case. Exact matching removes the first kind, access matching both; the dry run foresees
// each; the runs leave the file clean and readable by mdb-reader as by us.
TEST(DedupeOptions, MatchAccessOnCopiesOfRealFixtures) {
  REQUIRE_FIXTURES();
  for (const char* fixture : {"V2000/test.mdb", "V2010/test.accdb"}) {
    SCOPED_TRACE(fixture);
    testsupport::TempDir dir;
    auto db = dir.copyIn(*testsupport::fixturesDir() / fixture);
    EXPECT_EQ(testsupport::runCommand(shellQuote(cli()) + " sql " + shellQuote(db.string()) +
                                      " \"INSERT INTO Table1 (A, B) VALUES ('ABCDEFG', 'other')\"")
                  .exitCode,
              1);
    ASSERT_EQ(testsupport::runCommand(shellQuote(cli()) + " sql " + shellQuote(db.string()) +
                                      " \"SELECT * INTO Copied FROM Table1\""
                                      " \"INSERT INTO Copied (A, B) VALUES ('abcdefg', 'hijklmnop')\""
                                      " \"INSERT INTO Copied (A, B) VALUES ('ABCDEFG', 'HIJKLMNOP')\""
                                      " \"INSERT INTO Copied (A, B) VALUES ('A', 'B')\"")
                  .exitCode,
              0);
    auto exactDry = run(db, "dedupe --table Copied --key A,B --dry-run --json");
    auto accessDry = run(db, "dedupe --table Copied --key A,B --dry-run --json --match access");
    EXPECT_EQ(jsonNumber(exactDry.output, "duplicates_removed"), 1) << exactDry.output;
    EXPECT_EQ(jsonNumber(accessDry.output, "duplicates_removed"), 3) << accessDry.output;
    auto exact = run(db, "dedupe --table Copied --key A,B --into Exact --json");
    auto access = run(db, "dedupe --table Copied --key A,B --into Folded --json --match access --keep last");
    EXPECT_EQ(jsonNumber(exact.output, "duplicates_removed"), 1);
    EXPECT_EQ(jsonNumber(access.output, "duplicates_removed"), 3);
    EXPECT_EQ(run(db, "check").exitCode, 0);
    if (auto reader = testsupport::mdbReaderDump(db)) {
      auto read = rowsByTable(reader->output);
      EXPECT_EQ(read["Exact"].size(), read["Copied"].size() - 1);
      EXPECT_EQ(read["Folded"].size(), read["Copied"].size() - 3);
      EXPECT_EQ(testsupport::compareDumps(run(db, "dump --compat").output, reader->output), "same");
    }
  }
}

}  // namespace
