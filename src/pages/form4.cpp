/*
 * Builds the result page and serves as the display the duplicate-removal engine reports to. Start
 * hands engine::runDuplicateRemoval the wizard's table and field lists. It also passes functions
 * that read the connection string, the new table name and the listed tables when they are called,
 * and passes this page as the engine's view. Caption and progress updates are only stored and
 * marked pending. flush writes them to the window before any other visible change, before each
 * message and when a yield is due. Back rebuilds the field page from the chosen table.
 */
#include "pages/form4.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <climits>

#include "ado/connection.h"
#include "ado/error.h"
#include "ado/recordset.h"
#include "db/list_helpers.h"
#include "db/values.h"
#include "engine/duplicate_removal.h"
#include "jet/format/text.h"
#include "pages/data_grid.h"
#include "pages/form1.h"
#include "pages/form2.h"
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
template <typename T>
T& require(T* p) {
  if (!p) throw ado::Error(91, "Object variable or With block variable not set");
  return *p;
}
// Fits a long into the int range that Qt widgets take: -5 becomes 0 and 5,000,000,000 becomes
// INT_MAX.
int clampToInt(long v) { return static_cast<int>(std::clamp<long>(v, 0, INT_MAX)); }
}  // namespace

Form4::Form4(Wizard& wizard) : Page(wizard, "Form4", 5880, 4575), flushingMessages_(*this) {
  using shell::twipsRect;
  PushButton1 = makeButton(this, "PushButton1", "Help", twipsRect(120, 120, 5655, 405));
  Frame2 = new QGroupBox(QStringLiteral("Create New Table With Duplicate Records Removed"), this);
  Frame2->setObjectName(QStringLiteral("Frame2"));
  Frame2->setGeometry(twipsRect(120, 600, 5640, 800));
  Text1 = new QLineEdit(QStringLiteral("Text1"), Frame2);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setGeometry(twipsRect(240, 300, 5160, 345));
  PushButton2 = makeButton(this, "PushButton2", "< Back", twipsRect(120, 1500, 2775, 405));
  PushButton4 = makeButton(this, "PushButton4", "Start Creating", twipsRect(3000, 1500, 2760, 405));
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(twipsRect(120, 1980, 5640, 375));
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  DataGrid1 = new DataGrid(this);
  DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
  DataGrid1->setGeometry(twipsRect(120, 2460, 5640, 2055));

  QWidget* order[] = {DataGrid1, PushButton2, PushButton4, Text1, PushButton1};
  for (size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
  DataGrid1->setFocus();

  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
  connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
  for (QWidget* b : {PushButton1, PushButton2, PushButton4}) hover_->buttonRule(b);
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(Frame2), static_cast<QWidget*>(Text1)})
    hover_->resetRule(w);
}

void Form4::Form_Load() {
  shell::ApplyFormColors(*this);
  setWindowIcon(shell::appIcon());
  shell::CenterForm(*this);
  loadHandCursor();
  setWindowTitle(QString::fromLatin1(shell::kAppTitle));
  // The suggested new table name is the chosen one plus "2", so Orders becomes Orders2.
  Text1->setText(QString::fromStdString(wizard_.ChosenTable + "2"));
}

void Form4::PushButton1_Click() {
  shell::Trap trap(wizard_.messages(), "Form4.PushButton1_Click");
  trap.step(100, [&] { wizard_.messages().show(kForm4Help); });
}

