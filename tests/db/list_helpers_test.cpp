// The list helpers over an in-memory list box.
#include <gtest/gtest.h>

#include "ado/error.h"
#include "db/list_box.h"
#include "db/list_helpers.h"

namespace {

using db::MemoryListBox;
using Items = std::vector<std::string>;

// Shared counter for countYield; each case resets it before calling RemoveListedItems.
int yields = 0;
void countYield() { ++yields; }

TEST(DistinctValues, KeepsEachValueAtItsLastOccurrence) {
  // Worked example: in {3,1,3,2} the first 3 has a later copy and is dropped, leaving {1,3,2};
  // strings compare with case, so "A" and "a" both stay.
  EXPECT_EQ(db::DistinctValues(std::vector<int>{3, 1, 3, 2}), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(db::DistinctValues(std::vector<int>{}), std::vector<int>{});
  EXPECT_EQ(db::DistinctValues(std::vector<int>{5, 5, 5}), std::vector<int>{5});
  EXPECT_EQ(db::DistinctValues(std::vector<std::string>{"a", "A", "a"}), (std::vector<std::string>{"A", "a"}));
  const std::vector<int> values{1, 2, 1};
  db::DistinctValues(values);
  EXPECT_EQ(values, (std::vector<int>{1, 2, 1})) << "the argument is not changed";
}

// An item of A goes when it equals some item of B exactly; items of A that repeat all go, and B
// may repeat a name harmlessly.
TEST(RemoveListedItems, RemovesWhatTheOtherListHoldsAndNothingElse) {
  struct Case {
    Items a, b, expected;
  };
  const Case cases[] = {
      {{"ID", "Name", "City"}, {}, {"ID", "Name", "City"}},                        // B empty
      {{"ID", "Name", "City"}, {"City", "ID", "Name"}, {}},                        // same names
      {{"ID", "Name", "City"}, {"Name", "Name"}, {"ID", "City"}},                  // B holds a name twice
      {{"Name", "ID", "Name", "City"}, {"Name"}, {"ID", "City"}},                  // A holds it twice
      {{"Name", "name", "Name ", "City"}, {"Name"}, {"name", "Name ", "City"}},    // case and blanks count
      {{}, {"Name"}, {}},
  };
  for (const auto& c : cases) {
    MemoryListBox a(c.a), b(c.b);
    yields = 0;
    db::RemoveListedItems(a, b, countYield);
    EXPECT_EQ(a.items(), c.expected);
    EXPECT_EQ(b.items(), c.b) << "list B is never changed";
    // The yield count equals A's original size, even when B is empty and nothing is removed.
    EXPECT_EQ(yields, static_cast<int>(c.a.size())) << "one yield per item of A";
  }
}

TEST(MemoryListBox, RaisesListErrorsAndKeepsTheSelectionOnItsItem) {
  MemoryListBox list({"a", "b", "c"});
  // Trace: in {a,b,c} "c" is selected at 2; removing index 0 leaves {b,c} with "c" at 1; removing
  // index 1 leaves {b} and no selection.
  list.select(2);
  list.remove(0);
  EXPECT_EQ(list.selected(), 1) << "the selected item moved down with the removal";
  EXPECT_EQ(list.item(list.selected()), "c");
  list.remove(1);
  EXPECT_EQ(list.selected(), -1) << "removing the selected item leaves nothing selected";
  try {
    list.item(5);
    FAIL() << "an index beyond the list raises";
  } catch (const ado::Error& e) {
    // The raised ado::Error carries the number 381.
    EXPECT_EQ(e.number(), 381);
  }
  EXPECT_THROW(list.remove(-1), ado::Error);
  // Only one item is left at this point, so index 1 is out of range.
  EXPECT_THROW(list.select(1), ado::Error);
  EXPECT_EQ(db::itemsOf(list), Items{"b"});
}

}  // namespace
