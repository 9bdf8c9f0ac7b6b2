// A wizard for tests: settings in a temporary folder, a program folder of its own, recorded
// messages, a scripted browse dialog, a browser that records, an Access probe that answers
// as told, and an end of program that is only noted.
#pragma once
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <optional>

#include "pages/wizard.h"
#include "shell/messages.h"
#include "shell/settings.h"
#include "support/database_maker.h"
#include "support/reports.h"

namespace testsupport {

class RecordingBrowser : public shell::Browser {
 public:
  void open(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

class ScriptedDialog : public shell::FileDialog {
 public:
  std::string open(const shell::OpenFileRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  std::string answer;
  std::vector<shell::OpenFileRequest> requests;
};

class FixedProbe : public db::AccessProbe {
 public:
  bool canStart(const std::string&) override { return answer; }
  bool answer = true;
};

struct Harness {
  Harness() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + QStringLiteral("/config"));
    QDir().mkpath(programFolder());
    QDir().mkpath(dataFolder());
    settings = std::make_unique<shell::Settings>();
  }
  ~Harness() {
    wizard.reset();
    shell::Trap::setFaultInjector({});
  }

  QString programFolder() const { return dir.path() + QStringLiteral("/program"); }
  QString dataFolder() const { return dir.path() + QStringLiteral("/data"); }
  QString userDataFolder() const { return dir.path() + QStringLiteral("/user-data"); }
  std::filesystem::path data(const std::string& name) const {
    return std::filesystem::path(dataFolder().toStdString()) / name;
  }
  // Puts the cursor, splash or sample the build made into the program folder.
  void shipFromBuild(const QString& relative) {
    const QString from = QStringLiteral(QUORVANE_BINARY_DIR "/src/app/") + relative;
    const QString to = programFolder() + QStringLiteral("/") + relative;
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::copy(from, to);
  }

  pages::Services services() {
    pages::Services s;
    s.messages = &messages;
    s.settings = settings.get();
    s.browser = &browser;
    s.fileDialog = &dialog;
    s.accessProbe = &probe;
    s.programFolder = programFolder();
    s.userDataFolder = userDataFolder();
    s.databaseWritable = databaseWritable;
    s.secondsSinceMidnight = [this] { return secondsSinceMidnight; };
    s.splashSeconds = splashSeconds;
    s.endProgram = [this] { ++ends; };
    return s;
  }
  pages::Wizard& start() {
    wizard = std::make_unique<pages::Wizard>(services());
    wizard->start();
    return *wizard;
  }

  std::vector<Report> reports() const { return reportsIn(messages.shown); }
  std::vector<std::string> plain() const { return plainMessages(messages.shown); }

  QTemporaryDir dir;
  shell::RecordingMessages messages;
  std::unique_ptr<shell::Settings> settings;
  RecordingBrowser browser;
  ScriptedDialog dialog;
  FixedProbe probe;
  long secondsSinceMidnight = 1;  // a time of day whose draw is not 7
  double splashSeconds = 0.2;
  std::function<bool(const QString&)> databaseWritable = shell::databaseWritable;
  int ends = 0;
  std::unique_ptr<pages::Wizard> wizard;
};

inline QStringList items(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

inline void selectItem(QListWidget* list, const QString& text) {
  const auto found = list->findItems(text, Qt::MatchExactly);
  if (!found.isEmpty()) list->setCurrentItem(found.first());
}

inline void moveMouseOver(QWidget* w, QPoint at = QPoint(3, 3)) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

}  // namespace testsupport

#include <QLineEdit>
#include <QPushButton>

#include "pages/data_grid.h"
#include "pages/list_widget_box.h"
#include "pages/form1.h"
#include "pages/form2.h"
#include "pages/form3.h"
#include "pages/form4.h"

namespace testsupport {

// shop.mdb: Customers (the worked example), Products (Code, Name; no Long Integer field)
// and Single (one field).
inline std::filesystem::path makeShop(const Harness& h, const std::string& name = "shop.mdb") {
  auto file = h.data(name);
  auto statements = customersTable();
  statements.insert(statements.end(), {"CREATE TABLE Products (Code TEXT(10), Name TEXT(30))",
                                       "INSERT INTO Products (Code, Name) VALUES ('A1', 'Anvil')",
                                       "INSERT INTO Products (Code, Name) VALUES ('A1', 'Anvil')",
                                       "INSERT INTO Products (Code, Name) VALUES ('B2', 'Bell')",
                                       "CREATE TABLE Single (Only TEXT(10))"});
  makeDatabase(file, statements);
  return file;
}

// What another program reads from the settings file now.
inline QString storedSetting(const QString& key) {
  QSettings fresh(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarnwick"), QStringLiteral("Quorvane"));
  return fresh.value(key, QStringLiteral("<absent>")).toString();
}

// From the database page to the table page with the file's tables listed.
inline pages::Form2& openTablePage(Harness& h, const std::filesystem::path& file) {
  if (!h.wizard) h.start();
  auto& f1 = h.wizard->form1();
  f1.Text1->setText(QString::fromStdString(file.string()));
  f1.PushButton3_Click();
  return h.wizard->form2();
}

// On to the field page of one table.
inline pages::Form3& openFieldPage(Harness& h, const std::filesystem::path& file, const QString& table) {
  auto& f2 = openTablePage(h, file);
  selectItem(f2.List1, table);
  f2.PushButton3_Click();
  return h.wizard->form3();
}

// Chooses the fields, in order, and goes on to the result page.
inline pages::Form4& openResultPage(Harness& h, const std::filesystem::path& file, const QString& table,
                                    const QStringList& keys) {
  auto& f3 = openFieldPage(h, file, table);
  for (const auto& k : keys) {
    selectItem(f3.List1, k);
    f3.PushButton5_Click();
  }
  f3.PushButton3_Click();
  return h.wizard->form4();
}

inline QStringList column(const pages::DataGrid* grid, int c) {
  QStringList out;
  auto* model = grid->model();
  if (!model) return out;
  for (int r = 0; r < model->rowCount(); ++r) out << model->data(model->index(r, c)).toString();
  return out;
}

inline QStringList headers(const pages::DataGrid* grid) {
  QStringList out;
  auto* model = grid->model();
  if (!model) return out;
  for (int c = 0; c < model->columnCount(); ++c) out << model->headerData(c, Qt::Horizontal).toString();
  return out;
}

// The enabled state of ">", ">>", "<", "<<" and "Next >" of the field page.
inline QString buttonStates(const pages::Form3& f3) {
  QString s;
  for (auto* b : {f3.PushButton5, f3.PushButton6, f3.PushButton7, f3.PushButton8, f3.PushButton3})
    s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
  return s;
}

}  // namespace testsupport

// Readable values in failed comparisons.
namespace QTest {
template <>
inline char* toString(const std::vector<testsupport::Report>& reports) {
  QByteArray out;
  for (const auto& r : reports) out += QByteArray::fromStdString(r.procedure) + ':' + QByteArray::number(r.label) + ' ';
  return qstrdup(out.constData());
}
template <>
inline char* toString(const std::vector<std::string>& texts) {
  QByteArray out;
  for (const auto& t : texts) out += '[' + QByteArray::fromStdString(t) + "] ";
  return qstrdup(out.constData());
}
}  // namespace QTest
