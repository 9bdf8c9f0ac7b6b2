// The run on the tables that trip it up: no Long Integer field, two of them, a Long field
// that repeats values, keys whose texts hold the separator, names that need quoting, an
// empty table, a scratch table left behind, a new name that would destroy the chosen
// table, a second click while the run yields, failures that chain, a minimised window.
#include <gtest/gtest.h>

#include "run_fixture.h"
#include "support/temp_dir.h"

using enginetest::Job;
using enginetest::RecordingView;

namespace {

using Rows = std::vector<std::vector<std::string>>;

struct Case {
  testsupport::TempDir dir;
  Job job;
  RecordingView view;
  Case(const std::vector<std::string>& statements, const std::string& table, std::vector<std::string> keys,
       const std::string& newName, const char* ext = "mdb") {
    job.file = dir.path() / (std::string("db.") + ext);
    job.table = table;
    job.keys = std::move(keys);
    job.newName = newName;
    enginetest::makeDatabase(job.file, statements);
    enginetest::prepare(job);
  }
  engine::RunSummary run() { return engine::runDuplicateRemoval(job.inputs, view); }
  Rows rows(const std::string& table) {
    view.grid.reset();
    return enginetest::readRows(job.file, table);
  }
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    for (const auto& m : view.recorded.shown)
      if (m.title == "Application Error") out.push_back(m.text);
    return out;
  }
};

bool contains(const std::vector<std::string>& log, const std::string& text) {
  return std::find(log.begin(), log.end(), text) != log.end();
}

TEST(RunIdentifier, WithoutLongFieldTheScratchColumnNumbersRowsInTableOrderAndIsLeftOut) {
  Case c({"CREATE TABLE T (Name TEXT(20), City TEXT(20))", "INSERT INTO T VALUES ('b', 'x')",
          "INSERT INTO T VALUES ('a', 'y')", "INSERT INTO T VALUES ('b', 'x')", "INSERT INTO T VALUES ('a', 'y')"},
         "T", {"Name", "City"}, "T2");
  auto s = c.run();
  EXPECT_EQ(s.failures, 0);
  EXPECT_EQ(s.identifier, "TEMP_COLUMN_CREATED_BY_MORVANTH");
  EXPECT_TRUE(contains(c.job.log,
                       "ALTER TABLE [TEMP_TABLE_CREATED_BY_MORVANTH] ADD COLUMN [TEMP_COLUMN_CREATED_BY_MORVANTH] LONG IDENTITY(1,1)"));
  EXPECT_TRUE(contains(c.job.log, "delete from `TEMP_TABLE_CREATED_BY_MORVANTH` where `TEMP_COLUMN_CREATED_BY_MORVANTH`=3"));
  EXPECT_EQ(c.rows("T2"), (Rows{{"b", "x"}, {"a", "y"}}));
  EXPECT_EQ(enginetest::readFields(c.job.file, "T2"), (std::vector<std::string>{"Name", "City"}));
  EXPECT_TRUE(enginetest::checkFindings(c.job.file).empty());
}

TEST(RunIdentifier, TheLastOfTwoDistinctLongFieldsOrdersTheWalk) {
  // Qty comes after ID, so Qty decides which row of a group comes first.
  Case c({"CREATE TABLE T (ID COUNTER, Name TEXT(20), Qty LONG)", "INSERT INTO T (Name, Qty) VALUES ('a', 30)",
          "INSERT INTO T (Name, Qty) VALUES ('a', 10)", "INSERT INTO T (Name, Qty) VALUES ('a', 20)"},
         "T", {"Name"}, "T2", "accdb");
  auto s = c.run();
  EXPECT_EQ(s.failures, 0);
  EXPECT_EQ(s.identifier, "Qty");
  EXPECT_TRUE(contains(c.job.log, "SELECT `Name`,`Qty` FROM `TEMP_TABLE_CREATED_BY_MORVANTH` order by Qty"));
  EXPECT_EQ(c.rows("T2"), (Rows{{"2", "a", "10"}}));
}

TEST(RunIdentifier, ALongFieldWithRepeatsOrNullsIsNotTrustedAsIdentifier) {
  // Deleting "where Qty=5" would take the surviving row with its duplicate.
  for (const char* qty : {"5", "NULL"}) {
    SCOPED_TRACE(qty);
    Case c({"CREATE TABLE T (Name TEXT(20), Qty LONG)", "INSERT INTO T VALUES ('a', 5)",
            std::string("INSERT INTO T VALUES ('b', ") + qty + ")", "INSERT INTO T VALUES ('a', 7)",
            std::string("INSERT INTO T VALUES ('b', ") + qty + ")"},
           "T", {"Name"}, "T2");
    auto s = c.run();
    EXPECT_EQ(s.failures, 0);
    EXPECT_EQ(s.identifier, "TEMP_COLUMN_CREATED_BY_MORVANTH");
    EXPECT_EQ(c.rows("T2"), (Rows{{"a", "5"}, {"b", std::string(qty) == "NULL" ? "<null>" : "5"}}));
  }
}

