/*
 * Runs every Qt Test class registered in this program, or only the one named after "--class",
 * inside a single QApplication. The "--class Name" pair is taken out of the arguments, and the
 * rest go both to QApplication and to each QTest::qExec call. The exit code is 1 if any class
 * fails or if no class matches the name.
 */
#include "qt_support/qt_main.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTest>
#include <cstdio>
#include <cstring>

namespace qtsupport {
// A function-local static is built on first use, so registrations made by static initialisers in
// other source files never see it before it is constructed.
std::vector<std::pair<std::string, Factory>>& registry() {
  static std::vector<std::pair<std::string, Factory>> tests;
  return tests;
}
}  // namespace qtsupport

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::string only;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--class") == 0 && i + 1 < argc) {
      only = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  int qtArgc = static_cast<int>(args.size());
  QApplication app(qtArgc, args.data());
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // Tests close windows and run their own event loops, so closing the last window must not quit
  // the application.
  QApplication::setQuitOnLastWindowClosed(false);
  int failed = 0, ran = 0;
  for (auto& [name, make] : qtsupport::registry()) {
    if (!only.empty() && name != only) continue;
    auto test = make();
    ++ran;
    if (QTest::qExec(test.get(), qtArgc, args.data()) != 0) ++failed;
  }
  if (ran == 0) {
    std::fprintf(stderr, "no test class named %s\n", only.c_str());
    return 1;
  }
  return failed == 0 ? 0 : 1;
}
