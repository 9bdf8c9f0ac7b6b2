// The start-up sequence: the saved path and password, the automatic advance, the Access
// check, the home page, the splash, the skin and the hand cursor.
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "pages/harness.h"
#include "qt_support/qt_main.h"
#include "shell/home_page.h"
#include "shell/looks.h"
#include "shell/splash.h"

using namespace testsupport;

namespace {
// Covers the wizard's start-up: what saved settings put on the database page, when it advances,
// the message when Access cannot start, the home page draw, the splash timing, the skin and the
// hand cursor. secondsWithDraw scans the seconds of one day in ascending order. It returns the
// first second whose homePageDraw is seven, or is not seven when seven is false, and -1 if there
// is none. That lets the home page test pick times without depending on how the draw is made.
long secondsWithDraw(bool seven) {
  for (long s = 0; s < 86400; ++s)
    if ((shell::homePageDraw(s) == 7) == seven) return s;
  return -1;
}
}  // namespace

class StartupTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The skin test sets a style sheet on the whole application, so it is cleared after every slot
  // to keep it out of later ones.
  void cleanup() { qApp->setStyleSheet(QString()); }

  void firstRunShowsAnEmptyDatabasePage() {
    Harness h;
    auto& w = h.start();
    QVERIFY(w.form1().isVisible());
    QCOMPARE(w.form1().Text1->text(), QString());
    QCOMPARE(w.form1().Text2->text(), QString());
    QVERIFY(!w.created(2));
    QVERIFY(h.messages.shown.empty());
    QCOMPARE(w.form1().windowTitle(), QStringLiteral("Quorvane"));
    QVERIFY(!w.form1().windowIcon().isNull());
  }

  void aStalePathIsShownForCorrection() {
    Harness h;
    h.settings->SaveSetting("Database", "/moved/away.mdb");
    h.settings->SaveSetting("Password", "pw");
    auto& w = h.start();
    QVERIFY(w.form1().isVisible());
    QCOMPARE(w.form1().Text1->text(), QStringLiteral("/moved/away.mdb"));
    QCOMPARE(w.form1().Text2->text(), QStringLiteral("pw"));
    QVERIFY(!w.created(2));
    QVERIFY(h.messages.shown.empty());
    // Starting with a missing file leaves the saved path as it was.
    QCOMPARE(storedSetting(QStringLiteral("Database")), QStringLiteral("/moved/away.mdb"));
  }

  void anUnreadableOrFolderPathGivesOneReportThenTheDatabasePage() {
    Harness h;
    const auto junk = h.data("junk.mdb");
    std::ofstream(junk) << "junk";
    // The file and the folder each run in a fresh Harness, so each sees exactly one report.
    for (const std::string& path : {junk.string(), h.dataFolder().toStdString()}) {
      Harness run;
      run.settings->SaveSetting("Database", path);
      auto& w = run.start();
      QCOMPARE(run.messages.shown.size(), size_t{1});
      QVERIFY(run.messages.shown[0].text.find(" (Error Number = ") != std::string::npos);
      QVERIFY(w.form1().isVisible());
      // After a failed advance the table page may exist, but it must not be showing.
      QVERIFY(!w.created(2) || !w.form2().isVisible());
    }
  }

  void theAccessMessageComesLastAndOnce() {
    const std::string notInstalled =
        "Access is not installed on this computer. You need to have it installed to use this software.";
    // After a successful advance to the table page.
    Harness h;
    const auto file = makeShop(h);
    h.settings->SaveSetting("Database", file.string());
    h.probe.answer = false;
    auto& w = h.start();
    QVERIFY(w.form2().isVisible());
    QCOMPARE(h.messages.shown.size(), size_t{1});
    QCOMPARE(h.messages.shown[0].text, notInstalled);
    QCOMPARE(h.messages.shown[0].style, int{shell::kPlain});
    QCOMPARE(h.messages.shown[0].title, std::string());
    // After the advance failed with its own report: that report first, then the message.
    Harness junk;
    const auto bad = junk.data("junk.mdb");
    std::ofstream(bad) << "not a database";
    junk.settings->SaveSetting("Database", bad.string());
    junk.probe.answer = false;
    junk.start();
    // The failed advance's report comes first, and the Access message comes second and last.
    QCOMPARE(junk.messages.shown.size(), size_t{2});
    QVERIFY(junk.messages.shown[0].text.find(" (Error Number = ") != std::string::npos);
    QCOMPARE(junk.messages.shown[1].text, notInstalled);
  }

  void theHomePageOpensOnlyOnTheDrawOfSeven() {
    const long seven = secondsWithDraw(true), other = secondsWithDraw(false);
    // Both kinds of second must exist within a day for the test to mean anything.
    QVERIFY(seven >= 0 && other >= 0);
    Harness h;
    h.secondsSinceMidnight = seven;
    h.start();
    QCOMPARE(h.browser.opened, std::vector<std::string>{"https://quorvane.org/"});
    Harness quiet;
    quiet.secondsSinceMidnight = other;
    quiet.start();
    QVERIFY(quiet.browser.opened.empty());
  }

  void theSplashIsUpBeforeTheDatabasePage() {
    Harness h;
    h.shipFromBuild(QStringLiteral("Splash/quorvane.png"));
    h.splashSeconds = 0.3;
    bool splashUp = false, pageUp = true;
    // The timer fires 100 ms into start(), while the 0.3-second splash is still up, so it records
    // the splash showing and the database page not yet shown.
    QTimer::singleShot(100, [&] {
      splashUp = h.wizard && h.wizard->splash().isVisible();
      pageUp = h.wizard && h.wizard->form1().isVisible();
    });
    QElapsedTimer clock;
    clock.start();
    auto& w = h.start();
    QVERIFY(clock.elapsed() >= 300);
    QVERIFY(splashUp);
    QVERIFY(!pageUp);
    QVERIFY(!w.splash().isVisible());
    QVERIFY(w.form1().isVisible());

    Harness ticked;
    ticked.shipFromBuild(QStringLiteral("Splash/quorvane.png"));
    ticked.splashSeconds = 2;
    // With ShowAgain saved as "1", start must finish well inside the 2-second splash time.
    ticked.settings->SaveSetting("ShowAgain", "1");
    clock.restart();
    ticked.start();
    QVERIFY(clock.elapsed() < 1500);
  }

  void theSkinRecoloursTheDatabasePageOnly() {
    Harness plain;
    auto& w = plain.start();
    // Without a skin, the database page and its frame are white while the other pages use the
    // button face colour.
    QCOMPARE(w.form1().palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(w.form1().Frame1->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(w.form2().palette().color(QPalette::Window), shell::buttonFace());
    QCOMPARE(w.form4().palette().color(QPalette::Window), shell::buttonFace());

    Harness skinned;
    QDir().mkpath(skinned.programFolder() + QStringLiteral("/x"));
    QFile skin(skinned.programFolder() + QStringLiteral("/x/o.cjs"));
    QVERIFY(skin.open(QIODevice::WriteOnly));
    // Any skin file makes the database page use the button face colour, and its text becomes the
    // application's style sheet unchanged.
    skin.write("QGroupBox { font-style: italic; }");
    skin.close();
    auto& s = skinned.start();
    QCOMPARE(s.form1().palette().color(QPalette::Window), shell::buttonFace());
    QCOMPARE(s.form1().Label5->palette().color(QPalette::Window), shell::buttonFace());
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QGroupBox { font-style: italic; }"));
  }

  void theHandCursorComesFromTheProgramFolder() {
    Harness without;
    const auto file = makeShop(without);
    openResultPage(without, file, QStringLiteral("Customers"), {QStringLiteral("Name")});
    auto& w = *without.wizard;
    // Without HAND-M.CUR no page gets the hand cursor, but hovering still sets the pointer code to
    // 99 on a button and 0 elsewhere.
    QVERIFY(!w.form1().hasHandCursor() && !w.form2().hasHandCursor() && !w.form3().hasHandCursor() &&
            !w.form4().hasHandCursor());
    moveMouseOver(w.form4().PushButton4);
    QCOMPARE(w.form4().mousePointer(), 99);  // the rule still switches the code
    moveMouseOver(w.form4().Text1);
    QCOMPARE(w.form4().mousePointer(), 0);

    Harness with;
    with.shipFromBuild(QStringLiteral("HAND-M.CUR"));
    const auto file2 = makeShop(with);
    openResultPage(with, file2, QStringLiteral("Customers"), {QStringLiteral("Name")});
    auto& v = *with.wizard;
    QVERIFY(v.form1().hasHandCursor() && v.form2().hasHandCursor() && v.form3().hasHandCursor() &&
            v.form4().hasHandCursor());
    moveMouseOver(v.form3().PushButton5);
    QCOMPARE(v.form3().mousePointer(), 99);
    // When the file is shipped, the pointer shown is the bitmap cursor loaded from it.
    QCOMPARE(v.form3().cursor().shape(), Qt::BitmapCursor);
    moveMouseOver(v.form3().List1->viewport());
    QCOMPARE(v.form3().mousePointer(), 0);
    // Once the pointer is set to 11, hovering the button leaves it at 11 instead of switching it
    // to 99.
    v.form3().setMousePointer(11);
    moveMouseOver(v.form3().PushButton5);
    QCOMPARE(v.form3().mousePointer(), 11);
  }
};

QUORVANE_QT_TEST(StartupTest)
#include "startup_test.moc"
