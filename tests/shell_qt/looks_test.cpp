// Window appearance: twips, centring, colours, the skin, the cursor file, the hover rule.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "qt_support/qt_main.h"
#include "shell/looks.h"
#include "shell/pointer.h"
#include "shell/twips.h"

namespace {

const QString kBuiltCursor = QStringLiteral(QUORVANE_BINARY_DIR "/src/app/HAND-M.CUR");

// A move of the mouse, as the window system delivers it, to the widget at `at`.
void moveOver(QWidget* w, QPoint at = QPoint(3, 3)) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

QColor background(const QWidget* w) { return w->palette().color(w->backgroundRole()); }

}  // namespace

class LooksTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() { qApp->setStyleSheet(QString()); }

  void twipsFollowTheLogicalDpi() {
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    QCOMPARE(shell::twipsToPixelsX(1440), static_cast<int>(std::lround(dpi)));
    // Controls designed edge to edge stay edge to edge.
    const QRect a = shell::twipsRect(120, 120, 2775, 405), b = shell::twipsRect(2895, 120, 2760, 405);
    QCOMPARE(a.right() + 1, b.left());
    QCOMPARE(shell::twipsSize(8040, 2580), QSize(shell::twipsToPixelsX(8040), shell::twipsToPixelsY(2580)));
  }

  void centreIsHalfTheSpareScreenEvenWhenNegative() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget small;
    small.resize(300, 200);
    shell::CenterForm(small);
    QCOMPARE(small.frameGeometry().x(), screen.x() + (screen.width() - small.frameGeometry().width()) / 2);
    QCOMPARE(small.frameGeometry().y(), screen.y() + (screen.height() - small.frameGeometry().height()) / 2);
    QWidget big;
    big.resize(screen.width() + 400, screen.height() + 300);
    shell::CenterForm(big);
    QVERIFY(big.frameGeometry().x() < screen.x());
    QVERIFY(big.frameGeometry().y() < screen.y());
  }

  void formColoursReachOnlyOptionsChecksFramesAndLabels() {
    QWidget window;
    auto* frame = new QGroupBox(&window);
    auto* label = new QLabel(frame);
    auto* check = new QCheckBox(&window);
    auto* option = new QRadioButton(&window);
    auto* text = new QLineEdit(&window);
    auto* list = new QListWidget(&window);
    auto* button = new QPushButton(&window);
    QPalette white;
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Button, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    for (QWidget* w : std::initializer_list<QWidget*>{&window, frame, label, check, option, text, list, button}) w->setPalette(white);
    shell::ApplyFormColors(window);
    const QColor face = shell::buttonFace();
    QVERIFY(face != QColor(Qt::white));
    for (QWidget* w : std::initializer_list<QWidget*>{&window, frame, label, check, option}) {
      QCOMPARE(background(w), face);
      QVERIFY(w->autoFillBackground());
    }
    for (QWidget* w : std::initializer_list<QWidget*>{text, list, button}) {
      QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::white));
      QVERIFY(!w->autoFillBackground());
    }
  }

  void skinIsAStyleSheetFromTheProgramFolder() {
    QTemporaryDir folder;
    QWidget form1;
    QPalette white;
    white.setColor(QPalette::Window, Qt::white);
    form1.setPalette(white);
    QVERIFY(!shell::ApplySkin(form1, folder.path()));
    QCOMPARE(form1.palette().color(QPalette::Window), QColor(Qt::white));  // no skin: designed colours stay
    QVERIFY(qApp->styleSheet().isEmpty());

    QDir(folder.path()).mkpath(QStringLiteral("x/o.cjs"));  // a folder of that name is no skin
    QVERIFY(!shell::ApplySkin(form1, folder.path()));
    QDir(folder.path()).rmdir(QStringLiteral("x/o.cjs"));

    const QByteArray sheet = "QPushButton { color: #123456; }";
    QFile skin(folder.path() + QStringLiteral("/x/o.cjs"));
    QVERIFY(skin.open(QIODevice::WriteOnly));
    skin.write(sheet);
    skin.close();
    QVERIFY(shell::ApplySkin(form1, folder.path()));
    QCOMPARE(form1.palette().color(QPalette::Window), shell::buttonFace());
    QCOMPARE(qApp->styleSheet(), QString::fromLatin1(sheet));
  }

  void handCursorFileIsReadWithItsHotSpot() {
    QVERIFY2(QFile::exists(kBuiltCursor), qPrintable(kBuiltCursor));
    QCOMPARE(shell::cursorHotSpot(kBuiltCursor), std::optional<QPoint>(QPoint(11, 1)));
    auto cursor = shell::loadCursorFile(kBuiltCursor);
    QVERIFY(cursor.has_value());
    QCOMPARE(cursor->shape(), Qt::BitmapCursor);
    QCOMPARE(cursor->hotSpot(), QPoint(11, 1));
    QCOMPARE(cursor->pixmap().size(), QSize(32, 32));
    QImage picture = cursor->pixmap().toImage();
    QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);  // the corner is transparent
    QVERIFY2(qAlpha(picture.pixel(11, 8)) > 0, "the finger is not");

    QTemporaryDir folder;
    const QString junk = folder.path() + QStringLiteral("/junk.cur");
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is not a cursor at all");
    f.close();
    QVERIFY(!shell::loadCursorFile(junk));
    QVERIFY(!shell::loadCursorFile(folder.path() + QStringLiteral("/missing.cur")));
  }

  void hoverRuleHandOverButtonsOrdinaryElsewhereBusyUntouched() {
    QWidget page;
    page.resize(400, 300);
    auto* frame = new QGroupBox(&page);
    frame->setGeometry(10, 10, 380, 200);
    auto* button = new QPushButton(QStringLiteral("Next >"), frame);
    button->setGeometry(20, 30, 100, 30);
    auto* list = new QListWidget(frame);
    list->setGeometry(20, 80, 200, 100);
    auto* label = new QLabel(QStringLiteral("caption"), &page);
    label->setGeometry(10, 250, 100, 20);
    shell::PagePointer pointer(page);
    auto* hover = new shell::HoverRule(page, pointer);
    hover->buttonRule(button);
    hover->resetRule(&page);
    hover->resetRule(frame);
    hover->resetRule(list);

    moveOver(button);
    QCOMPARE(pointer.code(), 99);  // the button's move is not undone by the frame around it
    QCOMPARE(page.cursor().shape(), Qt::PointingHandCursor);  // no image loaded: the platform's hand
    moveOver(list->viewport());
    QCOMPARE(pointer.code(), 0);
    moveOver(button);
    moveOver(frame, QPoint(300, 20));
    QCOMPARE(pointer.code(), 0);
    moveOver(button);
    moveOver(label);
    QCOMPARE(pointer.code(), 99);  // a label has no rule

    pointer.set(11);
    QCOMPARE(page.cursor().shape(), Qt::WaitCursor);
    moveOver(frame, QPoint(300, 20));
    moveOver(button);
    QCOMPARE(pointer.code(), 11);  // a busy pointer stays

    pointer.set(0);
    QVERIFY(pointer.loadCustom(kBuiltCursor));
    moveOver(button);
    QCOMPARE(page.cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(page.cursor().hotSpot(), QPoint(11, 1));
  }
};

QUORVANE_QT_TEST(LooksTest)
#include "looks_test.moc"
