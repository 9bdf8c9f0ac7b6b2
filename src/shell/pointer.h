// A page's mouse pointer and the hover rule.
//
// The pointer is a code: 0 the ordinary pointer of whatever is under the mouse, 11 busy,
// 99 the page's own pointer image (the hand cursor, when one was loaded; the platform's
// pointing hand otherwise). The hover rule switches it as the mouse moves: the button rule
// (99 over push buttons) and the reset rule (0 over the page, its frames, lists and text
// boxes), both leaving a busy pointer alone.
#pragma once
#include <QCursor>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QString>
#include <optional>

class QWidget;

namespace shell {

enum PointerCode : int { kPointerDefault = 0, kPointerBusy = 11, kPointerCustom = 99 };

// A cursor file (.cur): the picture through Qt's image reader, the hot spot from the file's
// first directory entry. Nothing when the file cannot be read as a cursor.
std::optional<QCursor> loadCursorFile(const QString& path);
// The hot spot of a .cur file's first image; nothing when the file is not a cursor file.
std::optional<QPoint> cursorHotSpot(const QString& path);

class PagePointer {
 public:
  explicit PagePointer(QWidget& window) : window_(window) {}
  int code() const { return code_; }
  void set(int code);
  // Loads a cursor file as the page's own pointer image (pointer 99).
  bool loadCustom(const QString& path);
  bool hasCustom() const { return custom_.has_value(); }

 private:
  QWidget& window_;
  int code_ = kPointerDefault;
  std::optional<QCursor> custom_;
};

// Watches mouse moves over the controls given to it and applies their rule to the page's
// pointer. A move over a watched control counts for that control only, not for the frame
// or page around it. Moves over controls given no rule change nothing.
class HoverRule : public QObject {
 public:
  HoverRule(QWidget& page, PagePointer& pointer);
  void buttonRule(QWidget* control);
  void resetRule(QWidget* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Rule { Button, Reset };
  void watch(QWidget* control, Rule rule);
  PagePointer& pointer_;
  QHash<QObject*, Rule> rules_;
};

}  // namespace shell
