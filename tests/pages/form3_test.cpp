// The field page: moves, the button-state rule, double-clicks, Next.
#include <QTest>

#include "pages/harness.h"
#include "qt_support/qt_main.h"

using namespace testsupport;

// init gives each slot a fresh harness with page 3 open on Customers, listing ID, Name and City.
// cleanup destroys the harness so no page state carries over to the next slot.
class Form3Test : public QObject {
  Q_OBJECT
  std::unique_ptr<Harness> h_;
  // f3_ points into the page owned by h_'s wizard. It is only valid between init and cleanup.
  pages::Form3* f3_ = nullptr;

 private Q_SLOTS:
  void init() {
    h_ = std::make_unique<Harness>();
    f3_ = &openFieldPage(*h_, makeShop(*h_), QStringLiteral("Customers"));
  }
  void cleanup() { h_.reset(); }

  void arrowWithNothingSelectedAsksForAField() {
    auto& f3 = *f3_;
    f3.PushButton5_Click();  // ID, the selected item, goes over; List2 then has no selection
    f3.List1->clearSelection();
    // The states are saved before the two refused moves so the test can show that a refused move
    // leaves every button unchanged.
    const QString states = buttonStates(f3);
    QTest::mouseClick(f3.PushButton5, Qt::LeftButton);
    // PushButton7, the "<" button, is pressed while List2 has no selection, so it gives the same
    // request as ">".
    QTest::mouseClick(f3.PushButton7, Qt::LeftButton);
    QCOMPARE(h_->plain(), (std::vector<std::string>{"Please select a field first.", "Please select a field first."}));
    QCOMPARE(items(f3.List1), (QStringList{"Name", "City"}));
    QCOMPARE(items(f3.List2), QStringList{"ID"});
    QCOMPARE(buttonStates(f3), states);
  }

  void aMoveLeavesNothingSelectedSoTheNextClickAsks() {
    auto& f3 = *f3_;
    // Right after opening, List1's first item is selected. That is why a bare ">" moves ID.
    QCOMPARE(pages::selectedIndex(*f3.List1), 0);
    f3.PushButton5_Click();
    QCOMPARE(items(f3.List2), QStringList{"ID"});
    // A move leaves List1 with no selection, so pressing ">" again only asks for a field.
    QCOMPARE(pages::selectedIndex(*f3.List1), -1);
    f3.PushButton5_Click();
    QCOMPARE(h_->plain(), std::vector<std::string>{"Please select a field first."});
    QCOMPARE(items(f3.List2), QStringList{"ID"});
  }

  void theRuleFollowsWhichListHasItems() {
    auto& f3 = *f3_;
    f3.PushButton8_Click();  // "<<" with nothing chosen: only the rule runs
    // "11000" is the state for an empty List2: the first two buttons are on and the last three
    // off. The form2 test names the last three as "<", "<<" and "Next >".
    QCOMPARE(buttonStates(f3), QStringLiteral("11000"));
    selectItem(f3.List1, QStringLiteral("Name"));
    f3.PushButton5_Click();
    QCOMPARE(buttonStates(f3), QStringLiteral("11111"));
    f3.PushButton6_Click();
    // ">>" adds List1's remaining items after Name, in their order, leaving List1 empty.
    QCOMPARE(buttonStates(f3), QStringLiteral("00111"));
    QCOMPARE(items(f3.List2), (QStringList{"Name", "ID", "City"}));
    f3.PushButton6_Click();  // ">>" on an empty list moves nothing
    QCOMPARE(buttonStates(f3), QStringLiteral("00111"));
    selectItem(f3.List2, QStringLiteral("ID"));
    f3.PushButton7_Click();
    // "<" sends ID back into the now-empty List1. With both lists holding items, all five buttons
    // are on.
    QCOMPARE(items(f3.List1), QStringList{"ID"});
    QCOMPARE(buttonStates(f3), QStringLiteral("11111"));
    f3.PushButton8_Click();
    QCOMPARE(items(f3.List1), (QStringList{"ID", "Name", "City"}));  // returned at the end, in List2's order
    QCOMPARE(buttonStates(f3), QStringLiteral("11000"));
    QVERIFY(h_->messages.shown.empty());
  }

