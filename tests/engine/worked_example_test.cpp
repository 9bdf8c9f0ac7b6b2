// The run on the Customers example, in both file formats: the statements it sends, in
// order, the rows that survive, what the window shows, and a file that the integrity check
// and both independent readers accept.
#include <gtest/gtest.h>

#include "run_fixture.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

using enginetest::Job;
using enginetest::RecordingView;

namespace {

const std::vector<std::string> kCustomers = {
    "CREATE TABLE Customers (ID COUNTER, Name TEXT(50), City TEXT(50))",
    "INSERT INTO Customers (Name, City) VALUES ('Ann', 'Oslo')",
    "INSERT INTO Customers (Name, City) VALUES ('Bob', 'Rome')",
    "INSERT INTO Customers (Name, City) VALUES ('ann', 'Oslo')",
    "INSERT INTO Customers (Name, City) VALUES ('Ann', 'Oslo')",
    "INSERT INTO Customers (Name, City) VALUES ('Bob', NULL)",
    "INSERT INTO Customers (Name, City) VALUES ('Bob', '')",
};

class WorkedExample : public ::testing::TestWithParam<const char*> {};

// Customers by Name and City into Customers2, in a file of the given extension.
Job customersJob(const testsupport::TempDir& dir, const char* ext) {
  Job job;
  job.file = dir.path() / (std::string("customers.") + ext);
  job.table = "Customers";
  job.keys = {"Name", "City"};
  job.newName = "Customers2";
  return job;
}

TEST_P(WorkedExample, SendsTheListedStatementsAndKeepsRowsOneTwoThreeAndFive) {
  testsupport::TempDir dir;
  Job job = customersJob(dir, GetParam());
  enginetest::makeDatabase(job.file, kCustomers);
  enginetest::prepare(job);
  RecordingView view;

  auto summary = engine::runDuplicateRemoval(job.inputs, view);

  EXPECT_TRUE(summary.ran);
  EXPECT_EQ(summary.failures, 0);
  EXPECT_EQ(summary.identifier, "ID");
  EXPECT_EQ(summary.rowsRead, 6);
  EXPECT_EQ(summary.duplicatesRemoved, 2);
  EXPECT_EQ(summary.rowsWritten, 4);
  // The statements, and how each recordset reads: a dynamic cursor for the field scan, a
  // static server-side one for the walk, a read-only keyset for the grid after the
  // connection went client-side (ADO: keyset 1, dynamic 2, static 3; read-only 1,
  // optimistic 3; server 2, client 3).
  const std::vector<std::string> expected = {
      "SELECT * INTO [TEMP_TABLE_CREATED_BY_MORVANTH] From [Customers]",
      "SELECT * FROM [TEMP_TABLE_CREATED_BY_MORVANTH];",
      "Recordset CursorType=2 LockType=3 CursorLocation=2",
      "SELECT `Name`, `City`,`ID` FROM `TEMP_TABLE_CREATED_BY_MORVANTH` order by ID",
      "Recordset CursorType=3 LockType=3 CursorLocation=2",
      "delete from `TEMP_TABLE_CREATED_BY_MORVANTH` where `ID`=4",
      "delete from `TEMP_TABLE_CREATED_BY_MORVANTH` where `ID`=6",
      "SELECT [ID], [Name], [City] INTO [Customers2] FROM [TEMP_TABLE_CREATED_BY_MORVANTH]",
      "DROP TABLE [TEMP_TABLE_CREATED_BY_MORVANTH]",
      "Connection CursorLocation=3",
      "SELECT * FROM `Customers2`;",
      "Recordset CursorType=1 LockType=1 CursorLocation=2",
  };
  EXPECT_EQ(job.log, expected);

  std::vector<std::vector<std::string>> survivors = {
      {"1", "Ann", "Oslo"}, {"2", "Bob", "Rome"}, {"3", "ann", "Oslo"}, {"5", "Bob", "<null>"}};
  EXPECT_EQ(enginetest::readRows(job.file, "Customers2"), survivors);
  EXPECT_EQ(enginetest::readRows(job.file, "Customers").size(), 6u) << "the chosen table is only read";

  // The window: busy while running, the result in the grid, "Done." and nothing else.
  ASSERT_EQ(view.recorded.shown.size(), 1u);
  EXPECT_EQ(view.recorded.shown[0].text, "Done.");
  EXPECT_EQ(view.recorded.shown[0].style, shell::kPlain);
  EXPECT_EQ(view.recorded.shown[0].title, "");
  EXPECT_EQ(view.pointers, (std::vector<int>{engine::kBusyPointer, engine::kDefaultPointer}));
  EXPECT_EQ(view.progressMaximum, 6);
  EXPECT_EQ(view.progressValue, 0);
  ASSERT_FALSE(view.captions.empty());
  EXPECT_EQ(view.captions.front(), "Processing 1 of 6");
  EXPECT_EQ(view.captions.back(), "Quorvane");
  ASSERT_TRUE(view.grid);
  EXPECT_EQ(view.grid->recordCount(), 4);
  EXPECT_EQ(view.grid->fieldCount(), 3u);
  view.grid.reset();

  EXPECT_TRUE(enginetest::checkFindings(job.file).empty());
  // Both readers see the file as we do, the new table included.
  std::string ours = enginetest::compatDump(job.file);
  ASSERT_NE(ours.find("\"Customers2\""), std::string::npos);
  if (auto reader = testsupport::mdbReaderDump(job.file)) {
    EXPECT_EQ(testsupport::compareDumps(ours, reader->output), "same");
  } else {
    std::cout << "[ note ] mdb-reader not installed: not compared\n";
  }
  if (auto tools = testsupport::mdbtoolsDump(job.file)) {
    EXPECT_EQ(testsupport::compareDumps(ours, tools->output), "same");
  } else {
    std::cout << "[ note ] mdbtools not installed: not compared\n";
  }
}

TEST_P(WorkedExample, AListedTableOfTheNewNameIsDroppedFirst) {
  testsupport::TempDir dir;
  Job job = customersJob(dir, GetParam());
  auto statements = kCustomers;
  statements.push_back("CREATE TABLE Customers2 (Other TEXT(10))");
  enginetest::makeDatabase(job.file, statements);
  enginetest::prepare(job);
  RecordingView view;

  auto summary = engine::runDuplicateRemoval(job.inputs, view);
  EXPECT_EQ(summary.failures, 0);
  ASSERT_FALSE(job.log.empty());
  EXPECT_EQ(job.log.front(), "DROP TABLE [Customers2]");
  EXPECT_EQ(enginetest::readFields(job.file, "Customers2"), (std::vector<std::string>{"ID", "Name", "City"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, WorkedExample, ::testing::Values("mdb", "accdb"));

}  // namespace
