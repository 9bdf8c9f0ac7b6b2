// The message boxes and their text, the dialog's filter, the home-page draw and the yield
// interval.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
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
// Records each URL it is asked to open instead of opening it, so MaybeOpenHomePage can be checked
// without a browser.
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
    // CRLF and a lone CR each become one newline. So "a\r\n\r\nb\rc" gives "a\n\nb\nc", and the
    // report's two CRs give the blank line before the support request.
    QCOMPARE(shell::messageBoxText("a\r\n\r\nb\rc"), QStringLiteral("a\n\nb\nc"));
    QCOMPARE(shell::messageBoxText(""), QString());
  }

  void boxesShowTheirIconAndTitleWithOneOkButton() {
    struct Box {
      QMessageBox::Icon icon = QMessageBox::NoIcon;
      QString title, text;
      QList<QMessageBox::StandardButton> buttons;
      bool open = false;
    };
    // Shows a message through the wizard's boxes; what the box looked like when it was up,
    // after a press on its OK button closed it.
    auto shown = [](const std::string& text, int style, const std::string& title) {
      Box seen;
      QTimer look;
      // show() does not return while its box is up, so this inspection runs from a 10 ms timer
      // inside the box's own loop. It records the first visible QMessageBox, stops the timer so it
      // is read only once, and clicks the box's first button so that show() can return.
      QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          auto* box = qobject_cast<QMessageBox*>(w);
          if (!box || !box->isVisible()) continue;
          seen = {box->icon(), box->windowTitle(), box->text(), {}, true};
          for (QAbstractButton* b : box->buttons()) seen.buttons << box->standardButton(b);
          look.stop();
          QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        }
      });
      look.start(10);
      shell::BoxMessages().show(text, style, title);
      return seen;
    };
    // kPlain with an empty title gives no icon and a default title.
    const Box plain = shown("Done.", shell::kPlain, "");
    QVERIFY(plain.open);
    QCOMPARE(plain.icon, QMessageBox::NoIcon);
    QCOMPARE(plain.title, QStringLiteral("Quorvane"));
    QCOMPARE(plain.text, QStringLiteral("Done."));
    QCOMPARE(plain.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});

    // kExclamation maps to the Warning icon, and the report's CR and LF characters reach the box
    // as newlines.
    const Box report = shown(shell::standardReport("Disk full", "Form4.PushButton4_Click", 198), shell::kExclamation,
                             "Application Error");
    QVERIFY(report.open);
    QCOMPARE(report.icon, QMessageBox::Warning);
    QCOMPARE(report.title, QStringLiteral("Application Error"));
    QVERIFY2(report.text.startsWith(QStringLiteral("Disk full\nin Vellmark11/7/2013.Form4.PushButton4_Click at line 198\n\n")),
             qPrintable(report.text));
    QCOMPARE(report.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
  }

  void browseFilterForTheQtDialog() {
    // The string is read as "description|pattern" pairs, each giving "description (pattern)". The
    // trailing '|' adds no empty filter.
    const QStringList filters = shell::nameFilters(
        "All Microsoft Databases (*.mdb,*.accdb)|*.*db|Microsoft Database (*.mdb)|*.mdb|Microsoft 2007 Database "
        "(*.accdb)|*.accdb|");
    QCOMPARE(filters, QStringList({QStringLiteral("All Microsoft Databases (*.mdb,*.accdb) (*.*db)"),
                                   QStringLiteral("Microsoft Database (*.mdb) (*.mdb)"),
                                   QStringLiteral("Microsoft 2007 Database (*.accdb) (*.accdb)")}));
    // Semicolons between patterns become the spaces that Qt's dialog expects.
    QCOMPARE(shell::nameFilters("Text|*.txt;*.csv"), QStringList{QStringLiteral("Text (*.txt *.csv)")});
  }

  void homePageOpensOnAboutOneStartInAHundred() {
    int sevens = 0;
    std::vector<int> seen(101, 0);
    std::vector<int> draws;
    // Every second of one day is tried. A second whose draw is 7, and only such a second, must
    // open the home page.
    for (long s = 0; s < 86400; ++s) {
      int n = shell::homePageDraw(s);
      QVERIFY(n >= 1 && n <= 100);
      draws.push_back(n);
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
    // With 86400 seconds spread over 100 values, about 864 sevens are expected. The bounds allow
    // for the spread of the draw, and each value must come up more than 600 times.
    QVERIFY2(sevens > 700 && sevens < 1030, qPrintable(QString::number(sevens)));
    for (int n = 1; n <= 100; ++n) QVERIFY2(seen[static_cast<size_t>(n)] > 600, qPrintable(QString::number(n)));
    // The time of day alone decides: drawn again in the reverse order (so that no state can
    // carry over from the draw before), every second gives the same number.
    for (long s = 86399; s >= 0; --s) QCOMPARE(shell::homePageDraw(s), draws[static_cast<size_t>(s)]);
  }

  void yieldRunsEventsAtMostOncePerInterval() {
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    // A zero-interval timer gives the event loop something to count. The 10 ms sleep lets the
    // yield interval pass, so the first yieldDue is true.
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
    // Sleeping the whole interval plus 2 ms makes the next yield due, so it must run the pending
    // timer.
    QThread::msleep(static_cast<unsigned long>(shell::kYieldInterval.count()) + 2);
    before = fired;
    shell::yieldToEvents();
    QVERIFY2(fired > before, "due again after the interval");
  }
};

QUORVANE_QT_TEST(MessagesTest)
#include "messages_test.moc"
