// Page: what the four wizard pages share: the wizard they belong to, a fixed client size
// given in twips, the mouse pointer with its hover rule, the hand cursor from the program
// folder, and Form_Unload (closing the window ends the program).
#pragma once
#include <QWidget>
#include <functional>

#include "shell/pointer.h"

class QListWidget;

namespace pages {

class Wizard;

class Page : public QWidget {
 public:
  Page(Wizard& wizard, const char* objectName, int clientWidthTwips, int clientHeightTwips);

  int mousePointer() const { return pointer_.code(); }
  void setMousePointer(int code) { pointer_.set(code); }
  bool hasHandCursor() const { return pointer_.hasCustom(); }
  // Ends the program, as closing the window does.
  void Form_Unload();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // When the program folder holds "/HAND-M.CUR", it becomes the page's pointer 99.
  void loadHandCursor();
  // Calls `handler` when the widget gets the focus, or on a double-click in it (a list's
  // double-click is taken from its viewport and goes no further).
  void onFocusIn(QWidget* widget, std::function<void()> handler);
  void onDoubleClick(QListWidget* list, std::function<void()> handler);

  Wizard& wizard_;
  shell::PagePointer pointer_;
  shell::HoverRule* hover_;
};

}  // namespace pages
