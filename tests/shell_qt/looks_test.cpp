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

namespace {

// The outer rectangle is as far from the screen's left edge as from its right, and from its
// top as from its bottom (a pixel either way: the window system places on whole pixels).
bool centred(const QRect& outer, const QRect& screen) {
  const int left = outer.left() - screen.left(), right = screen.right() - outer.right();
  const int top = outer.top() - screen.top(), bottom = screen.bottom() - outer.bottom();
  return std::abs(left - right) <= 1 && std::abs(top - bottom) <= 1;
}

QString where(const QWidget& w, const QRect& screen) {
  auto text = [](const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
  return QStringLiteral("frame %1, inside %2, screen %3").arg(text(w.frameGeometry()), text(w.geometry()), text(screen));
}

}  // namespace

// Centring, looked at on windows that are shown: offscreen, and under a window manager
// that frames them (tests/support/under_window_manager.sh runs this class under openbox).
class CentringTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void centreIsHalfTheSpareScreenEvenWhenNegative() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const bool managed = qEnvironmentVariableIsSet("QUORVANE_WINDOW_MANAGER");
    // Centred before it is first shown, as the pages are when they load.
    QWidget page;
    page.setWindowTitle(QStringLiteral("page"));
    page.setFixedSize(400, 300);
    new QPushButton(QStringLiteral("Next >"), &page);
    shell::CenterForm(page);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    if (managed) QTRY_VERIFY2(page.frameGeometry().height() > page.height(), "the window manager frames the window");
    QTRY_VERIFY2(centred(page.frameGeometry(), screen), qPrintable(where(page, screen)));
    // Centred once shown, as the splash is.
    QWidget shown;
    shown.setFixedSize(300, 200);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    if (managed) QTRY_VERIFY(shown.frameGeometry().height() > shown.height());
    shell::CenterForm(shown);
    QTRY_VERIFY2(centred(shown.frameGeometry(), screen), qPrintable(where(shown, screen)));
    // Larger than the screen: a negative left and top. (The offscreen platform keeps such a
    // frame where it was first put, by the inner size: centred to a frame's width there.)
    QWidget big;
    big.setFixedSize(screen.width() + 400, screen.height() + 300);
    shell::CenterForm(big);
    big.show();
    QVERIFY(QTest::qWaitForWindowExposed(&big));
    if (managed) QTRY_VERIFY2(centred(big.frameGeometry(), screen), qPrintable(where(big, screen)));
    QVERIFY(big.frameGeometry().x() < screen.x());
    QVERIFY(big.frameGeometry().y() < screen.y());
  }
};

QUORVANE_QT_TEST(LooksTest)
QUORVANE_QT_TEST(CentringTest)
#include "looks_test.moc"