  void keyFieldsFollowTheOrderOfChoosing() {
    auto& f3 = *f3_;
    // KeyFieldList follows List2's order, which is the order of choosing. Each name is wrapped in
    // backticks and joined with ", ".
    for (const char* name : {"City", "ID", "Name"}) {
      selectItem(f3.List1, QString::fromLatin1(name));
      f3.PushButton5_Click();
    }
    f3.PushButton3_Click();
    QCOMPARE(h_->wizard->KeyFieldList, std::string("`City`, `ID`, `Name`"));
    QVERIFY(h_->wizard->form4().isVisible());
    QVERIFY(!f3.isVisible());
    // Back, one field fewer, Next: the list is built afresh.
    h_->wizard->form4().hide();
    f3.show();
    selectItem(f3.List2, QStringLiteral("ID"));
    f3.PushButton7_Click();
    f3.PushButton3_Click();
    QCOMPARE(h_->wizard->KeyFieldList, std::string("`City`, `Name`"));
  }

  void allAtOnceRightAfterOpeningIsTheTablesOrder() {
    // ">>" with nothing moved yet copies List1 in the table's column order.
    f3_->PushButton6_Click();
    f3_->PushButton3_Click();
    QCOMPARE(h_->wizard->KeyFieldList, std::string("`ID`, `Name`, `City`"));
  }

  void aFieldSentBackGoesToTheEnd() {
    auto& f3 = *f3_;
    f3.PushButton5_Click();  // ID
    selectItem(f3.List2, QStringLiteral("ID"));
    f3.PushButton7_Click();
    // A field sent back is added at the end of List1, not returned to its old place.
    QCOMPARE(items(f3.List1), (QStringList{"Name", "City", "ID"}));
  }

