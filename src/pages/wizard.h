// Wizard: the program's windows and the values the pages share, for one run of the
// program. Each page is created the first time anything refers to it (and its load
// handler runs then), is afterwards only shown and hidden, and lives until the program
// ends. Closing any page's window ends the program (end()).
#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "db/access_check.h"
#include "shell/file_dialog.h"
#include "shell/home_page.h"
#include "shell/messages.h"
#include "shell/sample_database.h"
#include "shell/settings.h"

class QWidget;

namespace shell {
class Splash;
}

namespace pages {

class Form1;
class Form2;
class Form3;
class Form4;

// What the wizard uses of its platform: the program passes the real ones, tests their own.
struct Services {
  shell::Messages* messages = nullptr;
  shell::Settings* settings = nullptr;
  shell::Browser* browser = nullptr;
  shell::FileDialog* fileDialog = nullptr;
  db::AccessProbe* accessProbe = nullptr;
  QString programFolder;  // the executable's folder, no trailing separator
  // The user's data folder, for a copy of the sample when the one beside the program
  // cannot be written; and the test of that.
  QString userDataFolder;
  std::function<bool(const QString&)> databaseWritable = shell::databaseWritable;
  std::function<long()> secondsSinceMidnight = shell::secondsSinceMidnightNow;
  double splashSeconds = 4.0;
  // Ends the program once every window is hidden (the event loop's exit in the program).
  std::function<void()> endProgram;
};

class Wizard {
 public:
  explicit Wizard(Services services);
  ~Wizard();
  Wizard(const Wizard&) = delete;
  Wizard& operator=(const Wizard&) = delete;

  // Loads the start-up window (its load handler is the start-up sequence) and displays it,
  // unless start-up has already moved on to the table page.
  void start();

  Form1& form1();
  Form2& form2();
  Form3& form3();
  Form4& form4();
  shell::Splash& splash();
  // Whether a page has been created yet (without creating it).
  bool created(int page) const;

  // Every window hidden, then the program ends; later calls do nothing.
  void end();
  bool ended() const { return ended_; }

  const Services& services() const { return services_; }
  shell::Messages& messages() { return *services_.messages; }
  shell::Settings& settings() { return *services_.settings; }
  QString programFile(const char* relative) const { return services_.programFolder + QString::fromLatin1(relative); }

  // Shared values of the run (set by the table and field pages, read by the result page).
  std::string ChosenTable;
  std::string AllFieldList;
  std::string KeyFieldList;

 private:
  Services services_;
  std::unique_ptr<Form1> form1_;
  std::unique_ptr<Form2> form2_;
  std::unique_ptr<Form3> form3_;
  std::unique_ptr<Form4> form4_;
  std::unique_ptr<shell::Splash> splash_;
  bool ended_ = false;
};

}  // namespace pages
