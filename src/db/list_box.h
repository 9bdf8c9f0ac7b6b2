// ListBox: a list box as the list helpers and the table listing see it: text items by
// zero-based index, at most one selected item (-1 for none). Removing an item moves every
// later item down by one. The wizard's lists implement it over their widgets;
// MemoryListBox keeps the items in a vector.
#pragma once
#include <string>
#include <vector>

namespace db {

class ListBox {
 public:
  virtual ~ListBox() = default;
  virtual int count() const = 0;
  // The text of an item; raises ado::Error (381) for an index outside 0..count()-1.
  virtual std::string item(int index) const = 0;
  virtual void add(const std::string& text) = 0;
  // Raises ado::Error (5) for an index outside 0..count()-1.
  virtual void remove(int index) = 0;
  virtual void clear() = 0;
  virtual int selected() const = 0;
  // Selects the item at index; -1 selects nothing. Raises ado::Error (380) otherwise.
  virtual void select(int index) = 0;
};

// The errors a list raises, with the numbers and texts a list box gives.
[[noreturn]] void throwBadListIndex(int index);      // 381 Invalid property array index
[[noreturn]] void throwBadListArgument(int index);   // 5 Invalid procedure call or argument
[[noreturn]] void throwBadListSelection(int index);  // 380 Invalid property value

class MemoryListBox : public ListBox {
 public:
  MemoryListBox() = default;
  explicit MemoryListBox(std::vector<std::string> items) : items_(std::move(items)) {}
  int count() const override { return static_cast<int>(items_.size()); }
  std::string item(int index) const override;
  void add(const std::string& text) override { items_.push_back(text); }
  void remove(int index) override;
  void clear() override;
  int selected() const override { return selected_; }
  void select(int index) override;
  const std::vector<std::string>& items() const { return items_; }

 private:
  std::vector<std::string> items_;
  int selected_ = -1;
};

// Every item, in list order.
std::vector<std::string> itemsOf(const ListBox& list);

}  // namespace db
