// Benchmark: a duplicate-removal run driven through the result page ("Start Creating" on
// Form4, offscreen, the page shown) against the same run headless (the engine with a window
// that does nothing), on fresh copies of one generated table.
//   quorvane-gui-bench [ROWS] [REPEATS]   (defaults 100000 and 5)
// Prints each run's seconds, the best of each, and their ratio.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "ado/connection.h"
#include "db/connection_string.h"
#include "engine/duplicate_removal.h"
#include "jet/format/text.h"
#include "jet/sql/executor.h"
#include "jet/sql/statement.h"
#include "jet/store/database.h"
#include "jet/store/new_database.h"
#include "jet/store/row_inserter.h"
#include "pages/form1.h"
#include "pages/form2.h"
#include "pages/form3.h"
#include "pages/form4.h"
#include "pages/wizard.h"
#include "shell/messages.h"

namespace fs = std::filesystem;

namespace {

double since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// People (ID COUNTER, Name, City): about one row in eight repeats an earlier (Name, City).
void makeTable(const fs::path& file, size_t rows) {
  // Each row's key is (names[i % 8], i / 8 % 1000, cities[i % 7]). Names repeat every 8,000 rows
  // and cities every 7, so row i and row i + 56,000 always match on Name and City. Example:
  // 100,000 rows give 56,000 distinct keys and 44,000 repeats. Row 9 is ("Bob1", "Lisbon").
  jet::createDatabase(file, jet::format::FileVersion::Jet4);
  auto db = jet::Database::open(file, {});
  jet::sql::execute(*db, jet::sql::parse(u"CREATE TABLE People (ID COUNTER, Name TEXT(50), City TEXT(50))"));
  const char* names[] = {"Ann", "Bob", "Carla", "Dmitri", "Eve", "Farid", "Grete", "Hiro"};
  const char* cities[] = {"Oslo", "Rome", "Lisbon", "Tallinn", "Kyoto", "Lima", "Quito"};
  db->writeStatement(false, [&] {
    jet::RowInserter in(*db, db->catalog().findTable(u"People")->tdefPage());
    for (size_t i = 0; i < rows; ++i) {
      std::string name = std::string(names[i % 8]) + std::to_string(i / 8 % 1000);
      // The first value is an empty jet::Value, placed in the COUNTER column's position.
      in.insert({jet::Value{}, jet::Value{jet::format::fromUtf8(name)}, jet::Value{jet::format::fromUtf8(cities[i % 7])}});
    }
    in.finish();
  });
  db->checkpoint();
}

// Prints every message to stderr except exactly "Done.", so a normal run stays quiet and any other
// message still shows.
class SilentMessages : public shell::Messages {
 public:
  using shell::Messages::show;
  void show(const std::string& text, int, const std::string&) override {
    if (text != "Done.") std::fprintf(stderr, "message: %s\n", text.c_str());
  }
};

// Every display call does nothing and windowState always reports normal, so the headless time is
// the engine's work alone. showRecordset keeps the result recordset in result_ until the view is
// destroyed.
class NullRunView : public engine::RunView {
 public:
  void setCaption(const std::string&) override {}
  void setPointer(int) override {}
  void setProgressMaximum(long) override {}
  void setProgressValue(long) override {}
  void showRecordset(std::shared_ptr<ado::Recordset> rs) override { result_ = std::move(rs); }
  int windowState() const override { return engine::kWindowNormal; }
  void setWindowState(int) override {}
  shell::Messages& messages() override { return messages_; }
  void yield() override {}

