// The message-box text, the dialog's filter, the home-page draw and the yield interval.
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "qt_support/qt_main.h"
#include "shell/box_messages.h"
#include "shell/error_report.h"
#include "shell/file_dialog.h"
#include "shell/home_page.h"
#include "shell/yield.h"

namespace {
class RecordingBrowser : public shell::Browser {
 public:
  void open(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};
}  // namespace

class MessagesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void reportLinesAsTheBoxShowsThem() {
    const std::string report = shell::standardReport("Disk full", "Form1.PushButton3_Click", 106);
    QCOMPARE(shell::messageBoxText(report),
             QStringLiteral("Disk full\nin Vellmark11/7/2013.Form1.PushButton3_Click at line 106\n\nPlease email "
                            "screenshot of this message to ") +
                 QString::fromLatin1(shell::kSupportAddress));
    QCOMPARE(shell::messageBoxText("a\r\n\r\nb\rc"), QStringLiteral("a\n\nb\nc"));
    QCOMPARE(shell::messageBoxText(""), QString());
  }

  void browseFilterForTheQtDialog() {
    const QStringList filters = shell::nameFilters(
        "All Microsoft Databases (*.mdb,*.accdb)|*.*db|Microsoft Database (*.mdb)|*.mdb|Microsoft 2007 Database "
        "(*.accdb)|*.accdb|");
    QCOMPARE(filters, QStringList({QStringLiteral("All Microsoft Databases (*.mdb,*.accdb) (*.*db)"),
                                   QStringLiteral("Microsoft Database (*.mdb) (*.mdb)"),
                                   QStringLiteral("Microsoft 2007 Database (*.accdb) (*.accdb)")}));
    QCOMPARE(shell::nameFilters("Text|*.txt;*.csv"), QStringList{QStringLiteral("Text (*.txt *.csv)")});
  }

  void homePageOpensOnAboutOneStartInAHundred() {
    int sevens = 0;
    std::vector<int> seen(101, 0);
    for (long s = 0; s < 86400; ++s) {
      int n = shell::homePageDraw(s);
      QVERIFY(n >= 1 && n <= 100);
      ++seen[static_cast<size_t>(n)];
      RecordingBrowser browser;
      shell::MaybeOpenHomePage(browser, s);
      if (n == 7) {
        ++sevens;
        QCOMPARE(browser.opened, std::vector<std::string>{"https://quorvane.org/"});
      } else {
        QVERIFY(browser.opened.empty());
      }
    }
    QVERIFY2(sevens > 700 && sevens < 1030, qPrintable(QString::number(sevens)));
    for (int n = 1; n <= 100; ++n) QVERIFY2(seen[static_cast<size_t>(n)] > 600, qPrintable(QString::number(n)));
    QCOMPARE(shell::homePageDraw(4711), shell::homePageDraw(4711));  // the time of day alone decides
  }

  void yieldRunsEventsAtMostOncePerInterval() {
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(0);
    QThread::msleep(10);
    QVERIFY(shell::yieldDue());
    QVERIFY2(!shell::yieldDue(), "just ran");
    // A burst of yields inside one interval runs events at most twice.
    QElapsedTimer clock;
    clock.start();
    int before = fired;
    while (clock.elapsed() < 3) shell::yieldToEvents();
    QVERIFY(fired - before <= 2);
    QThread::msleep(static_cast<unsigned long>(shell::kYieldInterval.count()) + 2);
    before = fired;
    shell::yieldToEvents();
    QVERIFY2(fired > before, "due again after the interval");
  }
};

QUORVANE_QT_TEST(MessagesTest)
#include "messages_test.moc"
