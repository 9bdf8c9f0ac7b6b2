// The list helpers the table page and the result page share to keep the field page's two
// lists apart.
#pragma once
#include <functional>
#include <vector>

#include "db/list_box.h"

namespace db {

// Removes from listA every item whose text equals (case-sensitive, whole text) the text of
// some item of listB; listB is not changed. Lets the event loop run once per item of listA
// (`yield`). Compares every item of A with every item of B: meant for the fields of one
// table. List failures reach the caller.
void RemoveListedItems(ListBox& listA, const ListBox& listB, const std::function<void()>& yield);

// Each distinct value once, kept at its last occurrence, in the order of those last
// occurrences: 3, 1, 3, 2 gives 1, 3, 2. Quadratic in the length.
template <typename T>
std::vector<T> DistinctValues(const std::vector<T>& values) {
  std::vector<T> result;
  for (size_t i = 0; i < values.size(); ++i) {
    bool later = false;
    for (size_t j = i + 1; j < values.size() && !later; ++j) later = values[j] == values[i];
    if (!later) result.push_back(values[i]);
  }
  return result;
}

}  // namespace db
