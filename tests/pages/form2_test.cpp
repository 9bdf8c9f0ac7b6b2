// The table page's Next and Back.
#include <QTest>

#include "pages/harness.h"
#include "qt_support/qt_main.h"

using namespace testsupport;

class Form2Test : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void nextWithoutASelectedTableAsksForOne() {
    Harness h;
    const auto file = makeShop(h);
    auto& f2 = openTablePage(h, file);
    // With no table selected, Next shows one plain request and stays on this page. Page 3 is never
    // created, and the mouse pointer value goes back to 0.
    f2.List1->clearSelection();
    QTest::mouseClick(f2.PushButton3, Qt::LeftButton);
    QCOMPARE(h.plain(), std::vector<std::string>{"Please select a table"});
    QVERIFY(f2.isVisible());
    QVERIFY(!h.wizard->created(3));
    QCOMPARE(f2.mousePointer(), 0);

    // A second harness opens a database with no tables, so no selection is possible. Next gives
    // the same request.
    Harness empty;
    const auto none = empty.data("none.mdb");
    makeDatabase(none, {});
    auto& e2 = openTablePage(empty, none);
    e2.PushButton3_Click();
    QCOMPARE(empty.plain(), std::vector<std::string>{"Please select a table"});
  }

  void fieldListsOfOneAndOfSeveralFields() {
    Harness h;
    const auto file = makeShop(h);
    auto& f3 = openFieldPage(h, file, QStringLiteral("Single"));
    // AllFieldList wraps each field name in brackets and joins them with ", ". A single-field
    // table has no separator.
    QCOMPARE(h.wizard->AllFieldList, std::string("[Only]"));
    QCOMPARE(items(f3.List1), QStringList{"Only"});
    h.wizard->form3().PushButton2_Click();
    selectItem(h.wizard->form2().List1, QStringLiteral("Products"));
    h.wizard->form2().PushButton3_Click();
    QCOMPARE(h.wizard->ChosenTable, std::string("Products"));
    // The second Next replaces the list with Products' two fields instead of adding them to
    // Single's.
    QCOMPARE(h.wizard->AllFieldList, std::string("[Code], [Name]"));  // rebuilt, not added to
    QCOMPARE(headers(f3.DataGrid1), (QStringList{"Code", "Name"}));
    QVERIFY(h.reports().empty());
  }

  void anotherTableKeepsTheChosenFields() {
    Harness h;
    const auto file = makeShop(h);
    auto& f3 = openFieldPage(h, file, QStringLiteral("Customers"));
    // Name is chosen under Customers. When Products is opened afterwards, List2 keeps Name, and
    // Products' own Name is left out of List1.
    selectItem(f3.List1, QStringLiteral("Name"));
    f3.PushButton5_Click();
    f3.PushButton2_Click();
    auto& f2 = h.wizard->form2();
    selectItem(f2.List1, QStringLiteral("Products"));
    f2.PushButton3_Click();
    QCOMPARE(items(f3.List2), QStringList{"Name"});
    QCOMPARE(items(f3.List1), QStringList{"Code"});  // Products' Name is already chosen
    // buttonStates gives one character per button, and every button stays enabled after switching
    // tables.
    QCOMPARE(buttonStates(f3), QStringLiteral("11111"));
  }

  void everyFieldChosenLeavesTheArrowsOnAnEmptyList() {
    Harness h;
    const auto file = makeShop(h);
    auto& f3 = openFieldPage(h, file, QStringLiteral("Customers"));
    f3.PushButton6_Click();
    f3.PushButton2_Click();
    h.wizard->form2().PushButton3_Click();
    QCOMPARE(f3.List1->count(), 0);
    // ">>" emptied List1 into List2 before Back. On the next Next, the button states are worked
    // out while List1 still holds Products' fields, so all five buttons stay enabled.
    QCOMPARE(buttonStates(f3), QStringLiteral("11111"));  // decided before the chosen fields left the list
  }

  void aVanishedDatabaseGivesAReportPerStatementAndStillMovesOn() {
    Harness h;
    const auto file = makeShop(h);
    auto& f2 = openTablePage(h, file);
    // Deleting the file after the table page opened makes each later database statement fail. Each
    // failure is reported under its own label, and Next still moves to an empty page 3.
    std::filesystem::remove(file);
    f2.PushButton3_Click();
    QCOMPARE(h.reports(), (std::vector<Report>{{"Form2.PushButton3_Click", 112},
                                               {"Form2.PushButton3_Click", 124},
                                               {"Form2.PushButton3_Click", 126},
                                               {"Form2.PushButton3_Click", 128}}));
    auto& f3 = h.wizard->form3();
    QVERIFY(f3.isVisible());
    QVERIFY(!f2.isVisible());
    QCOMPARE(f3.List1->count(), 0);
    QVERIFY(f3.DataGrid1->model() == nullptr);
    // With nothing loaded, all five buttons end up disabled. ChosenTable was still set before the
    // failures.
    QCOMPARE(buttonStates(f3), QStringLiteral("00000"));
    QCOMPARE(f2.mousePointer(), 0);
    QCOMPARE(h.wizard->ChosenTable, std::string("Customers"));
  }

  void theSeparatorsComeOnlyAtTheEnd() {
    Harness h;
    const auto file = makeShop(h);
    openTablePage(h, file);
    // A failure at label 140 skips the step that adds ", " between names, so the bracketed names
    // are simply run together.
    FaultAt fault("Form2.PushButton3_Click", {140});
    h.wizard->form2().PushButton3_Click();
    QCOMPARE(h.wizard->AllFieldList, std::string("[ID][Name][City]"));
    QCOMPARE(h.reports(), (std::vector<Report>{{"Form2.PushButton3_Click", 140}}));
    QVERIFY(h.wizard->form3().isVisible());
  }

  void aFailingTestEntersItsBranch() {
    Harness h;
    const auto file = makeShop(h);
    openTablePage(h, file);
    // A failure at label 152 counts as a true condition, so its branch runs. The field list still
    // fills with all three Customers fields.
    FaultAt fault("Form2.PushButton3_Click", {152});
    h.wizard->form2().PushButton3_Click();
    // List2 is empty either way; the failed test disabled "<", "<<" and "Next >" as its
    // branch does, and the rest of Next ran.
    QCOMPARE(buttonStates(h.wizard->form3()), QStringLiteral("11000"));
    QCOMPARE(h.reports(), (std::vector<Report>{{"Form2.PushButton3_Click", 152}}));
    QCOMPARE(items(h.wizard->form3().List1), (QStringList{"ID", "Name", "City"}));
  }

  void backShowsTheDatabasePage() {
    Harness h;
    const auto file = makeShop(h);
    auto& f2 = openTablePage(h, file);
    QTest::mouseClick(f2.PushButton2, Qt::LeftButton);
    QVERIFY(h.wizard->form1().isVisible());
    QVERIFY(!f2.isVisible());
    // A failure at label 100 is reported, and page 2 still ends up hidden after its Back handler.
    FaultAt fault("Form2.PushButton2_Click", {100});
    f2.show();
    h.wizard->form1().hide();
    f2.PushButton2_Click();
    QCOMPARE(h.reports(), (std::vector<Report>{{"Form2.PushButton2_Click", 100}}));
    QVERIFY(!f2.isVisible());
  }
};

QUORVANE_QT_TEST(Form2Test)
#include "form2_test.moc"
