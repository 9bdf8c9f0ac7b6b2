// The database page's handlers.
#include <QFocusEvent>
#include <QTest>
#include <fstream>

#include "pages/harness.h"
#include "qt_support/qt_main.h"

using namespace testsupport;

class Form1Test : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void helpShowsItsTextInAPlainBox() {
    Harness h;
    auto& f1 = h.start().form1();
    QTest::mouseClick(f1.PushButton4, Qt::LeftButton);
    QCOMPARE(h.messages.shown.size(), size_t{1});
    QCOMPARE(h.messages.shown[0].text,
             std::string("This program compares all rows with one another to find duplicate rows. This program does not "
                         "find duplicate columns."));
    QCOMPARE(h.messages.shown[0].style, int{shell::kPlain});
    QCOMPARE(h.messages.shown[0].title, std::string());
  }

  void sampleButtonFillsThePathWhetherOrNotTheSampleIsThere() {
    Harness h;
    auto& w = h.start();
    auto& f1 = w.form1();
    // Text2 gets a value first to show that the sample button writes only Text1 and the stored
    // "Database" setting.
    f1.Text2->setText(QStringLiteral("kept"));
    QTest::mouseClick(f1.PushButton1, Qt::LeftButton);
    // The expected path sits in the program folder even though no file exists there yet, so the
    // button fills the path without checking for the file.
    const QString sample = h.programFolder() + QStringLiteral("/Samples/sample.mdb");
    QCOMPARE(f1.Text1->text(), sample);
    QCOMPARE(f1.Text2->text(), QStringLiteral("kept"));
    QCOMPARE(storedSetting(QStringLiteral("Database")), sample);
    // No sample: Next does nothing, silently.
    f1.PushButton3_Click();
    QVERIFY(h.messages.shown.empty());
    QVERIFY(f1.isVisible());
    QVERIFY(!w.created(2));
    // With the sample the build made, Next lists its table.
    h.shipFromBuild(QStringLiteral("Samples/sample.mdb"));
    f1.PushButton3_Click();
    QVERIFY(w.form2().isVisible());
    QCOMPARE(items(w.form2().List1), QStringList{"Customers"});
  }

  // An installed sample the user cannot write: a copy of their own is loaded, made once and
  // kept; it opens and can be written.
  void sampleThatCannotBeWrittenIsCopiedForTheUser() {
    Harness h;
    h.shipFromBuild(QStringLiteral("Samples/sample.mdb"));
    const QString beside = h.programFolder() + QStringLiteral("/Samples/sample.mdb");
    // The real writability check is confirmed first: the shipped file counts as writable, and a
    // path inside a missing folder does not.
    QVERIFY(shell::databaseWritable(beside));
    QVERIFY(!shell::databaseWritable(h.programFolder() + QStringLiteral("/no-folder/sample.mdb")));
    // Only the shipped file is made to look unwritable, so the button has to fall back to a copy
    // under the user data folder.
    h.databaseWritable = [&](const QString& path) { return path != beside; };
    auto& w = h.start();
    auto& f1 = w.form1();
    QTest::mouseClick(f1.PushButton1, Qt::LeftButton);
    // The copy keeps the same Samples/sample.mdb tail, rooted at the user data folder instead of
    // the program folder.
    const QString copy = h.userDataFolder() + QStringLiteral("/Samples/sample.mdb");
    QCOMPARE(f1.Text1->text(), copy);
    QCOMPARE(storedSetting(QStringLiteral("Database")), copy);
    QFile original(beside), copied(copy);
    QVERIFY(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
    // The two files must match byte for byte, so the copy is a plain file copy of the shipped
    // database.
    QCOMPARE(copied.readAll(), original.readAll());
    QVERIFY(shell::databaseWritable(copy));
    f1.PushButton3_Click();
    QCOMPARE(items(w.form2().List1), QStringList{"Customers"});

    // A copy already there is the user's: loaded again, not replaced.
    copied.close();
    // Appending bytes changes the copy's size. If the second click overwrote the copy, the size
    // check below would catch it.
    QVERIFY(copied.open(QIODevice::WriteOnly | QIODevice::Append));
    copied.write("mine");
    copied.close();
    const qint64 size = QFileInfo(copy).size();
    // Clearing Text1 shows that the second click really refills the path and is not just leaving
    // the old text in place.
    f1.Text1->clear();
    QTest::mouseClick(f1.PushButton1, Qt::LeftButton);
    QCOMPARE(f1.Text1->text(), copy);
    QCOMPARE(QFileInfo(copy).size(), size);

    // No sample beside the program: its path, as before, and no copy.
    Harness bare;
    // The second harness ships no sample and reports every path as unwritable. The button must
    // still give the program-folder path and must not create a Samples folder for the user.
    bare.databaseWritable = [](const QString&) { return false; };
    auto& f1b = bare.start().form1();
    QTest::mouseClick(f1b.PushButton1, Qt::LeftButton);
    QCOMPARE(f1b.Text1->text(), bare.programFolder() + QStringLiteral("/Samples/sample.mdb"));
    QVERIFY(!QFileInfo::exists(bare.userDataFolder() + QStringLiteral("/Samples")));
  }

  void nextWithoutAFileSaysNothingAndStays() {
    Harness h;
    auto& w = h.start();
    auto& f1 = w.form1();
    // Three cases: an empty path, an absolute path that does not exist, and a missing .accdb file
    // in the data folder. None of them may show a message or leave this page.
    for (const QString& path : {QString(), QStringLiteral("/no/such/file.mdb"), h.dataFolder() + QStringLiteral("/x.accdb")}) {
      f1.Text1->setText(path);
      QTest::mouseClick(f1.PushButton3, Qt::LeftButton);
      QVERIFY(f1.isVisible());
    }
    QVERIFY(h.messages.shown.empty());
    // Page 2 is never constructed when Next finds no file.
    QVERIFY(!w.created(2));
  }

  void nextWithAnUnreadableFileShowsTheListingsReportOnce() {
    Harness h;
    auto& w = h.start();
    auto& f1 = w.form1();
    const auto junk = h.data("junk.mdb");
    // The file exists but holds plain text, so opening succeeds as a file and fails as a database.
    std::ofstream(junk) << "no database here";
    f1.Text1->setText(QString::fromStdString(junk.string()));
    f1.PushButton3_Click();
    QCOMPARE(h.messages.shown.size(), size_t{1});
    // The single plain message must carry a negative error number in this parenthesised form.
    QVERIFY(h.messages.shown[0].text.find("(Error Number = -") != std::string::npos);
    QCOMPARE(h.messages.shown[0].style, int{shell::kPlain});
    QVERIFY(f1.isVisible());
    // Page 2 may be created during the failed attempt, but it must not be showing.
    QVERIFY(!w.created(2) || !w.form2().isVisible());
  }

  void aDatabaseWithoutTablesOpensAnEmptyTablePage() {
    Harness h;
    const auto file = h.data("empty.mdb");
    // An empty table list makes a valid database with no tables. The table page then opens with an
    // empty List1 and no message.
    makeDatabase(file, {});
    auto& f2 = openTablePage(h, file);
    QVERIFY(f2.isVisible());
    QCOMPARE(f2.List1->count(), 0);
    QVERIFY(h.messages.shown.empty());
  }

  void browseAsksWithTheDialogsSettingsAndCancelChangesNothing() {
    Harness h;
    auto& f1 = h.start().form1();
    f1.Text1->setText(QStringLiteral("held"));
    // An empty answer stands for a cancelled dialog, so Text1 must keep "held".
    h.dialog.answer = "";
    QTest::mouseClick(f1.PushButton5, Qt::LeftButton);
    QCOMPARE(f1.Text1->text(), QStringLiteral("held"));
    QCOMPARE(h.dialog.requests.size(), size_t{1});
    const auto& r = h.dialog.requests[0];
    QCOMPARE(r.fileName, std::string());
    // The flags are compared as one raw value, so any change in how the dialog is configured shows
    // up here.
    QCOMPARE(r.flags, 0x280001L);
    QCOMPARE(r.title, std::string("Select Access Database"));
    // The filter is made of description|pattern pairs and ends with a trailing separator.
    QCOMPARE(r.filter, std::string("All Microsoft Databases (*.mdb,*.accdb)|*.*db|Microsoft Database (*.mdb)|*.mdb|"
                                   "Microsoft 2007 Database (*.accdb)|*.accdb|"));
    h.dialog.answer = "/home/ann/Orders.accdb";
    // The second request calls the handler directly. The chosen path goes into both Text1 and the
    // stored "Database" setting.
    f1.PushButton5_Click();
    QCOMPARE(f1.Text1->text(), QStringLiteral("/home/ann/Orders.accdb"));
    QCOMPARE(storedSetting(QStringLiteral("Database")), QStringLiteral("/home/ann/Orders.accdb"));
    QCOMPARE(h.dialog.requests[1].fileName, std::string());  // the name is emptied each time
    QVERIFY(h.messages.shown.empty());
  }

  void aFailedBrowseIsReportedAndLeavesThePath() {
    Harness h;
    auto& f1 = h.start().form1();
    f1.Text1->setText(QStringLiteral("held"));
    h.dialog.answer = "/elsewhere.mdb";
    // While the FaultAt object lives, the statement labelled 108 in this handler fails. The
    // failure is reported under the handler's name and label, Text1 keeps "held", and no dialog
    // request is recorded.
    FaultAt fault("Form1.PushButton5_Click", {108});
    f1.PushButton5_Click();
    QCOMPARE(h.reports(), (std::vector<Report>{{"Form1.PushButton5_Click", 108}}));
    QCOMPARE(f1.Text1->text(), QStringLiteral("held"));
    QVERIFY(h.dialog.requests.empty());
  }

  void passwordShowsStarsAndIsStoredPlain() {
    Harness h;
    auto& f1 = h.start().form1();
    // The typed characters include separators and quotes that carry meaning in a connection
    // string. The box shows one star per character, seven in all, while the stored setting keeps
    // the text unchanged.
    QTest::keyClicks(f1.Text2, QStringLiteral("p;w'd\"="));
    QCOMPARE(f1.Text2->displayText(), QStringLiteral("*******"));
    QCOMPARE(storedSetting(QStringLiteral("Password")), QStringLiteral("p;w'd\"="));
    QVERIFY(f1.BuildConnectionString().find("JET OLEDB:Database Password=") != std::string::npos);
    f1.Text1->setText(QStringLiteral("/d/x.ACCDB"));
    // rfind(prefix, 0) == 0 is a starts-with test. An upper-case .ACCDB extension still selects
    // the provider prefix for that file type.
    QVERIFY(f1.BuildConnectionString().rfind("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/x.ACCDB;", 0) == 0);
  }

  void focusSelectsTheWholeText() {
    Harness h;
    auto& f1 = h.start().form1();
    f1.Text1->setText(QStringLiteral("/data/shop.mdb"));
    f1.Text2->setText(QStringLiteral("secret"));
    for (QLineEdit* box : {f1.Text1, f1.Text2}) {
      box->deselect();
      // sendEvent delivers the focus-in event synchronously, so the selection can be checked
      // straight away without giving the window real focus.
      QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
      QApplication::sendEvent(box, &in);
      QCOMPARE(box->selectionStart(), 0);
      QCOMPARE(box->selectionLength(), static_cast<int>(box->text().size()));
    }
    // The whole text is selected on focus, so one typed key replaces the path rather than adding
    // to it.
    QTest::keyClicks(f1.Text1, QStringLiteral("Z"));
    QCOMPARE(f1.Text1->text(), QStringLiteral("Z"));  // typing replaces the selection
  }

  void failuresInNextAreReportedAndTheRestRuns() {
    Harness h;
    const auto file = makeShop(h);
    h.start();
    auto& f1 = h.wizard->form1();
    f1.Text1->setText(QString::fromStdString(file.string()));
    {
      // The statement labelled 106 fails while FaultAt is in scope. The handler keeps going: page
      // 2 appears with an empty list, and page 1 is hidden.
      FaultAt fault("Form1.PushButton3_Click", {106});
      f1.PushButton3_Click();
    }
    QCOMPARE(h.reports(), (std::vector<Report>{{"Form1.PushButton3_Click", 106}}));
    QVERIFY(h.wizard->form2().isVisible());
    QCOMPARE(h.wizard->form2().List1->count(), 0);  // the fill failed; the page came all the same
    QVERIFY(!f1.isVisible());

    // Back returns to page 1, and old messages are cleared, so the second run starts from the same
    // place.
    h.wizard->form2().PushButton2_Click();
    h.messages.shown.clear();
    {
      FaultAt fault("Form1.PushButton3_Click", {108});
      // This time the failure is at label 108. Afterwards the table list fills with the shop's
      // three tables, and the hide that comes later in the handler still runs.
      f1.PushButton3_Click();
    }
    QCOMPARE(h.reports(), (std::vector<Report>{{"Form1.PushButton3_Click", 108}}));
    QVERIFY2(!f1.isVisible(), "a failure at 108 is reported and the page is still hidden at 110");
    QCOMPARE(h.wizard->form2().List1->count(), 3);
  }
};

QUORVANE_QT_TEST(Form1Test)
#include "form1_test.moc"
