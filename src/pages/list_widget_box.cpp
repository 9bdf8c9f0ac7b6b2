#include "pages/list_widget_box.h"

namespace pages {

int selectedIndex(const QListWidget& list) {
  const auto selected = list.selectedItems();
  return selected.isEmpty() ? -1 : list.row(selected.first());
}

std::string ListWidgetBox::item(int index) const {
  if (index < 0 || index >= list_.count()) db::throwBadListIndex(index);
  return list_.item(index)->text().toStdString();
}

void ListWidgetBox::add(const std::string& text) { list_.addItem(QString::fromStdString(text)); }

// A single-selection QListWidget that loses its current item makes the neighbour current
// and selects it; a list box selects nothing when its selected item goes, and keeps any
// other selection on its item.
void ListWidgetBox::remove(int index) {
  if (index < 0 || index >= list_.count()) db::throwBadListArgument(index);
  const int selected = selectedIndex(list_);
  delete list_.takeItem(index);
  select(selected == index ? -1 : selected > index ? selected - 1 : selected);
}

void ListWidgetBox::select(int index) {
  if (index < -1 || index >= list_.count()) db::throwBadListSelection(index);
  if (index == -1) {
    list_.clearSelection();
    list_.setCurrentRow(-1);
  } else {
    list_.setCurrentRow(index);
  }
}

}  // namespace pages
