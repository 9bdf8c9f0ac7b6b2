// The run on the tables that trip it up: no Long Integer field, two of them, a Long field
// that repeats values, keys whose texts hold the separator, keys of every other type, names
// that need quoting, an empty table, a scratch table left behind, names that would destroy
// the chosen table, a second click while the run yields, failures that chain (an unopenable
// database too), a window closed during the run, a minimised window.
#include <gtest/gtest.h>

#include <cmath>

#include "jet/store/database.h"
#include "jet/store/row_inserter.h"
#include "run_fixture.h"
#include "support/database_maker.h"
#include "support/reports.h"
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
  // The lock limit is raised just before the column is added, and only then.
  auto alter = std::find(c.job.log.begin(), c.job.log.end(),
                         "ALTER TABLE [TEMP_TABLE_CREATED_BY_MORVANTH] ADD COLUMN [TEMP_COLUMN_CREATED_BY_MORVANTH] LONG IDENTITY(1,1)");
  ASSERT_NE(alter, c.job.log.end());
  ASSERT_NE(alter, c.job.log.begin());
  EXPECT_EQ(*(alter - 1), "Connection Properties(Jet OLEDB:Max Locks Per File)=1000000000");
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

// The rows are judged ahead of the walk on a second thread; a step of the walk that fails
// for a row must leave the later rows judged as a walk on one thread judges them. A key not
// cleared or a field not read makes a key of its own; a failed lookup counts as a duplicate whose key is not kept (row 3 goes, row 4 then is new); a
// failed add keeps the row but not its key (row 6 stays too); a failed move reads the same
// row again, so the last row is never reached (row 10 stays).
TEST(RunKeys, AStepThatFailsMidWalkLeavesTheLaterRowsJudgedAsAWalkOnOneThreadWould) {
  std::vector<std::string> statements = {"CREATE TABLE T (ID COUNTER, Name TEXT(20))"};
  for (const char* name : {"a", "a", "b", "b", "c", "c", "d", "d", "e", "e"})
    statements.push_back(std::string("INSERT INTO T (Name) VALUES ('") + name + "')");
  struct Failure {
    int label;
    int time;  // the how-manieth time the label is reached
    Rows kept;
  };
  const std::vector<Failure> failures = {
      // Row 3's key not cleared: it is row 2's and its own, new; row 4's "b" is new too.
      {170, 3, {{"1", "a"}, {"3", "b"}, {"4", "b"}, {"5", "c"}, {"7", "d"}, {"9", "e"}}},
      // Row 4's only field not read: its key is empty, new, and row 4 stays.
      {176, 4, {{"1", "a"}, {"3", "b"}, {"4", "b"}, {"5", "c"}, {"7", "d"}, {"9", "e"}}},
      {182, 3, {{"1", "a"}, {"4", "b"}, {"5", "c"}, {"7", "d"}, {"9", "e"}}},
      {186, 3, {{"1", "a"}, {"3", "b"}, {"5", "c"}, {"6", "c"}, {"7", "d"}, {"9", "e"}}},
      {188, 8, {{"1", "a"}, {"3", "b"}, {"5", "c"}, {"7", "d"}, {"9", "e"}, {"10", "e"}}},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE("label " + std::to_string(f.label));
    Case c(statements, "T", {"Name"}, "T2");
    int reached = 0;
    shell::Trap::setFaultInjector([&](const std::string& procedure, int label) {
      if (procedure == "Form4.PushButton4_Click" && label == f.label && ++reached == f.time)
        throw ado::Error(testsupport::kInjectedNumber, "Injected failure");
    });
    auto s = c.run();
    shell::Trap::setFaultInjector({});
    EXPECT_EQ(s.failures, 1);
    EXPECT_EQ(c.rows("T2"), f.kept);
  }
}

// Rows of the one value column of T (ID COUNTER, K ...), in order: IDs 1, 2, ...
void insertValues(const std::filesystem::path& file, const std::vector<jet::Value>& values) {
  jet::Database::Options o;
  o.writable = true;
  auto db = jet::Database::open(file, o);
  db->writeStatement(false, [&] {
    jet::RowInserter in(*db, db->catalog().findTable(u"T")->tdefPage());
    for (const auto& v : values) in.insert({jet::Value{}, v});
    in.finish();
  });
  db->checkpoint();
}

