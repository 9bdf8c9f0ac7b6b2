/*
 * Builds the field page and moves field names between its available list (List1) and its chosen
 * list (List2). The arrow buttons go through moveSelected and moveAll, which run under a trap
 * named after the clicked button and end with ButtonStateRule at the next free label.
 * Double-clicks go through moveOnDoubleClick, which has no trap and applies the same enable rule
 * directly. Next joins List2 into the wizard's KeyFieldList, shows the result page and hides this
 * one.
 */
#include "pages/form3.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

#include "ado/error.h"
#include "pages/data_grid.h"
#include "pages/form2.h"
#include "pages/form4.h"
#include "pages/list_widget_box.h"
#include "pages/page_controls.h"
#include "pages/wizard.h"
#include "shell/app_icon.h"
#include "shell/looks.h"
#include "shell/trap.h"
#include "shell/twips.h"
#include "shell/yield.h"

namespace pages {

Form3::Form3(Wizard& wizard) : Page(wizard, "Form3", 5880, 5430) {
  using shell::twipsRect;
  PushButton4 = makeButton(this, "PushButton4", "Help", twipsRect(120, 120, 5640, 405));
  Frame2 = new QGroupBox(QStringLiteral("Preview"), this);
  Frame2->setObjectName(QStringLiteral("Frame2"));
  Frame2->setGeometry(twipsRect(120, 600, 5640, 1815));
  DataGrid1 = new DataGrid(Frame2);
  DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
  DataGrid1->setGeometry(twipsRect(240, 300, 5160, 1365));

  Frame1 = new QGroupBox(QStringLiteral("Which field(s) contain duplicate information?"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(twipsRect(120, 2520, 5640, 2295));
  List1 = makeList(Frame1, "List1", twipsRect(240, 300, 2295, 1860));
  List2 = makeList(Frame1, "List2", twipsRect(3120, 300, 2295, 1860));
  PushButton5 = makeButton(Frame1, "PushButton5", ">", twipsRect(2610, 300, 420, 405));
  PushButton6 = makeButton(Frame1, "PushButton6", ">>", twipsRect(2610, 780, 420, 405));
  PushButton7 = makeButton(Frame1, "PushButton7", "<", twipsRect(2610, 1260, 420, 405));
  PushButton8 = makeButton(Frame1, "PushButton8", "<<", twipsRect(2610, 1740, 420, 405));
  PushButton2 = makeButton(this, "PushButton2", "< Back", twipsRect(120, 4920, 2760, 405));
  PushButton3 = makeButton(this, "PushButton3", "Next >", twipsRect(3000, 4920, 2760, 405));

  QWidget* order[] = {PushButton2, PushButton3, PushButton4, DataGrid1, List2, List1,
                      PushButton5, PushButton6, PushButton7, PushButton8};
  // Links each widget to the next in the array, giving the focus order Back, Next, Help, grid,
  // chosen list, available list, then the four arrows.
  for (size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
  PushButton2->setFocus();

  connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
  connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Click(); });
  connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Click(); });
  connect(PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Click(); });
  connect(PushButton8, &QPushButton::clicked, this, [this] { PushButton8_Click(); });
  onDoubleClick(List1, [this] { List1_DblClick(); });
  onDoubleClick(List2, [this] { List2_DblClick(); });

  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Frame2),
                     static_cast<QWidget*>(List1), static_cast<QWidget*>(List2), static_cast<QWidget*>(DataGrid1)})
    hover_->resetRule(w);
  for (QWidget* b : {PushButton2, PushButton3, PushButton4, PushButton5, PushButton6, PushButton7, PushButton8})
    hover_->buttonRule(b);
}

void Form3::Form_Load() {
  shell::ApplyFormColors(*this);
  setWindowIcon(shell::appIcon());
  shell::CenterForm(*this);
  loadHandCursor();
  setWindowTitle(QString::fromLatin1(shell::kAppTitle));
}

// Uses labels from label to label + 22 in steps of 2, so the caller's next step starts at label +
// 24, as the table page does with 142 and then 166.
void Form3::ButtonStateRule(shell::Trap& trap, int label) {
  // The two lists are tested separately, so both halves always run and all five buttons are set on
  // every call.
  if (trap.test(label, [&] { return List1->count() == 0; })) {
    trap.step(label + 2, [&] { PushButton5->setEnabled(false); });
    trap.step(label + 4, [&] { PushButton6->setEnabled(false); });
  } else {
    trap.step(label + 6, [&] { PushButton5->setEnabled(true); });
    trap.step(label + 8, [&] { PushButton6->setEnabled(true); });
  }
  if (trap.test(label + 10, [&] { return List2->count() == 0; })) {
    trap.step(label + 12, [&] { PushButton7->setEnabled(false); });
    trap.step(label + 14, [&] { PushButton8->setEnabled(false); });
    trap.step(label + 16, [&] { PushButton3->setEnabled(false); });
  } else {
    trap.step(label + 18, [&] { PushButton7->setEnabled(true); });
    trap.step(label + 20, [&] { PushButton8->setEnabled(true); });
    trap.step(label + 22, [&] { PushButton3->setEnabled(true); });
  }
}