TEST(RunIdentifier, ANameThatNeedsQuotingIsQuotedInTheOrderBy) {
  Case c({"CREATE TABLE T (Name TEXT(20), [Order No] LONG)", "INSERT INTO T VALUES ('a', 2)",
          "INSERT INTO T VALUES ('a', 1)", "INSERT INTO T VALUES ('b', 3)"},
         "T", {"Name"}, "T2");
  auto s = c.run();
  EXPECT_EQ(s.failures, 0) << (c.reports().empty() ? "" : c.reports()[0]);
  EXPECT_TRUE(contains(c.job.log, "SELECT `Name`,`Order No` FROM `TEMP_TABLE_CREATED_BY_MORVANTH` order by `Order No`"));
  EXPECT_EQ(c.rows("T2"), (Rows{{"a", "1"}, {"b", "3"}}));
  EXPECT_EQ(engine::orderByName("ID"), "ID");
  EXPECT_EQ(engine::orderByName("Order"), "`Order`");
  EXPECT_EQ(engine::orderByName("1st"), "`1st`");
}

TEST(RunKeys, TextsThatHoldTheSeparatorStayApartNullEqualsEmptyCaseAndBlanksCount) {
  Case c({"CREATE TABLE T (ID COUNTER, A TEXT(20), B TEXT(20))", "INSERT INTO T (A, B) VALUES ('a, b', 'c')",
          "INSERT INTO T (A, B) VALUES ('a', 'b, c')", "INSERT INTO T (A, B) VALUES ('x', NULL)",
          "INSERT INTO T (A, B) VALUES ('x', '')", "INSERT INTO T (A, B) VALUES ('X', '')",
          "INSERT INTO T (A, B) VALUES ('x ', '')"},
         "T", {"A", "B"}, "T2");
  auto s = c.run();
  EXPECT_EQ(s.failures, 0);
  EXPECT_EQ(s.duplicatesRemoved, 1);
  EXPECT_EQ(c.rows("T2"), (Rows{{"1", "a, b", "c"}, {"2", "a", "b, c"}, {"3", "x", "<null>"}, {"5", "X", ""}, {"6", "x ", ""}}));
}

TEST(RunProgress, TwoHundredFiftyRowsCountUpAndEndReset) {
  std::vector<std::string> statements = {"CREATE TABLE T (ID COUNTER, N LONG)"};
  for (int i = 0; i < 250; ++i) statements.push_back("INSERT INTO T (N) VALUES (" + std::to_string(i % 100) + ")");
  Case c(statements, "T", {"N"}, "T2");
  auto s = c.run();
  EXPECT_EQ(s.failures, 0);
  EXPECT_EQ(c.view.progressMaximum, 250);
  EXPECT_EQ(c.view.progressValue, 0);
  ASSERT_EQ(c.view.captions.size(), 251u);
  EXPECT_EQ(c.view.captions[0], "Processing 1 of 250");
  EXPECT_EQ(c.view.captions[249], "Processing 250 of 250");
  EXPECT_EQ(c.view.captions[250], "Quorvane");
  EXPECT_EQ(c.rows("T2").size(), 100u);
  // One yield per field of the scan, per row and per comparison field of each row.
  EXPECT_GE(c.view.yields, 2 + 250 * 2);
}

TEST(RunEdges, AnEmptyTableGivesAnEmptyCopyWithItsFields) {
  Case c({"CREATE TABLE T (ID COUNTER, Name TEXT(20))"}, "T", {"Name"}, "T2");
  auto s = c.run();
  EXPECT_EQ(s.failures, 0);
  EXPECT_EQ(s.rowsRead, 0);
  EXPECT_TRUE(c.rows("T2").empty());
  EXPECT_EQ(enginetest::readFields(c.job.file, "T2"), (std::vector<std::string>{"ID", "Name"}));
  ASSERT_FALSE(c.view.recorded.shown.empty());
  EXPECT_EQ(c.view.recorded.shown.back().text, "Done.");
}

TEST(RunEdges, TheNewNameOfTheChosenTableIsRefusedBeforeAnyStatement) {
  for (const char* name : {"T", "t", "TEMP_TABLE_CREATED_BY_MORVANTH"}) {
    SCOPED_TRACE(name);
    Case c({"CREATE TABLE T (ID COUNTER, Name TEXT(20))", "INSERT INTO T (Name) VALUES ('a')"}, "T", {"Name"}, name);
    auto s = c.run();
    EXPECT_FALSE(s.ran);
    EXPECT_TRUE(c.job.log.empty());
    ASSERT_EQ(c.view.recorded.shown.size(), 1u);
    EXPECT_NE(c.view.recorded.shown[0].text.find("Please enter another name"), std::string::npos);
    EXPECT_EQ(c.rows("T"), (Rows{{"1", "a"}}));
  }
}

