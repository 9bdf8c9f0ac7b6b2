// quorvane: the wizard. The database page is the start-up window; closing any page ends
// the program. Side files are looked for beside the executable.
#include <QApplication>
#include <QStandardPaths>
#include <QStyleFactory>

#include "app/arguments.h"
#include "db/access_check.h"
#include "pages/wizard.h"
#include "shell/box_messages.h"
#include "shell/command_line.h"
#include "shell/heap_setup.h"
#include "shell/file_dialog.h"
#include "shell/home_page.h"
#include "shell/settings.h"

int main(int argc, char** argv) {
  shell::setUpHeap(argv);
  if (auto status = app::parseProgramArguments(argc, argv, true)) return *status;
  QApplication application(argc, argv);  // takes Qt's own options out of argv
  if (auto status = app::parseProgramArguments(argc, argv, false)) return *status;
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setApplicationVersion(QString::fromLatin1(shell::versionNumber()));
  QApplication::setOrganizationName(QStringLiteral("Tarnwick"));
  QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
  // The program ends when a page is closed, not when the last window happens to be hidden.
  QApplication::setQuitOnLastWindowClosed(false);

  shell::BoxMessages messages;
  shell::Settings settings;
  shell::DesktopBrowser browser;
  shell::QtFileDialog fileDialog;
  db::WineAccessProbe accessProbe;

  pages::Services services;
  services.messages = &messages;
  services.settings = &settings;
  services.browser = &browser;
  services.fileDialog = &fileDialog;
  services.accessProbe = &accessProbe;
  services.programFolder = QCoreApplication::applicationDirPath();
  services.userDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  services.endProgram = [] { QCoreApplication::exit(0); };

  pages::Wizard wizard(std::move(services));
  wizard.start();
  if (wizard.ended()) return 0;
  return QApplication::exec();
}
