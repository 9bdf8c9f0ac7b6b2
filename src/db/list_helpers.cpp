#include "db/list_helpers.h"

namespace db {

void RemoveListedItems(ListBox& listA, const ListBox& listB, const std::function<void()>& yield) {
  std::vector<int> matches;
  const int n = listA.count();  // taken once
  for (int i = 0; i < n; ++i) {
    if (yield) yield();
    std::string a = listA.item(i);
    for (int j = 0; j < listB.count(); ++j)
      if (listB.item(j) == a) matches.push_back(i);  // a name B holds twice appends i twice
  }
  matches = DistinctValues(matches);
  // From the highest index down, so that the lower indexes stay valid.
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) listA.remove(*it);
}

}  // namespace db
