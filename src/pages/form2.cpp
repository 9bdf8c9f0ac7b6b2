/*
 * Builds the table page and carries the chosen table to the field page. Next opens a fresh
 * connection with the first page's connection string and opens the whole chosen table as a
 * recordset. It binds the field page's preview grid to that recordset, refills the available list
 * from the field names and builds the bracketed, comma-separated AllFieldList. ButtonStateRule is
 * given a starting label so the field page's buttons are set within this handler's trap.
 */
#include "pages/form2.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "ado/connection.h"
#include "ado/error.h"
#include "ado/recordset.h"
#include "db/list_helpers.h"
#include "db/values.h"
#include "jet/format/text.h"
#include "pages/data_grid.h"
#include "pages/form1.h"
#include "pages/form3.h"
#include "pages/list_widget_box.h"
#include "pages/page_controls.h"
#include "pages/wizard.h"
#include "shell/app_icon.h"
#include "shell/looks.h"
#include "shell/trap.h"
#include "shell/twips.h"
#include "shell/yield.h"

namespace pages {

namespace {
// Turns a null pointer into the not-set error, so a failed construction step shows up as an error
// in every later step that needs the object.
template <typename T>
T& require(T* p) {
  if (!p) throw ado::Error(91, "Object variable or With block variable not set");
  return *p;
}

// Keeps the first (length - 2) characters; a text shorter than two has no such part.
void cutLastTwo(std::string& text) {
  if (text.size() < 2) throw ado::Error(5, "Invalid procedure call or argument");
  text.resize(text.size() - 2);
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  // The search resumes after the inserted text, so text made by the replacement is not scanned
  // again: "[a][b][c]" becomes "[a], [b], [c]".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}
}  // namespace

Form2::Form2(Wizard& wizard) : Page(wizard, "Form2", 5880, 2385) {
  using shell::twipsRect;
  Frame1 = new QGroupBox(QStringLiteral("Which table do you want to search for duplicate field values?"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(twipsRect(120, 120, 5640, 2175));
  List1 = makeList(Frame1, "List1", twipsRect(240, 300, 5160, 1185));
  PushButton2 = makeButton(Frame1, "PushButton2", "< Back", twipsRect(240, 1600, 2535, 405));
  PushButton3 = makeButton(Frame1, "PushButton3", "Next >", twipsRect(2880, 1600, 2535, 405));
  QWidget::setTabOrder(List1, PushButton2);
  QWidget::setTabOrder(PushButton2, PushButton3);

  connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });
  hover_->resetRule(this);
  hover_->resetRule(Frame1);
  hover_->resetRule(List1);
  hover_->buttonRule(PushButton2);
  hover_->buttonRule(PushButton3);
}

void Form2::Form_Load() {
  shell::ApplyFormColors(*this);
  setWindowIcon(shell::appIcon());
  shell::CenterForm(*this);
  loadHandCursor();
  setWindowTitle(QString::fromLatin1(shell::kAppTitle));
  setEnabled(true);
  setMousePointer(shell::kPointerDefault);
}

void Form2::PushButton2_Click() {
  shell::Trap trap(wizard_.messages(), "Form2.PushButton2_Click");
  trap.step(100, [&] { wizard_.form1().show(); });
  trap.step(102, [&] { hide(); });
}

void Form2::PushButton3_Click() {
  shell::Trap trap(wizard_.messages(), "Form2.PushButton3_Click");
  std::unique_ptr<ado::Connection> cn;
  std::shared_ptr<ado::Recordset> rs;
  trap.step(100, [&] { cn = std::make_unique<ado::Connection>(); });
  trap.step(102, [&] { rs = std::make_shared<ado::Recordset>(); });
  // With no table selected, the handler ends before any connection is opened or the busy pointer
  // is set.
  if (trap.test(106, [&] { return selectedIndex(*List1) == -1; })) {
    trap.step(176, [&] { wizard_.messages().show(kSelectTable); });
    return;
  }
  trap.step(108, [&] { setMousePointer(shell::kPointerBusy); });
  trap.step(110, [&] { require(cn.get()).setMode(ado::adModeReadWrite); });
  trap.step(112, [&] { require(cn.get()).open(wizard_.form1().BuildConnectionString()); });
  trap.step(114, [&] { wizard_.ChosenTable = ListWidgetBox(*List1).item(selectedIndex(*List1)); });

  Form3& f3 = wizard_.form3();  // created and loaded the first time
  trap.step(116, [&] { f3.show(); });
  auto form3 = [&]() -> Form3& { return f3; };
  trap.step(118, [&] { form3().List1->clear(); });
  trap.step(120, [&] { form3().DataGrid1->setDataSource(nullptr); });
  trap.step(122, [&] { require(cn.get()).setCursorLocation(ado::adUseClient); });
  trap.step(124, [&] {
    // The table name is wrapped in square brackets, so names with spaces are accepted by the
    // query.
    require(rs.get()).open("SELECT * FROM [" + wizard_.ChosenTable + "];", require(cn.get()), ado::adOpenDynamic,
                           ado::adLockOptimistic);
  });
  // The grid takes a share of rs, so the recordset outlives this handler.
  trap.step(126, [&] { form3().DataGrid1->setDataSource(rs); });

  std::string& all = wizard_.AllFieldList;
  auto fieldCount = trap.value(128, [&] {
    all.clear();
    return require(rs.get()).fieldCount();
  });
  // When the field count gives no value, value_or(0) makes the loop run no times.
  for (size_t i = 0; i < fieldCount.value_or(0); ++i) {
    trap.step(130, [&] { shell::yieldToEvents(); });
    trap.step(132, [&] {
      ado::Variant name = db::NullToDefault(ado::Variant{jet::format::fromUtf8(require(rs.get()).field(i).name())},
                                            ado::Variant{std::u16string()});
      ListWidgetBox(*form3().List1).add(jet::format::toUtf8(ado::toText(name)));
    });
    trap.step(134, [&] { all += "[" + require(rs.get()).field(i).name() + "], "; });
    // The trailing ", " is cut after every field, not once at the end. With fields a and b, all
    // goes from "[a], " to "[a]", then from "[a][b], " to "[a][b]", and step 140 turns that into
    // "[a], [b]".
    trap.step(136, [&] { cutLastTwo(all); });
  }
  trap.step(140, [&] { replaceAll(all, "][", "], ["); });

  // The button states and the selection follow the full field list: the chosen fields
  // leave it only at 170.
  f3.ButtonStateRule(trap, 142);
  if (trap.test(166, [&] { return form3().List1->count() >= 1; }))
    trap.step(166, [&] { ListWidgetBox(*form3().List1).select(0); });
  trap.step(168, [&] { form3().DataGrid1->setFocus(); });
  trap.step(170, [&] {
    ListWidgetBox available(*form3().List1);
    ListWidgetBox chosen(*form3().List2);
    db::RemoveListedItems(available, chosen, shell::yieldToEvents);
  });
  // The page hides before the pointer is reset, so the busy pointer stays for the whole rebuild.
  trap.step(172, [&] { hide(); });
  trap.step(174, [&] { setMousePointer(shell::kPointerDefault); });
}

}  // namespace pages
