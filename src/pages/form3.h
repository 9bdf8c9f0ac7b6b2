// Form3, the field page: the user moves the fields that make two rows duplicates from the
// available list (List1) to the chosen list (List2), with the four arrow buttons or by
// double-click, while the grid previews the chosen table. "Next >" builds KeyFieldList
// from List2 and opens the result page. The page that opens this one fills List1, binds
// the grid and sets the buttons; List2 is changed only by this page's moves and is never
// cleared.
#pragma once
#include "pages/page.h"

class QGroupBox;
class QListWidget;
class QPushButton;

namespace shell {
class Trap;
}

namespace pages {

class DataGrid;

inline constexpr const char* kSelectField = "Please select a field first.";
inline constexpr const char* kForm3Help =
    "If the chosen table contains an ID (autonumber) column already, make sure it starts at 1 and moves forward "
    "consecutively such as 1 2 3 4 5 6... If it does not start at 1, delete this column from the table using Access.";

class Form3 : public Page {
 public:
  explicit Form3(Wizard& wizard);
  void Form_Load();

  void PushButton2_Click();  // "< Back"
  void PushButton3_Click();  // "Next >"
  void PushButton4_Click();  // "Help"
  void PushButton5_Click();  // ">"
  void PushButton6_Click();  // ">>"
  void PushButton7_Click();  // "<"
  void PushButton8_Click();  // "<<"
  void List1_DblClick();
  void List2_DblClick();

  // The button-state rule under the caller's trap, labels firstLabel, firstLabel + 2, ...:
  // ">" and ">>" enabled while List1 has items; "<", "<<" and "Next >" while List2 has.
  void ButtonStateRule(shell::Trap& trap, int firstLabel);

  QPushButton* PushButton4;
  QGroupBox* Frame2;
  DataGrid* DataGrid1;
  QGroupBox* Frame1;
  QListWidget* List1;
  QListWidget* List2;
  QPushButton* PushButton5;
  QPushButton* PushButton6;
  QPushButton* PushButton7;
  QPushButton* PushButton8;
  QPushButton* PushButton2;
  QPushButton* PushButton3;

 private:
  void moveSelected(QListWidget& from, QListWidget& to, const char* procedure);
  void moveAll(QListWidget& from, QListWidget& to, const char* procedure);
  void moveOnDoubleClick(QListWidget& from, QListWidget& to);
};

}  // namespace pages