TEST(RunKeys, OtherTypesCompareByTheTextTheRuntimeWritesForThem) {
  // The runtime writes a date to the nearest second (half a second up, on into the next
  // day), a Single to 7 and a Double to 15 significant digits, a negative zero as "0",
  // Yes/No as True or False; currency, decimal, GUID and binary values keep every digit or
  // byte; an empty binary value reads as Null does.
  using jet::DateTime;
  using jet::Value;
  const jet::Guid g1{{0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 1, 2, 3, 4, 5, 6, 7, 8}};
  jet::Guid g2 = g1;
  g2.bytes[15] = 9;
  struct KeyCase {
    const char* type;
    std::vector<Value> values;
    std::vector<std::string> survivors;
  };
  const KeyCase cases[] = {
      // 12:00:00.4 and 12:00:00.6; 23:59:59.999 and the next midnight, after and before
      // day 0; noon of day 0 and of day -0.
      {"DATETIME",
       {DateTime{44000.50000462963}, DateTime{44000.50000694444}, DateTime{0.99999999}, DateTime{1}, DateTime{-1.99999999},
        DateTime{0}, DateTime{0.5}, DateTime{-0.5}},
       {"1", "2", "3", "5", "7"}},
      {"DOUBLE", {0.1 + 0.2, 0.3, -0.0, 0.0, 1e20, std::nextafter(1.0, 2.0), 1.0}, {"1", "3", "5", "6"}},
      {"SINGLE", {1.0000001f, 1.0f, 0.1f, -0.0f, 0.0f}, {"1", "3", "4"}},
      {"CURRENCY", {jet::Currency{12345}, jet::Currency{12346}, jet::Currency{12345}, jet::Currency{-12345}}, {"1", "2", "4"}},
      {"DECIMAL", {jet::Decimal{false, 18, 0, 15}, jet::Decimal{false, 18, 0, 15}, jet::Decimal{true, 18, 0, 15}}, {"1", "3"}},
      {"GUID", {g1, g2, g1}, {"1", "2"}},
      {"YESNO", {true, false, true, false}, {"1", "2"}},
      {"BINARY", {jet::Bytes{0x41, 0}, jet::Bytes{0x41}, jet::Bytes{0x41, 0}, jet::Bytes{}, Value{}}, {"1", "2", "4"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.type);
    Case c({std::string("CREATE TABLE T (ID COUNTER, K ") + k.type + ")"}, "T", {"K"}, "T2");
    insertValues(c.job.file, k.values);
    auto s = c.run();
    EXPECT_EQ(s.failures, 0) << (c.reports().empty() ? "" : c.reports()[0]);
    std::vector<std::string> ids;
    for (const auto& row : c.rows("T2")) ids.push_back(row[0]);
    EXPECT_EQ(ids, k.survivors);
  }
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

TEST(RunEdges, NamesThatWouldDestroyTheChosenTableAreRefusedBeforeAnyStatement) {
  const std::string scratch = "TEMP_TABLE_CREATED_BY_MORVANTH";
  struct Refusal {
    std::string chosen, newName, advice;
  };
  // The new name of the chosen table (in any case) or of the scratch table; a chosen table
  // that has the scratch table's name (listed like any other table).
  for (const Refusal& r : {Refusal{"T", "T", "Please enter another name"}, Refusal{"T", "t", "Please enter another name"},
                           Refusal{"T", scratch, "Please enter another name"},
                           Refusal{scratch, "Keep", "Please rename the table"},
                           Refusal{"temp_table_created_by_morvanth", "Keep", "Please rename the table"}}) {
    SCOPED_TRACE(r.chosen + " into " + r.newName);
    Case c({"CREATE TABLE [" + r.chosen + "] (ID COUNTER, Name TEXT(20))", "INSERT INTO [" + r.chosen + "] (Name) VALUES ('a')"},
           r.chosen, {"Name"}, r.newName);
    auto s = c.run();
    EXPECT_FALSE(s.ran);
    EXPECT_TRUE(c.job.log.empty());
    ASSERT_EQ(c.view.recorded.shown.size(), 1u);
    EXPECT_NE(c.view.recorded.shown[0].text.find(r.advice), std::string::npos) << c.view.recorded.shown[0].text;
    EXPECT_EQ(c.rows(r.chosen), (Rows{{"1", "a"}}));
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

TEST(RunEdges, FailuresGiveAChainOfReportsAndTheRunStillEndsWithDone) {
  auto labels = [](const Case& c) {
    std::vector<int> out;
    for (const auto& r : testsupport::reportsIn(c.view.recorded.shown)) {
      EXPECT_EQ(r.procedure, "Form4.PushButton4_Click");
      out.push_back(r.label);
    }
    return out;
  };
  auto endsReset = [](const Case& c) {
    EXPECT_EQ(c.view.recorded.shown.back().text, "Done.");
    EXPECT_EQ(c.view.pointers.back(), engine::kDefaultPointer);
    EXPECT_EQ(c.view.captions.back(), "Quorvane");
    EXPECT_EQ(c.view.progressValue, 0);
  };
  {
    // A chosen table that is not there: the copy fails, and every step that reads it after.
    Case c({"CREATE TABLE T (ID COUNTER, Name TEXT(20))"}, "T", {"Name"}, "T2");
    c.job.inputs.chosenTable = "Gone";
    auto s = c.run();
    EXPECT_TRUE(s.ran);
    auto chain = labels(c);
    ASSERT_GE(chain.size(), 3u);
    EXPECT_EQ(chain[0], 120);
    EXPECT_EQ(chain[1], 122);
    endsReset(c);
  }
  {
    // A database that cannot be opened (label 110): every statement that needs the open
    // connection or the recordset fails in turn, each with its own report; a failed test
    // (116, 140) enters its block. Setting the cursor location (202) needs no open
    // connection.
    Case c({"CREATE TABLE T (ID COUNTER, Name TEXT(20))", "INSERT INTO T (Name) VALUES ('a')"}, "T", {"Name"}, "T2");
    std::filesystem::remove(c.job.file);
    auto s = c.run();
    EXPECT_TRUE(s.ran);
    EXPECT_EQ(labels(c), (std::vector<int>{110, 116, 118, 120, 122, 126, 138, 144, 146, 152, 158, 192, 198, 200, 204, 206}));
    EXPECT_EQ(s.failures, 16);
    endsReset(c);
  }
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

TEST(RunEdges, ClosingTheWindowStopsTheRunAtItsNextYieldBeforeAnotherStatement) {
  // Closed at each yield in turn (the field scan, the identifier check, each row and each
  // of its comparison fields), the run sends nothing more and shows nothing more; the next
  // run drops the scratch table left behind and does the whole job.
  long at = 1;
  for (; at < 1000; ++at) {
    SCOPED_TRACE(at);
    Case c(testsupport::customersTable(), "Customers", {"Name", "City"}, "Customers2");
    size_t sentBeforeClose = 0;
    c.view.onYield = [&] {
      if (c.view.yields != at) return;
      c.view.windowClosed = true;
      sentBeforeClose = c.job.log.size();
    };
    auto s = c.run();
    if (!c.view.windowClosed) break;  // the run ended before yielding that often
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(c.job.log.size(), sentBeforeClose) << "sent after the close: " << c.job.log.back();
    EXPECT_TRUE(c.view.recorded.shown.empty());
    c.view.windowClosed = false;
    c.view.onYield = nullptr;
    EXPECT_EQ(c.run().failures, 0);
    EXPECT_EQ(c.rows("Customers2"), (Rows{{"1", "Ann", "Oslo"}, {"2", "Bob", "Rome"}, {"3", "ann", "Oslo"}, {"5", "Bob", "<null>"}}));
  }
  EXPECT_GT(at, 3 + 1 + 6 * 3) << "every yield of the run was tried";
}

TEST(RunEdges, AMinimisedWindowIsRestoredBeforeDone) {
  Case c({"CREATE TABLE T (ID COUNTER, Name TEXT(20))", "INSERT INTO T (Name) VALUES ('a')"}, "T", {"Name"}, "T2");
  c.view.state = engine::kWindowMinimized;
  c.run();
  EXPECT_EQ(c.view.state, engine::kWindowNormal);
}

}  // namespace
