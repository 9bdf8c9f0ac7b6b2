#include "shell/looks.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QWidget>

namespace shell {

QFont arialBold(double points) {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(points);
  font.setBold(true);
  return font;
}

QColor buttonFace() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }

namespace {

// Whether the window's frame is known (a window without one never is).
bool framed(const QWidget& window) { return window.frameGeometry().size() != window.size(); }

void centreByFrame(QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect whole = screen->geometry();
  const QRect outer = window.frameGeometry();
  // Real division; the window system puts the window on whole pixels.
  double left = whole.x() + (whole.width() - outer.width()) / 2.0;
  double top = whole.y() + (whole.height() - outer.height()) / 2.0;
  window.move(static_cast<int>(left), static_cast<int>(top));
}

// A window gets its frame from the window manager only once it is shown: until then its
// outer size is its inner size. This centres the window again, by its outer size, as soon
// as the frame is known, and then goes; it also goes when the window is hidden first (a
// window without a frame: no window manager, or a borderless window).
class CentreWhenFramed : public QObject {
 public:
  explicit CentreWhenFramed(QWidget& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("CentreWhenFramed"));
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Hide) {
      deleteLater();
    } else if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) && window_.isVisible() &&
               framed(window_)) {
      window_.removeEventFilter(this);
      centreByFrame(window_);
      deleteLater();
    }
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

void CenterForm(QWidget& window) {
  centreByFrame(window);
  if (!framed(window) && !window.findChild<QObject*>(QStringLiteral("CentreWhenFramed"), Qt::FindDirectChildrenOnly))
    new CentreWhenFramed(window);
}

namespace {
// Buttons fill their background from the Button role, the rest from Window: both get it.
void paintBackground(QWidget& w, const QColor& colour) {
  QPalette p = w.palette();
  p.setColor(QPalette::Window, colour);
  if (w.backgroundRole() == QPalette::Button) p.setColor(QPalette::Button, colour);
  w.setPalette(p);
  w.setAutoFillBackground(true);
}
}  // namespace

void ApplyFormColors(QWidget& window) {
  const QColor face = buttonFace();
  paintBackground(window, face);
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (qobject_cast<QRadioButton*>(child) || qobject_cast<QCheckBox*>(child) || qobject_cast<QGroupBox*>(child) ||
        qobject_cast<QLabel*>(child))
      paintBackground(*child, face);
  }
}

bool ApplySkin(QWidget& form1, const QString& programFolder) {
  const QFileInfo skin(programFolder + kSkinFile);
  if (!skin.exists() || !skin.isFile() || skin.isHidden()) return false;
  ApplyFormColors(form1);
  QFile file(skin.filePath());
  if (file.open(QIODevice::ReadOnly)) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app) app->setStyleSheet(QString::fromUtf8(file.readAll()));
  }
  return true;
}

}  // namespace shell