void Form4::PushButton2_Click() {
  shell::Trap trap(wizard_.messages(), "Form4.PushButton2_Click");
  // Back reopens the chosen table with a new connection and rebuilds the field page, as the table
  // page's Next does, but quotes the name in backticks.
  std::unique_ptr<ado::Connection> cn;
  std::shared_ptr<ado::Recordset> a, b;
  trap.step(100, [&] { cn = std::make_unique<ado::Connection>(); });
  trap.step(102, [&] { a = std::make_shared<ado::Recordset>(); });
  trap.step(104, [&] { b = std::make_shared<ado::Recordset>(); });
  trap.step(106, [&] { require(cn.get()).setMode(ado::adModeReadWrite); });
  trap.step(108, [&] { require(cn.get()).open(wizard_.form1().BuildConnectionString()); });

  Form3& f3 = wizard_.form3();
  trap.step(110, [&] { f3.show(); });
  trap.step(112, [&] { f3.List1->clear(); });
  trap.step(114, [&] { f3.DataGrid1->setDataSource(nullptr); });
  trap.step(116, [&] { require(cn.get()).setCursorLocation(ado::adUseClient); });
  const std::string& table = wizard_.ChosenTable;
  trap.step(118, [&] {
    require(a.get()).open("SELECT * FROM `" + table + "`;", require(cn.get()), ado::adOpenDynamic, ado::adLockOptimistic);
  });
  trap.step(120, [&] { f3.DataGrid1->setDataSource(a); });
  trap.step(122, [&] {
    // A second recordset, b, is opened only to read field names and is closed at step 158; the
    // grid keeps recordset a.
    require(b.get()).open("select * from `" + table + "`;", require(cn.get()), ado::adOpenDynamic, ado::adLockOptimistic);
  });
  auto fields = trap.value(124, [&] { return require(b.get()).fieldCount(); });
  for (size_t i = 0; i < fields.value_or(0); ++i) {
    trap.step(126, [&] { shell::yieldToEvents(); });
    trap.step(128, [&] {
      ado::Variant name = db::NullToDefault(ado::Variant{jet::format::fromUtf8(require(b.get()).field(i).name())},
                                            ado::Variant{std::u16string()});
      ListWidgetBox(*f3.List1).add(jet::format::toUtf8(ado::toText(name)));
    });
  }
  // Decided on the full field list; the chosen fields leave it at 164.
  f3.ButtonStateRule(trap, 132);
  if (trap.test(156, [&] { return f3.List1->count() > 0; })) trap.step(156, [&] { ListWidgetBox(*f3.List1).select(0); });
  trap.step(158, [&] { require(b.get()).close(); });
  trap.step(160, [&] { f3.DataGrid1->setFocus(); });
  // Unlike the table page's Next, this page hides before the chosen fields are removed from the
  // available list.
  trap.step(162, [&] { hide(); });
  trap.step(164, [&] {
    ListWidgetBox available(*f3.List1);
    ListWidgetBox chosen(*f3.List2);
    db::RemoveListedItems(available, chosen, shell::yieldToEvents);
  });
}

void Form4::PushButton4_Click() {
  engine::RunInputs in;
  // Stored as functions so the engine gets the connection string and the table list when it asks;
  // the three wizard strings are assigned now.
  in.connectionString = [this] { return wizard_.form1().BuildConnectionString(); };
  in.chosenTable = wizard_.ChosenTable;
  in.keyFieldList = wizard_.KeyFieldList;
  in.allFieldList = wizard_.AllFieldList;
  in.newName = [this] { return Text1->text().toStdString(); };  // read afresh: edits during the run count
  in.listedTables = [this] { return db::itemsOf(ListWidgetBox(*wizard_.form2().List1)); };
  engine::runDuplicateRemoval(in, *this);
  // A final flush shows any caption or progress that the engine set after its last due yield.
  flush();
}

void Form4::setCaption(const std::string& caption) {
  caption_ = caption;
  // Only recorded; the title changes at the next flush, so frequent captions during a run touch
  // the window just once per flush.
  captionPending_ = true;
}

void Form4::setProgressValue(long value) {
  progress_ = value;
  progressPending_ = true;
}

void Form4::setProgressMaximum(long maximum) {
  // Pending values go out first, so a stored progress value is capped against the old maximum, not
  // the new one.
  flush();
  // A bar whose maximum equals its minimum would show Qt's busy animation.
  ProgressBar1->setRange(0, std::max(1, clampToInt(maximum)));
}

void Form4::setPointer(int pointer) {
  flush();
  setMousePointer(pointer);
}

void Form4::showRecordset(std::shared_ptr<ado::Recordset> recordset) {
  flush();
  DataGrid1->setDataSource(std::move(recordset));
}

int Form4::windowState() const {
  const Qt::WindowStates s = QWidget::windowState();
  // A state with both flags reports minimized, because that test comes first.
  if (s & Qt::WindowMinimized) return engine::kWindowMinimized;
  if (s & Qt::WindowMaximized) return engine::kWindowMaximized;
  return engine::kWindowNormal;
}

void Form4::setWindowState(int state) {
  flush();
  // Only the minimized and maximized bits are replaced, and other bits are kept. Any state number
  // other than those two gives a normal window.
  Qt::WindowStates s = QWidget::windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == engine::kWindowMinimized) s |= Qt::WindowMinimized;
  if (state == engine::kWindowMaximized) s |= Qt::WindowMaximized;
  QWidget::setWindowState(s);
}

void Form4::yield() {
  // Between due yields nothing is drawn or processed; when a yield is due, pending values are
  // drawn before events are handled.
  if (!shell::yieldDue()) return;
  flush();
  shell::processPendingEvents();
}

bool Form4::closed() const { return wizard_.ended(); }

void Form4::flush() {
  if (captionPending_) {
    setWindowTitle(QString::fromStdString(caption_));
    captionPending_ = false;
  }
  if (progressPending_) {
    // The value is capped at the bar's maximum: 150 against a maximum of 100 shows 100, and a
    // negative value shows 0.
    ProgressBar1->setValue(std::min(clampToInt(progress_), ProgressBar1->maximum()));
    progressPending_ = false;
  }
}

void Form4::FlushingMessages::show(const std::string& text, int style, const std::string& title) {
  // Flushes first so the caption and the bar match the state that the message describes.
  page_.flush();
  page_.wizard_.messages().show(text, style, title);
}

}  // namespace pages