 private:
  SilentMessages messages_;
  std::shared_ptr<ado::Recordset> result_;
};

// Gives the engine the same table, key fields and new name that throughTheResultPage picks on the
// pages: People, keyed on Name and City, into People2. The timer covers only runDuplicateRemoval.
// Failures are printed, but the time is still returned.
double headless(const fs::path& file) {
  NullRunView view;
  engine::RunInputs in;
  in.connectionString = [&] { return db::BuildConnectionString(file.string(), ""); };
  in.chosenTable = "People";
  in.keyFieldList = "`Name`, `City`";
  in.allFieldList = "[ID], [Name], [City]";
  in.newName = [] { return std::string("People2"); };
  in.listedTables = [] { return std::vector<std::string>{"People"}; };
  auto t = std::chrono::steady_clock::now();
  auto summary = engine::runDuplicateRemoval(in, view);
  double s = since(t);
  if (summary.failures) std::fprintf(stderr, "headless run: %d failures\n", summary.failures);
  return s;
}

// NoBrowser, NoDialog and AccessHere are stubs. Opening a page does nothing, the file dialog
// returns an empty path, and Access is always reported as able to start, so no page waits on the
// user.
class NoBrowser : public shell::Browser {
 public:
  void open(const std::string&) override {}
};
class NoDialog : public shell::FileDialog {
 public:
  std::string open(const shell::OpenFileRequest&) override { return {}; }
};
class AccessHere : public db::AccessProbe {
 public:
  bool canStart(const std::string&) override { return true; }
};

// Steps through the wizard in order. Form1 gets the file path, Form2 takes its first listed table,
// and Form3 adds Name and City as keys before moving on. Only the click on Form4's button is
// timed.
double throughTheResultPage(const fs::path& file, const QString& programFolder) {
  SilentMessages messages;
  shell::Settings settings;
  NoBrowser browser;
  NoDialog dialog;
  AccessHere access;
  pages::Services s;
  s.messages = &messages;
  s.settings = &settings;
  s.browser = &browser;
  s.fileDialog = &dialog;
  s.accessProbe = &access;
  s.programFolder = programFolder;
  pages::Wizard wizard(std::move(s));
  wizard.start();
  auto& f1 = wizard.form1();
  f1.Text1->setText(QString::fromStdString(file.string()));
  f1.PushButton3_Click();
  auto& f2 = wizard.form2();
  f2.List1->setCurrentRow(0);
  f2.PushButton3_Click();
  auto& f3 = wizard.form3();
  for (const char* key : {"Name", "City"}) {
    f3.List1->setCurrentItem(f3.List1->findItems(QString::fromLatin1(key), Qt::MatchExactly).first());
    f3.PushButton5_Click();
  }
  f3.PushButton3_Click();
  auto& f4 = wizard.form4();
  // Handles pending events first, so the page-setup work they carry is not counted in the timed
  // click.
  QCoreApplication::processEvents();
  auto t = std::chrono::steady_clock::now();
  f4.PushButton4_Click();
  return since(t);
}

}  // namespace

int main(int argc, char** argv) {
  // Runs offscreen without a display, unless the caller has already chosen a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const size_t rows = argc > 1 ? std::stoul(argv[1]) : 100000;
  const int repeats = argc > 2 ? std::stoi(argv[2]) : 5;

  // Holds the generated table, every copy, the settings and the program folder, and is removed
  // with its contents when main returns.
  QTemporaryDir dir;
  // Sends the pages' settings into the temporary directory, so the run neither reads nor writes
  // the user's own settings.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + QStringLiteral("/config"));
  const QString programFolder = dir.path() + QStringLiteral("/program");
  QDir().mkpath(programFolder);
  const fs::path base = fs::path(dir.path().toStdString()) / "people.mdb";
  makeTable(base, rows);

  std::vector<double> plain, page;
  for (int r = 0; r < repeats; ++r) {
    // Within each repeat, headless runs first and then the run through Form4. Each gets its own
    // fresh copy of the same generated file, so neither sees the other's People2, and changes in
    // machine load fall on both.
    for (int which = 0; which < 2; ++which) {
      const fs::path copy = fs::path(dir.path().toStdString()) / ("run" + std::to_string(r) + "-" + std::to_string(which) + ".mdb");
      fs::copy_file(base, copy);
      double s = which == 0 ? headless(copy) : throughTheResultPage(copy, programFolder);
      (which == 0 ? plain : page).push_back(s);
      // Rows per second counts all generated rows. Example: 100,000 rows in 2.500 s print 40000
      // rows/s.
      std::printf("run %d %-22s %8.3f s  %10.0f rows/s\n", r + 1, which == 0 ? "headless" : "through Form4", s,
                  static_cast<double>(rows) / s);
    }
  }
  // Takes the fastest run of each kind. A ratio above 1 means the page costs more. Example:
  // headless 2.000 s and through Form4 2.200 s print ratio 1.100.
  const double bestPlain = *std::min_element(plain.begin(), plain.end());
  const double bestPage = *std::min_element(page.begin(), page.end());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%zu rows: headless %.3f s, through Form4 %.3f s, ratio %.3f (best of %d each); peak memory %ld KiB\n",
              rows, bestPlain, bestPage, bestPage / bestPlain, repeats, usage.ru_maxrss);
  return 0;
}
