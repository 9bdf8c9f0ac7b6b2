/*
 * Sets up what every wizard page shares: a fixed size given in twips, bold Arial, the pointer with
 * its hover rule, and a close that ends the program. Focus-in and double-click handlers are event
 * filters made children of the watched object, so Qt deletes each filter along with that object.
 */
#include "pages/page.h"

#include <QCloseEvent>
#include <QListWidget>

#include "db/values.h"
#include "pages/wizard.h"
#include "shell/looks.h"
#include "shell/twips.h"

namespace pages {

namespace {
class EventHook : public QObject {
 public:
  EventHook(QObject* watched, QEvent::Type type, std::function<void()> handler, bool consume)
      : QObject(watched), type_(type), handler_(std::move(handler)), consume_(consume) {
    watched->installEventFilter(this);
  }

 protected:
  // Events of other types pass through untouched; a matching one runs the handler and is stopped
  // only when consume was asked for.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != type_) return false;
    handler_();
    return consume_;
  }

 private:
  QEvent::Type type_;
  std::function<void()> handler_;
  bool consume_;
};
}  // namespace

Page::Page(Wizard& wizard, const char* objectName, int clientWidthTwips, int clientHeightTwips)
    : wizard_(wizard), pointer_(*this), hover_(new shell::HoverRule(*this, pointer_)) {
  setObjectName(QString::fromLatin1(objectName));
  setFixedSize(shell::twipsSize(clientWidthTwips, clientHeightTwips));
  setFont(shell::arialBold(9));
}

void Page::Form_Unload() { wizard_.end(); }

void Page::closeEvent(QCloseEvent* event) {
  event->accept();
  Form_Unload();
}

void Page::loadHandCursor() {
  const QString path = wizard_.programFile(shell::kHandCursorFile);
  if (db::FileExists(path.toStdString())) pointer_.loadCustom(path);
}

void Page::onFocusIn(QWidget* widget, std::function<void()> handler) {
  new EventHook(widget, QEvent::FocusIn, std::move(handler), false);
}

void Page::onDoubleClick(QListWidget* list, std::function<void()> handler) {
  // A list's mouse events arrive at its viewport rather than at the list itself, so the filter
  // goes on the viewport.
  new EventHook(list->viewport(), QEvent::MouseButtonDblClick, std::move(handler), true);
}

}  // namespace pages
