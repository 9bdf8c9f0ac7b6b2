// The pages as designed: each control by its designer name, at its place in twips, in its
// font; nothing overlaps or sticks out; the focus order.
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include "pages/harness.h"
#include "qt_support/qt_main.h"
#include "shell/looks.h"
#include "shell/twips.h"

using namespace testsupport;

namespace {
// Compares each wizard page with its design. Placed gives a control's designer name, its rectangle
// in twips and its point size, with 0 standing for the 9-point page font. checkPlaces finds each
// control by object name and requires an exact geometry, bold Arial and that size. checkNoOverlaps
// walks the widget tree recursively, and checkFocusChain follows Tab order. init walks a fresh
// harness to the result page before every slot, so all four forms exist, and cleanup destroys them
// again.
struct Placed {
  const char* name;
  int left, top, width, height;
  double points;  // 0: the page's font
};

// Controls are looked up by object name, so every designer name must be set as the widget's
// objectName.
void checkPlaces(QWidget* page, const std::vector<Placed>& controls) {
  for (const auto& c : controls) {
    auto* w = page->findChild<QWidget*>(QString::fromLatin1(c.name));
    QVERIFY2(w, c.name);
    QCOMPARE(w->geometry(), shell::twipsRect(c.left, c.top, c.width, c.height));
    const QFont f = w->font();
    QVERIFY2(f.bold(), c.name);
    QCOMPARE(f.family(), QStringLiteral("Arial"));
    // A points value of 0 means the page font at 9 points.
    QCOMPARE(f.pointSizeF(), c.points == 0 ? 9.0 : c.points);
  }
}

// Siblings that overlap, or children that leave their parent, make a page unreadable.
void checkNoOverlaps(QWidget* container) {
  // Only named widgets that are not windows count; unnamed ones and names with the qt_ prefix are
  // left out of the overlap check.
  QList<QWidget*> kids;
  for (QObject* o : container->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->objectName().isEmpty() &&
                                             !w->objectName().startsWith(QLatin1String("qt_")))
      kids << w;
  for (int i = 0; i < kids.size(); ++i) {
    // Geometry is relative to the parent and rect() starts at the origin, so this holds only if
    // the child lies wholly inside its parent.
    QVERIFY2(container->rect().contains(kids[i]->geometry()), qPrintable(kids[i]->objectName()));
    // Each pair of siblings is compared once.
    for (int j = i + 1; j < kids.size(); ++j)
      QVERIFY2(!kids[i]->geometry().intersects(kids[j]->geometry()),
               qPrintable(kids[i]->objectName() + QStringLiteral(" / ") + kids[j]->objectName()));
    checkNoOverlaps(kids[i]);
  }
}

// Each listed widget's next focusable widget must be the following entry; widgets with NoFocus,
// such as labels and frames, are stepped over. The last entry is not checked against the first.
void checkFocusChain(const std::vector<QWidget*>& order) {
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    QWidget* next = order[i]->nextInFocusChain();
    while (next && next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
    QVERIFY2(next == order[i + 1], qPrintable(order[i]->objectName()));
  }
}
}  // namespace

class LayoutTest : public QObject {
  Q_OBJECT
  std::unique_ptr<Harness> h_;

 private Q_SLOTS:
  void init() {
    h_ = std::make_unique<Harness>();
    openResultPage(*h_, makeShop(*h_), QStringLiteral("Customers"), {QStringLiteral("Name")});
  }
  void cleanup() { h_.reset(); }

  void theArialOfTheDesignIsThere() {
    // The font may resolve to Arial or to a family starting with Liberation Sans, but it must be
    // bold.
    QFontInfo info(shell::arialBold(9));
    QVERIFY2(info.bold(), qPrintable(info.family()));
    QVERIFY2(info.family() == QStringLiteral("Arial") || info.family().startsWith(QStringLiteral("Liberation Sans")),
             qPrintable(info.family()));
  }

