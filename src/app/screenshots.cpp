// quorvane-screenshots PROGRAM_FOLDER OUTDIR: walks the wizard through the sample database
// (a copy, in a program folder of its own under the temporary folder) and saves a picture
// of the splash and of every page: splash.png, form1.png ... form4.png. Run under a display
// server (scripts/screenshots.sh uses Xvfb); settings go to a temporary folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QListWidget>
#include <QSettings>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "pages/form1.h"
#include "pages/form2.h"
#include "pages/form3.h"
#include "pages/form4.h"
#include "pages/wizard.h"
#include "shell/pointer.h"
#include "shell/splash.h"
#include "shell/yield.h"

namespace {

// Messages go to standard error instead of a box, so nothing waits on a user.
class Quiet : public shell::Messages {
 public:
  using shell::Messages::show;
  void show(const std::string& text, int, const std::string&) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
};
class NoBrowser : public shell::Browser {
 public:
  void open(const std::string&) override {}
};
class NoDialog : public shell::FileDialog {
 public:
  // Always returns an empty path.
  std::string open(const shell::OpenFileRequest&) override { return {}; }
};
class AccessHere : public db::AccessProbe {
 public:
  // canStart answers true for every path.
  bool canStart(const std::string&) override { return true; }
};

// Runs pending events twenty times, 10 ms apart (about 200 ms), so layout and painting finish
// before a picture is taken.
void settle() {
  for (int i = 0; i < 20; ++i) {
    shell::processPendingEvents();
    QThread::msleep(10);
  }
}

// Settles first, then grabs the widget and logs whether it was saved.
bool save(QWidget& window, const QString& path) {
  settle();
  bool ok = window.grab().save(path);
  std::fprintf(stderr, "%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
  return ok;
}

void select(QListWidget* list, const QString& text) {
  const auto found = list->findItems(text, Qt::MatchExactly);
  // Does nothing when no item has exactly that text.
  if (!found.isEmpty()) list->setCurrentItem(found.first());
}

bool copy(const QString& from, const QString& to) {
  QDir().mkpath(QFileInfo(to).absolutePath());
  // The old target is removed first, because QFile::copy does not overwrite an existing file.
  QFile::remove(to);
  return QFile::copy(from, to);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorvane-screenshots PROGRAM_FOLDER OUTDIR\n");
    return 2;
  }
  const QString source = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(out);

  // Settings go to a temporary folder that is deleted with config, so the user's own settings are
  // neither read nor changed.
  QTemporaryDir config;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  const QString folder = QDir::tempPath() + QStringLiteral("/Quorvane");
  // The folder is emptied first so no file from an earlier run remains.
  QDir(folder).removeRecursively();
  // The copies run in order and stop at the first failure.
  bool ok = copy(source + "/Samples/sample.mdb", folder + "/Samples/sample.mdb") &&
            copy(source + "/Splash/quorvane.png", folder + "/Splash/quorvane.png") &&
            copy(source + "/HAND-M.CUR", folder + "/HAND-M.CUR");
  if (!ok) {
    std::fprintf(stderr, "quorvane-screenshots: %s lacks the sample, the splash or the cursor\n", argv[1]);
    return 1;
  }

  Quiet messages;
  shell::Settings settings;
  NoBrowser browser;
  NoDialog dialog;
  AccessHere access;
  pages::Services services;
  services.messages = &messages;
  services.settings = &settings;
  services.browser = &browser;
  services.fileDialog = &dialog;
  services.accessProbe = &access;
  services.programFolder = folder;
  // Two seconds of splash, long enough for the 1.2-second timer below to fall inside it.
  services.splashSeconds = 2.0;
  pages::Wizard wizard(std::move(services));

  // The splash is up during start-up's pause.
  QTimer::singleShot(1200, [&] { ok = save(wizard.splash(), out + "/splash.png") && ok; });
  wizard.start();

  pages::Form1& f1 = wizard.form1();
  f1.PushButton1_Click();
  ok = save(f1, out + "/form1.png") && ok;

  f1.PushButton3_Click();
  ok = save(wizard.form2(), out + "/form2.png") && ok;

  wizard.form2().PushButton3_Click();
  pages::Form3& f3 = wizard.form3();
  // The Name and City fields are each selected and followed by the same button before the third
  // page's picture.
  select(f3.List1, QStringLiteral("Name"));
  f3.PushButton5_Click();
  select(f3.List1, QStringLiteral("City"));
  f3.PushButton5_Click();
  ok = save(f3, out + "/form3.png") && ok;

  f3.PushButton3_Click();
  pages::Form4& f4 = wizard.form4();
  f4.PushButton4_Click();
  ok = save(f4, out + "/form4.png") && ok;

  // The hand cursor, four times its size on a light ground.
  if (auto hand = shell::loadCursorFile(folder + "/HAND-M.CUR")) {
    QImage big(128, 128, QImage::Format_RGB32);
    big.fill(QColor(0xdd, 0xe6, 0xf2));
    QPainter p(&big);
    p.drawPixmap(QRect(0, 0, 128, 128), hand->pixmap());
    p.end();
    ok = big.save(out + "/hand-cursor.png") && ok;
  }

  // The copied program folder is removed before the status is returned.
  QDir(folder).removeRecursively();
  return ok ? 0 : 1;
}
