// The whole job through the four pages, on a database the test makes, and the program's
// lifetime: a restart with a saved database, closing any page (during a run too).
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "jet/check/integrity.h"
#include "pages/harness.h"
#include "qt_support/qt_main.h"
#include "shell/splash.h"

using namespace testsupport;

class WizardTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void wholeJobThroughEveryPage() {
    Harness h;
    const auto file = makeShop(h);
    auto& w = h.start();
    auto& f1 = w.form1();
    QVERIFY(f1.isVisible());
    QCOMPARE(f1.Text1->text(), QString());
    QVERIFY(!w.created(2));

    // Typing the path: the setting follows every keystroke.
    const QString path = QString::fromStdString(file.string());
    for (qsizetype i = 0; i < path.size(); ++i) {
      QTest::keyClick(f1.Text1, path[i].toLatin1());
      QCOMPARE(storedSetting(QStringLiteral("Database")), path.left(i + 1));
    }
    QCOMPARE(f1.Text1->text(), path);

    QTest::mouseClick(f1.PushButton3, Qt::LeftButton);
    auto& f2 = w.form2();
    QVERIFY(f2.isVisible());
    QVERIFY(!f1.isVisible());
    QCOMPARE(items(f2.List1), (QStringList{"Customers", "Products", "Single"}));
    QCOMPARE(pages::selectedIndex(*f2.List1), 0);

    QTest::mouseClick(f2.PushButton3, Qt::LeftButton);
    auto& f3 = w.form3();
    QVERIFY(f3.isVisible());
    QVERIFY(!f2.isVisible());
    QCOMPARE(w.ChosenTable, std::string("Customers"));
    QCOMPARE(w.AllFieldList, std::string("[ID], [Name], [City]"));
    QCOMPARE(items(f3.List1), (QStringList{"ID", "Name", "City"}));
    QCOMPARE(pages::selectedIndex(*f3.List1), 0);
    QCOMPARE(headers(f3.DataGrid1), (QStringList{"ID", "Name", "City"}));
    QCOMPARE(column(f3.DataGrid1, 1), (QStringList{"Ann", "Bob", "ann", "Ann", "Bob", "Bob"}));
    QCOMPARE(column(f3.DataGrid1, 2), (QStringList{"Oslo", "Rome", "Oslo", "Oslo", "", ""}));  // Null shows empty
    QCOMPARE(buttonStates(f3), QStringLiteral("11000"));
    QCOMPARE(f2.mousePointer(), 0);

    selectItem(f3.List1, QStringLiteral("City"));
    QTest::mouseClick(f3.PushButton5, Qt::LeftButton);
    QCOMPARE(buttonStates(f3), QStringLiteral("11111"));
    selectItem(f3.List1, QStringLiteral("Name"));
    QTest::mouseClick(f3.PushButton5, Qt::LeftButton);
    QCOMPARE(items(f3.List1), QStringList{"ID"});
    QCOMPARE(items(f3.List2), (QStringList{"City", "Name"}));

    QTest::mouseClick(f3.PushButton3, Qt::LeftButton);
    auto& f4 = w.form4();
    QVERIFY(f4.isVisible());
    QVERIFY(!f3.isVisible());
    QCOMPARE(w.KeyFieldList, std::string("`City`, `Name`"));
    QCOMPARE(f4.Text1->text(), QStringLiteral("Customers2"));
    QCOMPARE(f4.windowTitle(), QStringLiteral("Quorvane"));