  void databasePage() {
    auto& f1 = h_->wizard->form1();
    QCOMPARE(f1.size(), shell::twipsSize(8040, 2580));
    // Equal minimum and maximum sizes keep the page from being resized.
    QCOMPARE(f1.minimumSize(), f1.maximumSize());  // fixed size
    checkPlaces(&f1, {{"PushButton4", 120, 120, 7800, 405, 11.25}, {"Frame1", 120, 600, 7800, 1335, 0},
                      {"Label5", 240, 345, 1935, 255, 0},          {"Text1", 2280, 300, 4575, 345, 0},
                      {"PushButton5", 6960, 300, 570, 345, 11.25}, {"lblPassword", 240, 840, 1950, 225, 0},
                      {"Text2", 2280, 800, 5265, 345, 0},          {"PushButton1", 120, 2055, 3840, 405, 11.25},
                      {"PushButton3", 4080, 2055, 3840, 405, 11.25}});
    QCOMPARE(f1.PushButton1->text(), QStringLiteral("Load Sample/Example Database"));
    QCOMPARE(f1.Frame1->title(), QStringLiteral("Access Database"));
    QCOMPARE(f1.Text2->echoMode(), QLineEdit::Password);
    checkNoOverlaps(&f1);
    // Tab order differs from screen order: it starts at the path box, not the top button.
    checkFocusChain({f1.Text1, f1.PushButton3, f1.PushButton4, f1.Text2, f1.PushButton5, f1.PushButton1});
  }

  void tablePage() {
    auto& f2 = h_->wizard->form2();
    QCOMPARE(f2.size(), shell::twipsSize(5880, 2385));
    checkPlaces(&f2, {{"Frame1", 120, 120, 5640, 2175, 0}, {"List1", 240, 300, 5160, 1185, 0},
                      {"PushButton2", 240, 1600, 2535, 405, 11.25}, {"PushButton3", 2880, 1600, 2535, 405, 11.25}});
    QCOMPARE(f2.Frame1->title(), QStringLiteral("Which table do you want to search for duplicate field values?"));
    checkNoOverlaps(&f2);
  }

  void fieldPage() {
    auto& f3 = h_->wizard->form3();
    QCOMPARE(f3.size(), shell::twipsSize(5880, 5430));
    checkPlaces(&f3, {{"PushButton4", 120, 120, 5640, 405, 11.25}, {"Frame2", 120, 600, 5640, 1815, 0},
                      {"DataGrid1", 240, 300, 5160, 1365, 0},      {"Frame1", 120, 2520, 5640, 2295, 0},
                      {"List1", 240, 300, 2295, 1860, 0},          {"List2", 3120, 300, 2295, 1860, 0},
                      {"PushButton5", 2610, 300, 420, 405, 11.25}, {"PushButton6", 2610, 780, 420, 405, 11.25},
                      {"PushButton7", 2610, 1260, 420, 405, 11.25}, {"PushButton8", 2610, 1740, 420, 405, 11.25},
                      {"PushButton2", 120, 4920, 2760, 405, 11.25}, {"PushButton3", 3000, 4920, 2760, 405, 11.25}});
    QCOMPARE(f3.Frame2->title(), QStringLiteral("Preview"));
    QCOMPARE(f3.Frame1->title(), QStringLiteral("Which field(s) contain duplicate information?"));
    checkNoOverlaps(&f3);
    checkFocusChain({f3.PushButton2, f3.PushButton3, f3.PushButton4, f3.DataGrid1, f3.List2, f3.List1, f3.PushButton5,
                     f3.PushButton6, f3.PushButton7, f3.PushButton8});
  }

  void resultPage() {
    auto& f4 = h_->wizard->form4();
    QCOMPARE(f4.size(), shell::twipsSize(5880, 4575));
    checkPlaces(&f4, {{"PushButton1", 120, 120, 5655, 405, 11.25}, {"Frame2", 120, 600, 5640, 800, 0},
                      {"Text1", 240, 300, 5160, 345, 0},           {"PushButton2", 120, 1500, 2775, 405, 11.25},
                      {"PushButton4", 3000, 1500, 2760, 405, 11.25}, {"ProgressBar1", 120, 1980, 5640, 375, 0},
                      {"DataGrid1", 120, 2460, 5640, 2055, 0}});
    QCOMPARE(f4.PushButton4->text(), QStringLiteral("Start Creating"));
    QCOMPARE(f4.Frame2->title(), QStringLiteral("Create New Table With Duplicate Records Removed"));
    checkNoOverlaps(&f4);
    // The grid gets focus first, and the help button comes last.
    checkFocusChain({f4.DataGrid1, f4.PushButton2, f4.PushButton4, f4.Text1, f4.PushButton1});
  }
};

QUORVANE_QT_TEST(LayoutTest)
#include "layout_test.moc"
