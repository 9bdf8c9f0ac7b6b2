// Form2, the table page: the user tables of the database (filled by the database page's
// Next). Its Next records ChosenTable and AllFieldList, opens the table, binds the field
// page's preview grid to it, fills the field page's available fields (minus those already
// chosen), sets the field page's buttons, shows the field page and hides this one.
#pragma once
#include "pages/page.h"

class QGroupBox;
class QListWidget;
class QPushButton;

namespace pages {

inline constexpr const char* kSelectTable = "Please select a table";

class Form2 : public Page {
 public:
  explicit Form2(Wizard& wizard);
  void Form_Load();
  void PushButton2_Click();  // "< Back"
  void PushButton3_Click();  // "Next >"

  QGroupBox* Frame1;
  QListWidget* List1;
  QPushButton* PushButton2;
  QPushButton* PushButton3;
};

}  // namespace pages
