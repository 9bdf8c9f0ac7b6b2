// The result page: the proposed name, "Start Creating" through the page, Back, Help.
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "pages/harness.h"
#include "qt_support/qt_main.h"

using namespace testsupport;

// Drives the wizard's result page the way a user would and checks what it leaves behind. Each slot
// builds its own Harness, makes the shop or people database and walks through the earlier pages
// with openResultPage. It then clicks or calls the page's buttons and compares the window title,
// the text box, the progress bar and grid, the recorded messages and the database tables. Reports
// are compared as procedure and label pairs, and plain() lists the texts of plain messages in the
// order they were shown.
class Form4Test : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void theNameIsProposedOncePerRun() {
    Harness h;
    const auto file = makeShop(h);
    auto& f4 = openResultPage(h, file, QStringLiteral("Customers"), {QStringLiteral("Name")});
    // The proposal is the chosen table's name with 2 appended.
    QCOMPARE(f4.Text1->text(), QStringLiteral("Customers2"));
    QCOMPARE(f4.windowTitle(), QStringLiteral("Quorvane"));
    // Back to the field page, Back again to the table page, another table, then Next twice returns
    // to this page in the same run, yet the text still holds the name proposed the first time.
    f4.PushButton2_Click();
    h.wizard->form3().PushButton2_Click();
    selectItem(h.wizard->form2().List1, QStringLiteral("Products"));
    h.wizard->form2().PushButton3_Click();
    h.wizard->form3().PushButton3_Click();
    QCOMPARE(f4.Text1->text(), QStringLiteral("Customers2"));
  }

  void helpText() {
    Harness h;
    auto& f4 = openResultPage(h, makeShop(h), QStringLiteral("Customers"), {QStringLiteral("Name")});
    // A real mouse click rather than a slot call, so the help text appears only if the button's
    // click reaches the handler.
    QTest::mouseClick(f4.PushButton1, Qt::LeftButton);
    QCOMPARE(h.plain(), std::vector<std::string>{
                            "You are about to create a new table with duplicates records (rows) removed except for the "
                            "first. Please choose a name for this table."});
    // The help message has an empty title, unlike a report.
    QCOMPARE(h.messages.shown[0].title, std::string());
  }

  void theRunShowsItsProgressAndEndsReset() {
    Harness h;
    const auto sample = h.data("people.mdb");
    // Twenty thousand rows keep the run going long enough for the sampling timer below to fire
    // many times.
    makePeopleTable(sample, 20000);  // long enough for many yields
    auto& f4 = openResultPage(h, sample, QStringLiteral("People"), {QStringLiteral("Name"), QStringLiteral("City")});
    f4.show();
    QStringList captions;
    int maximum = -1;
    bool minimised = false;
    // A zero-interval timer only fires when events are processed, so samples are taken only while
    // PushButton4_Click yields to the event loop. Each sample keeps the caption and the largest
    // bar maximum seen, and the first one minimises the window so the end state can prove it was
    // restored.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
      captions << f4.windowTitle();
      maximum = std::max(maximum, f4.ProgressBar1->maximum());
      if (!minimised) {
        f4.setWindowState(Qt::WindowMinimized);
        minimised = true;
      }
    });
    sampler.start(0);
    f4.PushButton4_Click();
    sampler.stop();
    // Must match the row count passed to makePeopleTable above.
    const long n = 20000;
    QVERIFY(!captions.isEmpty());
    const QRegularExpression processing(QStringLiteral("^Processing (\\d+) of (\\d+)$"));
    bool sawProcessing = false;
    // Captions that are not progress, such as the plain title, are skipped; every progress caption
    // must name the full count as its total and a position from 1 to n.
    for (const auto& c : captions) {
      auto m = processing.match(c);
      if (!m.hasMatch()) continue;
      sawProcessing = true;
      QCOMPARE(m.captured(2).toLong(), n);
      QVERIFY(m.captured(1).toLong() >= 1 && m.captured(1).toLong() <= n);
    }
    // On failure every sampled caption is printed, joined by '|'.
    QVERIFY2(sawProcessing, qPrintable(captions.join(QLatin1Char('|'))));
    QCOMPARE(maximum, static_cast<int>(n));
    // After the run the window is restored, the title and bar are back to their resting values,
    // and the pointer is 0 again.
    QVERIFY2(!(f4.QWidget::windowState() & Qt::WindowMinimized), "a window minimised during the run is restored");
    QCOMPARE(f4.windowTitle(), QStringLiteral("Quorvane"));
    QCOMPARE(f4.ProgressBar1->value(), 0);
    QCOMPARE(f4.mousePointer(), 0);
    QCOMPARE(h.plain().back(), std::string("Done."));
    QVERIFY(h.reports().empty());
    // The grid shows exactly as many rows as the new People2 table holds.
    QCOMPARE(column(f4.DataGrid1, 0).size(), static_cast<qsizetype>(queryRows(sample, "SELECT ID FROM People2").size()));
  }

  void aListedTableOfTheNewNameIsReplaced() {
    Harness h;
    const auto file = makeShop(h);
    auto& f4 = openResultPage(h, file, QStringLiteral("Customers"), {QStringLiteral("Name"), QStringLiteral("City")});
    // An existing table's name is typed in, so the run has to replace Products rather than fail on
    // the name.
    f4.Text1->setText(QStringLiteral("Products"));
    f4.PushButton4_Click();
    QVERIFY(h.reports().empty());
    // Customers deduplicated on Name and City keeps the first of each duplicate group, so IDs 4
    // and 6 are gone and Products now has Customers' columns.
    QCOMPARE(queryRows(file, "SELECT ID FROM Products ORDER BY ID"),
             (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}, {"5"}}));
    QCOMPARE(headers(f4.DataGrid1), (QStringList{"ID", "Name", "City"}));
  }

  void aSecondRunWithoutARefillCannotReplaceTheFirstsTable() {
    Harness h;
    const auto file = makeShop(h);
    auto& f4 = openResultPage(h, file, QStringLiteral("Customers"), {QStringLiteral("Name"), QStringLiteral("City")});
    f4.PushButton4_Click();
    QVERIFY(h.reports().empty());
    // A second Start without going Back gives exactly one report at label 198, and the grid keeps
    // showing the first run's four rows.
    f4.PushButton4_Click();
    QCOMPARE(h.reports(), (std::vector<Report>{{"Form4.PushButton4_Click", 198}}));
    QCOMPARE(column(f4.DataGrid1, 0), (QStringList{"1", "2", "3", "5"}));  // the first run's table
    QCOMPARE(h.plain(), (std::vector<std::string>{"Done.", "Done."}));
  }

  void anEmptyNameFailsFromTheCopyOn() {
    Harness h;
    const auto file = makeShop(h);
    auto& f4 = openResultPage(h, file, QStringLiteral("Customers"), {QStringLiteral("Name")});
    // With an empty name the run still carries on after the copy fails and ends with "Done." and
    // the usual title. Only the three original tables remain.
    f4.Text1->clear();
    f4.PushButton4_Click();
    // The copy fails, then the result query, then binding its closed recordset to the grid.
    QCOMPARE(h.reports(), (std::vector<Report>{{"Form4.PushButton4_Click", 198},
                                               {"Form4.PushButton4_Click", 204},
                                               {"Form4.PushButton4_Click", 206}}));
    QCOMPARE(h.plain().back(), std::string("Done."));
    QCOMPARE(f4.windowTitle(), QStringLiteral("Quorvane"));
    QCOMPARE(tableNames(file), (std::vector<std::string>{"Customers", "Products", "Single"}));  // no scratch table left
  }

  void theChosenTableIsNeverTheNewName() {
    Harness h;
    const auto file = makeShop(h);
    auto& f4 = openResultPage(h, file, QStringLiteral("Customers"), {QStringLiteral("Name")});
    // Differs from the chosen table only in case, yet it is still refused with a single message
    // and Customers keeps all six rows.
    f4.Text1->setText(QStringLiteral("customers"));
    f4.PushButton4_Click();
    QCOMPARE(h.messages.shown.size(), size_t{1});
    QCOMPARE(queryRows(file, "SELECT ID FROM Customers").size(), size_t{6});
  }

  void backRebuildsTheFieldPage() {
    Harness h;
    const auto file = makeShop(h);
    auto& f4 = openResultPage(h, file, QStringLiteral("Customers"), {QStringLiteral("City")});
    f4.PushButton4_Click();
    auto& f3 = h.wizard->form3();
    // Back after a finished run rebuilds the field page from the table: the available list loses
    // only the chosen City and keeps table order.
    QTest::mouseClick(f4.PushButton2, Qt::LeftButton);
    QVERIFY(f3.isVisible());
    QVERIFY(!f4.isVisible());
    QCOMPARE(items(f3.List1), (QStringList{"ID", "Name"}));  // table order, without the chosen field
    QCOMPARE(items(f3.List2), QStringList{"City"});
    // Column 1 of the preview is Name, so it shows the rows of Customers as stored.
    QCOMPARE(column(f3.DataGrid1, 1), (QStringList{"Ann", "Bob", "ann", "Ann", "Bob", "Bob"}));
    // All of ">", ">>", "<", "<<" and "Next >" are enabled again.
    QCOMPARE(buttonStates(f3), QStringLiteral("11111"));
    QCOMPARE(pages::selectedIndex(*f3.List1), 0);  // the first item, selected before City left the list
    QVERIFY(h.reports().size() == 0);
  }

  void backWithTheFirstFieldChosenLeavesNothingSelected() {
    // Back selects the first available field and then takes the chosen ones out of the list:
    // with the first among them nothing stays selected, and ">" asks for a selection.
    Harness h;
    const auto file = makeShop(h);
    auto& f4 = openResultPage(h, file, QStringLiteral("Customers"), {QStringLiteral("ID")});
    f4.PushButton2_Click();
    auto& f3 = h.wizard->form3();
    QCOMPARE(items(f3.List1), (QStringList{"Name", "City"}));
    QCOMPARE(pages::selectedIndex(*f3.List1), -1);
    // ">" with no selection only prompts and moves nothing.
    f3.PushButton5_Click();
    QCOMPARE(h.plain(), std::vector<std::string>{"Please select a field first."});
    QCOMPARE(items(f3.List2), QStringList{"ID"});

    // The list widgets keep the list box's promises: a removal below the selected item
    // leaves the selection on that item, removing the selected item selects nothing.
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    pages::ListWidgetBox box(list);
    for (const char* item : {"a", "b", "c", "d"}) box.add(item);
    box.select(2);
    // Trace: a b c d with c selected; removing a gives b c d with c at 1; removing d leaves c
    // selected at 1; removing c itself selects nothing and leaves only b.
    box.remove(0);
    QCOMPARE(box.selected(), 1);
    QCOMPARE(box.item(box.selected()), std::string("c"));
    box.remove(2);
    QCOMPARE(box.item(box.selected()), std::string("c"));
    box.remove(1);
    QCOMPARE(box.selected(), -1);
    QCOMPARE(db::itemsOf(box), std::vector<std::string>{"b"});
  }

  void backWithEveryFieldChosen() {
    Harness h;
    const auto file = makeShop(h);
    auto& f3 = openFieldPage(h, file, QStringLiteral("Customers"));
    // ">>" moves every field, so List1 is empty when the page is rebuilt, yet all five buttons
    // remain enabled.
    f3.PushButton6_Click();
    f3.PushButton3_Click();
    h.wizard->form4().PushButton2_Click();
    QCOMPARE(f3.List1->count(), 0);
    QCOMPARE(buttonStates(f3), QStringLiteral("11111"));
  }

  void backWithTheDatabaseGoneReportsEachStepAndStillGoesBack() {
    Harness h;
    const auto file = makeShop(h);
    auto& f4 = openResultPage(h, file, QStringLiteral("Customers"), {QStringLiteral("City")});
    auto& f3 = h.wizard->form3();
    f3.DataGrid1->setDataSource(nullptr);  // nothing may hold the file while it is removed
    std::filesystem::remove(file);
    f4.PushButton2_Click();
    // With the file removed, each database step of Back reports on its own, six in all and in this
    // order, and the page still switches.
    QCOMPARE(h.reports(), (std::vector<Report>{{"Form4.PushButton2_Click", 108},
                                               {"Form4.PushButton2_Click", 118},
                                               {"Form4.PushButton2_Click", 120},
                                               {"Form4.PushButton2_Click", 122},
                                               {"Form4.PushButton2_Click", 124},
                                               {"Form4.PushButton2_Click", 158}}));
    QVERIFY(f3.isVisible());
    QVERIFY(!f4.isVisible());
    QCOMPARE(f3.List1->count(), 0);
    // With nothing available, ">" and ">>" are disabled while "<", "<<" and "Next >" stay enabled.
    QCOMPARE(buttonStates(f3), QStringLiteral("00111"));
  }
};

QUORVANE_QT_TEST(Form4Test)
#include "form4_test.moc"
