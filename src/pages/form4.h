// Form4, the result page: proposes the new table's name (ChosenTable + "2", once per run of
// the program), runs the duplicate removal on "Start Creating" with this page as its
// window (caption, pointer, progress bar, grid), and goes back to the field page,
// rebuilding its lists, buttons and preview.
//
// As the run's window the page keeps the per-row caption and progress value and puts them
// on screen only when a yield actually lets events run (and before anything else the run
// shows), so that a run of many rows is not slowed by repainting.
#pragma once
#include <string>

#include "engine/run_view.h"
#include "pages/page.h"

class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace pages {

class DataGrid;

inline constexpr const char* kForm4Help =
    "You are about to create a new table with duplicates records (rows) removed except for the first. Please choose a "
    "name for this table.";

class Form4 : public Page, public engine::RunView {
 public:
  explicit Form4(Wizard& wizard);
  void Form_Load();

  void PushButton1_Click();  // "Help"
  void PushButton2_Click();  // "< Back"
  void PushButton4_Click();  // "Start Creating"

  // engine::RunView
  void setCaption(const std::string& caption) override;
  void setPointer(int pointer) override;
  void setProgressMaximum(long maximum) override;
  void setProgressValue(long value) override;
  void showRecordset(std::shared_ptr<ado::Recordset> recordset) override;
  int windowState() const override;
  void setWindowState(int state) override;
  shell::Messages& messages() override { return flushingMessages_; }
  void yield() override;
  // Closing any page ends the program, and with it a run that is yielding.
  bool closed() const override;

  QPushButton* PushButton1;
  QGroupBox* Frame2;
  QLineEdit* Text1;
  QPushButton* PushButton2;
  QPushButton* PushButton4;
  QProgressBar* ProgressBar1;
  DataGrid* DataGrid1;

 private:
  // Puts the caption and progress value the run last set on screen.
  void flush();

  class FlushingMessages : public shell::Messages {
   public:
    explicit FlushingMessages(Form4& page) : page_(page) {}
    using shell::Messages::show;
    void show(const std::string& text, int style, const std::string& title) override;

   private:
    Form4& page_;
  };

  FlushingMessages flushingMessages_;
  std::string caption_;
  long progress_ = 0;
  bool captionPending_ = false;
  bool progressPending_ = false;
};

}  // namespace pages