  void doubleClickMovesTheItemUnderTheMouse() {
    auto& f3 = *f3_;
    f3.show();
    // item(1) is Name. The first click selects it so the double-click acts on the item under the
    // mouse.
    const QRect second = f3.List1->visualItemRect(f3.List1->item(1));
    QTest::mouseClick(f3.List1->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(f3.List1->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(items(f3.List2), QStringList{"Name"});
    QCOMPARE(items(f3.List1), (QStringList{"ID", "City"}));
    QCOMPARE(pages::selectedIndex(*f3.List1), -1);
    QCOMPARE(buttonStates(f3), QStringLiteral("11111"));
    const QRect back = f3.List2->visualItemRect(f3.List2->item(0));
    QTest::mouseClick(f3.List2->viewport(), Qt::LeftButton, {}, back.center());
    // Sending Name back adds it after City, and List2 becoming empty turns the last three buttons
    // off.
    QTest::mouseDClick(f3.List2->viewport(), Qt::LeftButton, {}, back.center());
    QCOMPARE(items(f3.List1), (QStringList{"ID", "City", "Name"}));
    QCOMPARE(buttonStates(f3), QStringLiteral("11000"));
  }

  void doubleClickWithoutASelectedItemDoesNothing() {
    auto& f3 = *f3_;
    f3.show();
    f3.List1->clearSelection();
    f3.List1_DblClick();
    f3.List2_DblClick();  // an empty list
    // Four pixels above the viewport's bottom edge lies below the three items, so no item is under
    // the mouse.
    const QPoint below(10, f3.List1->viewport()->height() - 4);  // beside the items
    QTest::mouseDClick(f3.List1->viewport(), Qt::LeftButton, {}, below);
    // List2 is empty, so any point in it is outside every item.
    QTest::mouseDClick(f3.List2->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(f3.List2->count(), 0);
    QCOMPARE(items(f3.List1), (QStringList{"ID", "Name", "City"}));
    QVERIFY(h_->messages.shown.empty());
  }

  void helpText() {
    f3_->PushButton4_Click();
    QCOMPARE(h_->plain(), std::vector<std::string>{
                              "If the chosen table contains an ID (autonumber) column already, make sure it starts at 1 "
                              "and moves forward consecutively such as 1 2 3 4 5 6... If it does not start at 1, delete "
                              "this column from the table using Access."});
    // The help text appears with an empty title, the same as the database page's help.
    QCOMPARE(h_->messages.shown[0].title, std::string());
  }

  void backShowsTheTablePageKeepingTheLists() {
    auto& f3 = *f3_;
    // Back only switches pages. Both lists keep what was moved.
    f3.PushButton5_Click();
    QTest::mouseClick(f3.PushButton2, Qt::LeftButton);
    QVERIFY(h_->wizard->form2().isVisible());
    QVERIFY(!f3.isVisible());
    QCOMPARE(items(f3.List2), QStringList{"ID"});
    QCOMPARE(items(f3.List1), (QStringList{"Name", "City"}));
  }

  // Each FaultAt lives only inside its braces, so each injected failure affects just the one call
  // made within them.
  void failuresAreReportedWithTheirLabelsAndNothingIsUndone() {
    auto& f3 = *f3_;
    {
      FaultAt fault("Form3.PushButton5_Click", {102});
      f3.PushButton5_Click();  // the add fails, the removal still runs
    }
    // ID leaves List1 even though its add to List2 failed. The two steps are separate, and nothing
    // is rolled back.
    QCOMPARE(items(f3.List1), (QStringList{"Name", "City"}));
    QCOMPARE(f3.List2->count(), 0);
    {
      FaultAt fault("Form3.PushButton5_Click", {116});
      selectItem(f3.List1, QStringLiteral("Name"));
      f3.PushButton5_Click();  // the failed test of List2's count enters its branch
    }
    QCOMPARE(items(f3.List2), QStringList{"Name"});
    // List2 now holds Name, yet the failed test took the empty-List2 branch and set "11000".
    QCOMPARE(buttonStates(f3), QStringLiteral("11000"));
    {
      FaultAt fault("Form3.PushButton6_Click", {104});
      f3.PushButton6_Click();  // the first item's copy fails; every item leaves List1
    }
    QCOMPARE(items(f3.List2), QStringList{"Name"});
    // Only the copy of the first item failed. Every item was still removed from List1, so City is
    // lost from both lists.
    QCOMPARE(f3.List1->count(), 0);
    {
      FaultAt fault("Form3.PushButton8_Click", {108});
      f3.PushButton8_Click();  // the first removal (the last index) fails
    }
    // Name is added back to List1 but stays in List2, because its removal was the step that
    // failed.
    QCOMPARE(items(f3.List1), QStringList{"Name"});
    QCOMPARE(items(f3.List2), QStringList{"Name"});
    {
      FaultAt fault("Form3.PushButton3_Click", {112});
      // The append at label 112 fails, so KeyFieldList stays empty. The trimming at label 116 then
      // has nothing to cut, fails, and is reported too, while page 4 still appears.
      f3.PushButton3_Click();
    }
    QCOMPARE(h_->wizard->KeyFieldList, std::string());  // "`Name`, " never came; 116 cut nothing
    QCOMPARE(h_->reports(), (std::vector<Report>{{"Form3.PushButton5_Click", 102},
                                                 {"Form3.PushButton5_Click", 116},
                                                 {"Form3.PushButton6_Click", 104},
                                                 {"Form3.PushButton8_Click", 108},
                                                 {"Form3.PushButton3_Click", 112},
                                                 {"Form3.PushButton3_Click", 116}}));
    QVERIFY(h_->wizard->form4().isVisible());
  }
};

QUORVANE_QT_TEST(Form3Test)
#include "form3_test.moc"
