// Form1, the database page and the start-up window. The user names the database file
// (typed, browsed for, or the sample beside the program) and its password; both are saved
// on every change. "Next >" proves the database opens by listing its tables, fills the
// table page's list, shows the table page and hides this one. Its load handler is the
// program's start-up sequence.
#pragma once
#include <string>

#include "pages/page.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pages {

inline constexpr const char* kForm1Help =
    "This program compares all rows with one another to find duplicate rows. This program does not find duplicate "
    "columns.";
inline constexpr const char* kBrowseTitle = "Select Access Database";
inline constexpr const char* kBrowseFilter =
    "All Microsoft Databases (*.mdb,*.accdb)|*.*db|Microsoft Database (*.mdb)|*.mdb|Microsoft 2007 Database "
    "(*.accdb)|*.accdb|";
inline constexpr long kBrowseFlags = 0x280001;  // OFN_READONLY | OFN_EXPLORER | OFN_LONGNAMES

class Form1 : public Page {
 public:
  explicit Form1(Wizard& wizard);

  // The start-up sequence: skin, centring, the occasional home page, the splash, caption
  // and icon, the hand cursor, the saved path and password, the automatic "Next >" when the
  // saved path exists, the Access check.
  void Form_Load();

  void PushButton1_Click();  // "Load Sample/Example Database"
  void PushButton3_Click();  // "Next >"
  void PushButton4_Click();  // "Help"
  void PushButton5_Click();  // "..." browse
  void Text1_Change();
  void Text2_Change();
  void Text1_GotFocus();
  void Text2_GotFocus();

  // The connection string from Text1 (path) and Text2 (password) as they are now.
  std::string BuildConnectionString() const;

  QPushButton* PushButton4;
  QGroupBox* Frame1;
  QLabel* Label5;
  QLineEdit* Text1;
  QPushButton* PushButton5;
  QLabel* lblPassword;
  QLineEdit* Text2;
  QPushButton* PushButton1;
  QPushButton* PushButton3;
};

}  // namespace pages
