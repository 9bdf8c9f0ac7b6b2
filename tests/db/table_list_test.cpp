// AddTablesToAccessListbox on databases the test makes: what the list holds after a fill,
// after a failed fill, and what is reported.
#include <gtest/gtest.h>

#include <fstream>

#include "db/list_box.h"
#include "db/table_list.h"
#include "support/database_maker.h"
#include "support/reports.h"
#include "support/temp_dir.h"

namespace {

using db::MemoryListBox;
using Items = std::vector<std::string>;

// Fixture that fills a MemoryListBox from a database file, recording every message shown and
// counting each call of the yield callback.
class TableList : public ::testing::Test {
 protected:
  void fill(MemoryListBox& list, const std::filesystem::path& file) {
    db::AddTablesToAccessListbox(list, file.string(), testsupport::connectionStringFor(file), messages, [this] { ++yields; });
  }
  testsupport::TempDir dir;
  shell::RecordingMessages messages;
  int yields = 0;
};

TEST_F(TableList, FillsInCatalogOrderAndSelectsTheFirst) {
  auto file = dir.path() / "shop.mdb";
  testsupport::makeDatabase(file, {"CREATE TABLE Orders (OrderNo LONG)", "CREATE TABLE [Order Lines] (Qty SHORT)",
                                   "CREATE TABLE Customers (Name TEXT(20))"});
  MemoryListBox list({"stale"});
  fill(list, file);
  // The old "stale" item must be gone; the table names must come in the rowset's order, and only
  // the user tables.
  EXPECT_EQ(list.items(), testsupport::tableNames(file)) << "user tables only, in the rowset's order, replacing the old items";
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.selected(), 0);
  // One yield per table added.
  EXPECT_EQ(yields, 3);
  EXPECT_TRUE(messages.shown.empty());

  fill(list, file);
  // Filling the same list again must not duplicate the names.
  EXPECT_EQ(list.count(), 3) << "a second fill replaces, never appends";
}

TEST_F(TableList, DatabaseWithoutTablesClearsTheListAndSelectsNothing) {
  auto file = dir.path() / "empty.accdb";
  testsupport::makeDatabase(file, {});
  MemoryListBox list({"old"});
  list.select(0);
  fill(list, file);
  EXPECT_TRUE(list.items().empty());
  // A selection that was set before the fill is cleared along with the items.
  EXPECT_EQ(list.selected(), -1);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(TableList, FailedListingKeepsTheEarlierList) {
  auto file = dir.path() / "shop.mdb";
  testsupport::makeDatabase(file, {"CREATE TABLE Orders (OrderNo LONG)"});
  MemoryListBox list;
  fill(list, file);
  ASSERT_EQ(list.items(), Items{"Orders"});

  // A missing file: no message at all.
  fill(list, dir.path() / "gone.mdb");
  // A missing file leaves the old items and shows nothing.
  EXPECT_EQ(list.items(), Items{"Orders"});
  EXPECT_TRUE(messages.shown.empty());

  // A file that is no database: the listing's own short report, once, and no standard one.
  auto junk = dir.path() / "junk.mdb";
  std::ofstream(junk) << "not a database";
  fill(list, junk);
  EXPECT_EQ(list.items(), Items{"Orders"});
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].style, shell::kPlain);
  EXPECT_EQ(messages.shown[0].title, "");
  // The listing's own message must carry a negative error number in its text.
  EXPECT_NE(messages.shown[0].text.find(" (Error Number = -"), std::string::npos) << messages.shown[0].text;
  EXPECT_TRUE(testsupport::reportsIn(messages.shown).empty());
}

TEST_F(TableList, AFailingStatementIsReportedAndTheFillGoesOn) {
  auto file = dir.path() / "shop.mdb";
  testsupport::makeDatabase(file, {"CREATE TABLE A (x LONG)", "CREATE TABLE B (x LONG)"});
  MemoryListBox list({"old"});
  {
    // The fault lasts only for this block, so nothing injected reaches the later checks; each
    // failing label is reported once, in order, and the fill carries on past it.
    testsupport::FaultAt fault("Access.AddTablesToAccessListbox", {108, 120});
    fill(list, file);
  }
  // 108 (clear) failed, so the names follow the old item; 120 (the test) failed, so the
  // guarded selection ran all the same.
  EXPECT_EQ(list.items(), (Items{"old", "A", "B"}));
  // The selection of the first item still runs, although the test guarding it failed at label 120.
  EXPECT_EQ(list.selected(), 0);
  EXPECT_EQ(testsupport::reportsIn(messages.shown),
            (std::vector<testsupport::Report>{{"Access.AddTablesToAccessListbox", 108},
                                              {"Access.AddTablesToAccessListbox", 120}}));
}

TEST_F(TableList, AFailingTestForNoResultReturnsAtOnce) {
  auto file = dir.path() / "shop.mdb";
  testsupport::makeDatabase(file, {"CREATE TABLE A (x LONG)"});
  MemoryListBox list({"old"});
  // A failure at label 104 makes the no-result test enter its block, so the fill stops there with
  // the old item still in the list and one report.
  testsupport::FaultAt fault("Access.AddTablesToAccessListbox", {104});
  fill(list, file);
  EXPECT_EQ(list.items(), Items{"old"}) << "a failed test enters the block it guards: drop and return";
  EXPECT_EQ(testsupport::reportsIn(messages.shown), (std::vector<testsupport::Report>{{"Access.AddTablesToAccessListbox", 104}}));
}

}  // namespace