void Form3::moveSelected(QListWidget& from, QListWidget& to, const char* procedure) {
  shell::Trap trap(wizard_.messages(), procedure);
  ListWidgetBox source(from), target(to);
  int index = -1;
  // The selected index is captured inside the test, so steps 102 and 104 use the same row. With
  // nothing selected, the page asks for a field and nothing moves.
  if (trap.test(100, [&] {
        index = source.selected();
        return index == -1;
      })) {
    trap.step(130, [&] { wizard_.messages().show(kSelectField); });
    return;
  }
  // The copy goes to the end of the target list; step 104 then removes the original by the same
  // index.
  trap.step(102, [&] { target.add(source.item(index)); });
  trap.step(104, [&] { source.remove(index); });  // leaves nothing selected
  ButtonStateRule(trap, 106);
}

void Form3::moveAll(QListWidget& from, QListWidget& to, const char* procedure) {
  shell::Trap trap(wizard_.messages(), procedure);
  ListWidgetBox source(from), target(to);
  // The count is read once; when it gives no value, both loops run zero times.
  auto n = trap.value(100, [&] { return source.count(); });
  for (int i = 0; i < n.value_or(0); ++i) {
    // Steps 102, 106 and 110 run nothing; only 104 and 108 change the lists.
    trap.step(102, [] {});
    trap.step(104, [&] { target.add(source.item(i)); });
  }
  // Removal runs from the last index down so the lower indices stay valid. With 3 items it removes
  // 2, 1, then 0; removing 0 first would shift the rest up and leave some behind.
  for (int i = n.value_or(0) - 1; i >= 0; --i) {
    trap.step(106, [] {});
    trap.step(108, [&] { source.remove(i); });
  }
  trap.step(110, [] {});
  ButtonStateRule(trap, 112);
}

void Form3::PushButton5_Click() { moveSelected(*List1, *List2, "Form3.PushButton5_Click"); }
void Form3::PushButton6_Click() { moveAll(*List1, *List2, "Form3.PushButton6_Click"); }
void Form3::PushButton7_Click() { moveSelected(*List2, *List1, "Form3.PushButton7_Click"); }
void Form3::PushButton8_Click() { moveAll(*List2, *List1, "Form3.PushButton8_Click"); }

// A double-click moves the selected item like the arrow does; with nothing selected (an
// empty list, or a click beside the items) it does nothing, so no empty item can arise.
void Form3::moveOnDoubleClick(QListWidget& from, QListWidget& to) {
  ListWidgetBox source(from), target(to);
  const int index = source.selected();
  if (index < 0 || index >= source.count()) return;
  target.add(source.item(index));
  source.remove(index);
  // The rule as the arrows apply it; no trap here, so a reporting trap is not wanted: the
  // rule's statements cannot fail on lists this page owns.
  const bool any1 = List1->count() > 0, any2 = List2->count() > 0;
  PushButton5->setEnabled(any1);
  PushButton6->setEnabled(any1);
  PushButton7->setEnabled(any2);
  PushButton8->setEnabled(any2);
  PushButton3->setEnabled(any2);
}

void Form3::List1_DblClick() { moveOnDoubleClick(*List1, *List2); }
void Form3::List2_DblClick() { moveOnDoubleClick(*List2, *List1); }

void Form3::PushButton3_Click() {
  shell::Trap trap(wizard_.messages(), "Form3.PushButton3_Click");
  std::string& keys = wizard_.KeyFieldList;
  trap.step(106, [&] { keys.clear(); });
  ListWidgetBox chosen(*List2);
  auto n = trap.value(108, [&] { return chosen.count(); });  // read once
  for (int i = 0; i < n.value_or(0); ++i) {
    trap.step(110, [&] { shell::yieldToEvents(); });
    // Each chosen field is wrapped in backticks and followed by ", ", so fields a and b give "`a`,
    // `b`, " before step 116.
    trap.step(112, [&] { keys += "`" + chosen.item(i) + "`, "; });
  }
  trap.step(116, [&] {
    // Step 116 cuts the final ", ", giving "`a`, `b`". If List2 was empty, keys is shorter than
    // two characters and the error with code 5 is raised instead.
    if (keys.size() < 2) throw ado::Error(5, "Invalid procedure call or argument");
    keys.resize(keys.size() - 2);
  });
  // The result page is shown before this one is hidden, as on every page's forward and back moves.
  trap.step(118, [&] { wizard_.form4().show(); });
  trap.step(120, [&] { hide(); });
}

void Form3::PushButton2_Click() {
  shell::Trap trap(wizard_.messages(), "Form3.PushButton2_Click");
  trap.step(100, [&] { wizard_.form2().show(); });
  trap.step(102, [&] { hide(); });
}

void Form3::PushButton4_Click() {
  shell::Trap trap(wizard_.messages(), "Form3.PushButton4_Click");
  trap.step(100, [&] { wizard_.messages().show(kForm3Help); });
}

}  // namespace pages
