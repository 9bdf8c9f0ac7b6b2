/*
 * Implements the in-memory list and the error throwers that give list failures the numbers and
 * texts a list box raises.
 */
#include "db/list_box.h"

#include "ado/error.h"

namespace db {

void throwBadListIndex(int index) {
  throw ado::Error(381, "Invalid property array index (" + std::to_string(index) + ")");
}
void throwBadListArgument(int index) {
  throw ado::Error(5, "Invalid procedure call or argument (list index " + std::to_string(index) + ")");
}
void throwBadListSelection(int index) {
  throw ado::Error(380, "Invalid property value (list index " + std::to_string(index) + ")");
}

std::string MemoryListBox::item(int index) const {
  if (index < 0 || index >= count()) throwBadListIndex(index);
  return items_[static_cast<size_t>(index)];
}

void MemoryListBox::remove(int index) {
  if (index < 0 || index >= count()) throwBadListArgument(index);
  // The selection follows its item: with item 3 selected, removing item 1 selects 2; removing the
  // selected item leaves nothing selected.
  items_.erase(items_.begin() + index);
  if (selected_ == index) selected_ = -1;
  else if (selected_ > index) --selected_;
}

void MemoryListBox::clear() {
  items_.clear();
  selected_ = -1;
}

void MemoryListBox::select(int index) {
  // -1 is accepted to clear the selection; anything below -1 or at count() or above raises 380.
  if (index < -1 || index >= count()) throwBadListSelection(index);
  selected_ = index;
}

// Reads through the interface, so it works for any ListBox; the count is taken once.
std::vector<std::string> itemsOf(const ListBox& list) {
  std::vector<std::string> out;
  int n = list.count();
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(list.item(i));
  return out;
}

}  // namespace db
