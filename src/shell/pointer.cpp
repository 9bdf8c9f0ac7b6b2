#include "shell/pointer.h"

#include <QAbstractScrollArea>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

namespace shell {

std::optional<QPoint> cursorHotSpot(const QString& path) {
  // ICONDIR (reserved 0, type 2 for cursors, count) and the first ICONDIRENTRY, whose
  // planes and bit-count words hold the hot spot in a cursor file.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray head = file.read(22);
  if (head.size() < 22) return std::nullopt;
  auto word = [&](int at) {
    return static_cast<int>(static_cast<unsigned char>(head[at])) | (static_cast<int>(static_cast<unsigned char>(head[at + 1])) << 8);
  };
  if (word(0) != 0 || word(2) != 2 || word(4) < 1) return std::nullopt;
  return QPoint(word(10), word(12));
}

std::optional<QCursor> loadCursorFile(const QString& path) {
  auto hotSpot = cursorHotSpot(path);
  if (!hotSpot) return std::nullopt;
  QImageReader reader(path, "cur");
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return QCursor(QPixmap::fromImage(image), hotSpot->x(), hotSpot->y());
}

void PagePointer::set(int code) {
  code_ = code;
  switch (code) {
    case kPointerBusy:
      window_.setCursor(Qt::WaitCursor);
      break;
    case kPointerCustom:
      window_.setCursor(custom_ ? *custom_ : QCursor(Qt::PointingHandCursor));
      break;
    default:
      window_.unsetCursor();
      break;
  }
}

bool PagePointer::loadCustom(const QString& path) {
  custom_ = loadCursorFile(path);
  if (custom_ && code_ == kPointerCustom) set(code_);
  return custom_.has_value();
}

HoverRule::HoverRule(QWidget& page, PagePointer& pointer) : QObject(&page), pointer_(pointer) {}

void HoverRule::buttonRule(QWidget* control) { watch(control, Rule::Button); }
void HoverRule::resetRule(QWidget* control) { watch(control, Rule::Reset); }

void HoverRule::watch(QWidget* control, Rule rule) {
  // Moves without a pressed button reach a widget only when it tracks the mouse; a list's
  // or grid's moves arrive at its viewport.
  control->setMouseTracking(true);
  control->installEventFilter(this);
  rules_.insert(control, rule);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) {
    area->viewport()->setMouseTracking(true);
    area->viewport()->installEventFilter(this);
    rules_.insert(area->viewport(), rule);
  }
}

bool HoverRule::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseMove) return false;
  auto it = rules_.constFind(watched);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (it == rules_.constEnd() || !widget) return false;
  // A move a child ignored travels on to its parents: it belongs to the innermost watched
  // control under the mouse, which has applied its rule already.
  const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
  for (QWidget* w = widget->childAt(at); w && w != widget; w = w->parentWidget())
    if (rules_.contains(w)) return false;
  if (pointer_.code() == kPointerBusy) return false;
  pointer_.set(*it == Rule::Button ? kPointerCustom : kPointerDefault);
  return false;
}

}  // namespace shell
