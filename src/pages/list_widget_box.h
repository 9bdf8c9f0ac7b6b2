// A QListWidget as a db::ListBox, for the list helpers and the table listing, keeping the
// list box's promises (removing the selected item leaves nothing selected); and the
// selected index of a single-selection list (-1 when nothing is selected).
#pragma once
#include <QListWidget>

#include "db/list_box.h"

namespace pages {

int selectedIndex(const QListWidget& list);

class ListWidgetBox : public db::ListBox {
 public:
  explicit ListWidgetBox(QListWidget& list) : list_(list) {}
  int count() const override { return list_.count(); }
  std::string item(int index) const override;
  void add(const std::string& text) override;
  void remove(int index) override;
  void clear() override { list_.clear(); }
  int selected() const override { return selectedIndex(list_); }
  void select(int index) override;

 private:
  QListWidget& list_;
};

}  // namespace pages