TEST(RunEdges, AScratchTableLeftBehindAndNotListedIsDroppedFirst) {
  Case c({"CREATE TABLE T (ID COUNTER, Name TEXT(20))", "INSERT INTO T (Name) VALUES ('a')",
          "INSERT INTO T (Name) VALUES ('a')", "CREATE TABLE TEMP_TABLE_CREATED_BY_MORVANTH (Old TEXT(5))",
          "INSERT INTO TEMP_TABLE_CREATED_BY_MORVANTH VALUES ('stale')"},
         "T", {"Name"}, "T2");
  c.job.listed = {"T"};  // the list was filled before the interrupted run
  auto s = c.run();
  EXPECT_EQ(s.failures, 0);
  EXPECT_TRUE(contains(c.job.log, "DROP TABLE [TEMP_TABLE_CREATED_BY_MORVANTH]"));
  EXPECT_EQ(c.rows("T2"), (Rows{{"1", "a"}}));
}

TEST(RunEdges, AListedTableOtherThanTheChosenOneIsReplaced) {
  Case c({"CREATE TABLE T (ID COUNTER, Name TEXT(20))", "INSERT INTO T (Name) VALUES ('a')",
          "CREATE TABLE Other (X TEXT(5))", "INSERT INTO Other VALUES ('keep?')"},
         "T", {"Name"}, "Other");
  auto s = c.run();
  EXPECT_EQ(s.failures, 0);
  EXPECT_EQ(c.rows("Other"), (Rows{{"1", "a"}}));
}

TEST(RunEdges, ASecondRunWithTheSameNameAndNoRefillReportsAtTheFinalCopy) {
  Case c({"CREATE TABLE T (ID COUNTER, Name TEXT(20))", "INSERT INTO T (Name) VALUES ('a')",
          "INSERT INTO T (Name) VALUES ('a')"},
         "T", {"Name"}, "T2");
  EXPECT_EQ(c.run().failures, 0);
  auto second = c.run();  // T2 exists now but is not listed
  EXPECT_EQ(second.failures, 1);
  auto reports = c.reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("in Vellmark11/7/2013.Form4.PushButton4_Click at line 198"), std::string::npos) << reports[0];
  ASSERT_TRUE(c.view.grid);
  EXPECT_EQ(c.view.grid->recordCount(), 1) << "the grid shows the table of the first run";
  EXPECT_EQ(c.view.recorded.shown.back().text, "Done.");
}

TEST(RunEdges, AMissingChosenTableGivesAChainOfReportsAndStillEndsWithDone) {
  Case c({"CREATE TABLE T (ID COUNTER, Name TEXT(20))"}, "T", {"Name"}, "T2");
  c.job.inputs.chosenTable = "Gone";
  auto s = c.run();
  EXPECT_TRUE(s.ran);
  auto reports = c.reports();
  ASSERT_GE(reports.size(), 3u);
  EXPECT_NE(reports[0].find("at line 120"), std::string::npos) << reports[0];
  EXPECT_NE(reports[1].find("at line 122"), std::string::npos) << reports[1];
  EXPECT_EQ(c.view.recorded.shown.back().text, "Done.");
  EXPECT_EQ(c.view.pointers.back(), engine::kDefaultPointer);
  EXPECT_EQ(c.view.captions.back(), "Quorvane");
  EXPECT_EQ(c.view.progressValue, 0);
}

TEST(RunEdges, AClickWhileTheRunYieldsDoesNotStartASecondRun) {
  Case c({"CREATE TABLE T (ID COUNTER, Name TEXT(20))", "INSERT INTO T (Name) VALUES ('a')",
          "INSERT INTO T (Name) VALUES ('a')"},
         "T", {"Name"}, "T2");
  int inner = 0;
  bool innerRan = true;
  c.view.onYield = [&] {
    if (inner++ == 0) innerRan = engine::runDuplicateRemoval(c.job.inputs, c.view).ran;
  };
  auto s = c.run();
  EXPECT_GT(inner, 0);
  EXPECT_FALSE(innerRan);
  EXPECT_EQ(s.failures, 0);
  EXPECT_EQ(c.rows("T2"), (Rows{{"1", "a"}}));
  // After the run, a new click runs again.
  c.view.onYield = nullptr;
  c.job.newName = "T3";
  EXPECT_TRUE(c.run().ran);
}

TEST(RunEdges, AMinimisedWindowIsRestoredBeforeDone) {
  Case c({"CREATE TABLE T (ID COUNTER, Name TEXT(20))", "INSERT INTO T (Name) VALUES ('a')"}, "T", {"Name"}, "T2");
  c.view.state = engine::kWindowMinimized;
  c.run();
  EXPECT_EQ(c.view.state, engine::kWindowNormal);
}

}  // namespace