    QTest::mouseClick(f4.PushButton4, Qt::LeftButton);
    QCOMPARE(h.plain(), std::vector<std::string>{"Done."});
    QVERIFY(h.reports().empty());
    QCOMPARE(column(f4.DataGrid1, 0), (QStringList{"1", "2", "3", "5"}));
    QCOMPARE(headers(f4.DataGrid1), (QStringList{"ID", "Name", "City"}));
    QCOMPARE(f4.windowTitle(), QStringLiteral("Quorvane"));
    QCOMPARE(f4.ProgressBar1->value(), 0);
    QCOMPARE(f4.mousePointer(), 0);
    QCOMPARE(tableNames(file), (std::vector<std::string>{"Customers", "Products", "Single", "Customers2"}));
    QCOMPARE(queryRows(file, "SELECT ID FROM Customers2 ORDER BY ID"),
             (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}, {"5"}}));

    // Back from the result page rebuilds the field page.
    QTest::mouseClick(f4.PushButton2, Qt::LeftButton);
    QVERIFY(f3.isVisible());
    QVERIFY(!f4.isVisible());
    QCOMPARE(items(f3.List1), QStringList{"ID"});
    QCOMPARE(items(f3.List2), (QStringList{"City", "Name"}));
    QCOMPARE(column(f3.DataGrid1, 0).size(), 6);
    QCOMPARE(buttonStates(f3), QStringLiteral("11111"));

    // Back twice, and forward again: the table list is refilled without repeats, the chosen
    // fields stay chosen, and the new name keeps what it held.
    QTest::mouseClick(f3.PushButton2, Qt::LeftButton);
    QVERIFY(f2.isVisible());
    QTest::mouseClick(f2.PushButton2, Qt::LeftButton);
    QVERIFY(f1.isVisible());
    QVERIFY(!f2.isVisible());
    QCOMPARE(f1.Text1->text(), path);
    QTest::mouseClick(f1.PushButton3, Qt::LeftButton);
    QCOMPARE(items(f2.List1), (QStringList{"Customers", "Products", "Single", "Customers2"}));
    QTest::mouseClick(f2.PushButton3, Qt::LeftButton);
    QCOMPARE(items(f3.List1), QStringList{"ID"});
    QCOMPARE(items(f3.List2), (QStringList{"City", "Name"}));
    QTest::mouseClick(f3.PushButton3, Qt::LeftButton);
    QCOMPARE(f4.Text1->text(), QStringLiteral("Customers2"));
    QCOMPARE(w.KeyFieldList, std::string("`City`, `Name`"));
    QVERIFY(h.reports().empty());
    QCOMPARE(h.ends, 0);
  }

  // The same job on a copy of a file Access 97 made: the run writes the new table in the
  // Access 97 format, and the file checks clean.
  void wholeJobOnAnAccessNinetySevenFile() {
    const std::filesystem::path fixture = QUORVANE_SOURCE_DIR "/../shared/fixtures/V1997/test.mdb";
    if (!std::filesystem::exists(fixture)) QSKIP("the shared fixtures are not present (../shared/fixtures)");
    Harness h;
    const auto file = h.data("test97.mdb");
    std::filesystem::copy_file(fixture, file);
    const auto source = queryRows(file, "SELECT [A], [B], [C] FROM [Table1]");
    auto& f4 = openResultPage(h, file, QStringLiteral("Table1"), {QStringLiteral("A")});
    QCOMPARE(f4.Text1->text(), QStringLiteral("Table12"));
    QTest::mouseClick(f4.PushButton4, Qt::LeftButton);
    QCOMPARE(h.plain(), std::vector<std::string>{"Done."});
    QVERIFY(h.reports().empty());
    QCOMPARE(queryRows(file, "SELECT [A], [B], [C] FROM [Table12]"), source);  // no two rows share A
    auto db = jet::Database::open(file, {});
    QCOMPARE(jet::check::checkDatabase(*db).size(), size_t{0});
  }

  void restartWithTheSavedDatabaseGoesStraightToTheTablePage() {
    Harness h;
    const auto file = makeShop(h);
    h.settings->SaveSetting("Database", file.string());
    h.settings->SaveSetting("Password", "");
    h.probe.answer = false;
    auto& w = h.start();
    QVERIFY(w.form2().isVisible());
    QVERIFY2(!w.form1().isVisible(), "the start-up window stays hidden after the advance");
    QCOMPARE(items(w.form2().List1), (QStringList{"Customers", "Products", "Single"}));
    QCOMPARE(h.plain(), std::vector<std::string>{db::kAccessNotInstalled});
    QCOMPARE(storedSetting(QStringLiteral("Database")), QString::fromStdString(file.string()));
    QCOMPARE(storedSetting(QStringLiteral("Password")), QString());
  }

  void closingAnyPageEndsTheProgram() {
    // A wizard whose end leaves the event loop, as the program's does.
    auto startEndingTheLoop = [](Harness& h) {
      auto services = h.services();
      services.endProgram = [&h] {
        ++h.ends;
        QCoreApplication::exit(0);
      };
      h.wizard = std::make_unique<pages::Wizard>(std::move(services));
      h.wizard->start();
    };
    // Runs the program's event loop: its exit code, or -1 when it has not ended in 20 s.
    auto runTheProgram = [] {
      QTimer guard;
      guard.setSingleShot(true);
      QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
      guard.start(20000);
      return QApplication::exec();
    };
    // The close box, as the window system delivers it.
    auto closeBox = [](QWidget* window) { window->windowHandle()->close(); };

    for (int page = 1; page <= 4; ++page) {
      Harness h;
      const auto file = makeShop(h);
      startEndingTheLoop(h);
      openResultPage(h, file, QStringLiteral("Customers"), {QStringLiteral("Name")});
      auto& w = *h.wizard;
      QWidget* target = page == 1 ? static_cast<QWidget*>(&w.form1())
                        : page == 2 ? static_cast<QWidget*>(&w.form2())
                        : page == 3 ? static_cast<QWidget*>(&w.form3())
                                    : static_cast<QWidget*>(&w.form4());
      target->show();
      QTimer::singleShot(0, target, [&] { closeBox(target); });
      QCOMPARE(runTheProgram(), 0);
      QCOMPARE(h.ends, 1);
      QVERIFY(w.ended());
      for (QWidget* win : std::initializer_list<QWidget*>{&w.form1(), &w.form2(), &w.form3(), &w.form4(), &w.splash()})
        QVERIFY(!win->isVisible());
    }

    // During a run: the run stops where it yields and the program ends; the new table is
    // not written, "Done." is not shown, the chosen table is as it was and the scratch
    // table stays for the next run to drop.
    Harness h;
    const auto people = h.data("people.mdb");
    makePeopleTable(people, 20000);
    startEndingTheLoop(h);
    auto& f4 = openResultPage(h, people, QStringLiteral("People"), {QStringLiteral("Name"), QStringLiteral("City")});
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (!f4.windowTitle().startsWith(QStringLiteral("Processing"))) return;
      closer.stop();
      closeBox(&f4);
    });
    closer.start(0);
    QTimer::singleShot(0, &f4, [&] { QTest::mouseClick(f4.PushButton4, Qt::LeftButton); });
    QCOMPARE(runTheProgram(), 0);
    QVERIFY(!closer.isActive());
    QCOMPARE(h.ends, 1);
    QVERIFY(h.messages.shown.empty());
    QCOMPARE(tableNames(people), (std::vector<std::string>{"People", "TEMP_TABLE_CREATED_BY_MORVANTH"}));
    QCOMPARE(queryRows(people, "SELECT ID FROM People").size(), size_t{20000});
  }
};

QUORVANE_QT_TEST(WizardTest)
#include "wizard_test.moc"
