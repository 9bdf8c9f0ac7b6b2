/*
 * Builds the database page and runs the program's start-up. The constructor lays out the widgets
 * in twips, fixes the focus order and wires each button and box to its handler. Form_Load restores
 * the saved path and password and, if that file exists, runs the Next handler at once. Each
 * handler runs its statements as numbered steps of a shell::Trap named after it. Next asks the db
 * layer for the table names, fills the table page's list, shows that page and hides this one.
 */
#include "pages/form1.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ado/error.h"
#include "db/connection_string.h"
#include "db/table_list.h"
#include "db/table_names.h"
#include "db/values.h"
#include "pages/form2.h"
#include "pages/list_widget_box.h"
#include "pages/page_controls.h"
#include "pages/wizard.h"
#include "shell/app_icon.h"
#include "shell/looks.h"
#include "shell/sample_database.h"
#include "shell/splash.h"
#include "shell/trap.h"
#include "shell/twips.h"
#include "shell/yield.h"

namespace pages {

namespace {
// Paints the widget's own background white instead of its parent's; setAutoFillBackground is what
// makes the Window colour get drawn.
void whiteBackground(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, Qt::white);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// QString::toStdString yields UTF-8, the form that the db and settings calls receive here.
std::string text(const QLineEdit* box) { return box->text().toStdString(); }
}  // namespace

Form1::Form1(Wizard& wizard) : Page(wizard, "Form1", 8040, 2580) {
  using shell::twipsRect;
  whiteBackground(this);
  PushButton4 = makeButton(this, "PushButton4", "Help", twipsRect(120, 120, 7800, 405));

  Frame1 = new QGroupBox(QStringLiteral("Access Database"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(twipsRect(120, 600, 7800, 1335));
  whiteBackground(Frame1);

  Label5 = new QLabel(QStringLiteral("MDB or ACCDB File:"), Frame1);
  Label5->setObjectName(QStringLiteral("Label5"));
  Label5->setGeometry(twipsRect(240, 345, 1935, 255));
  whiteBackground(Label5);

  Text1 = new QLineEdit(Frame1);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setGeometry(twipsRect(2280, 300, 4575, 345));

  PushButton5 = makeButton(Frame1, "PushButton5", "...", twipsRect(6960, 300, 570, 345));

  lblPassword = new QLabel(QStringLiteral("Password (if required):"), Frame1);
  lblPassword->setObjectName(QStringLiteral("lblPassword"));
  lblPassword->setGeometry(twipsRect(240, 840, 1950, 225));
  whiteBackground(lblPassword);

  Text2 = new QLineEdit(Frame1);
  Text2->setObjectName(QStringLiteral("Text2"));
  Text2->setGeometry(twipsRect(2280, 800, 5265, 345));
  Text2->setEchoMode(QLineEdit::Password);
  Text2->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*'

  PushButton1 = makeButton(this, "PushButton1", "Load Sample/Example Database", twipsRect(120, 2055, 3840, 405));
  PushButton3 = makeButton(this, "PushButton3", "Next >", twipsRect(4080, 2055, 3840, 405));

  // Focus order: path, Next, Help, password, browse, sample.
  QWidget::setTabOrder(Text1, PushButton3);
  QWidget::setTabOrder(PushButton3, PushButton4);
  QWidget::setTabOrder(PushButton4, Text2);
  QWidget::setTabOrder(Text2, PushButton5);
  QWidget::setTabOrder(PushButton5, PushButton1);
  Text1->setFocus();

  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
  connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Click(); });
  // textChanged also fires for the setText calls in Form_Load and in the browse and sample
  // handlers, so each of those saves the setting too. Restoring a saved value writes the same
  // value back.
  connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
  connect(Text2, &QLineEdit::textChanged, this, [this] { Text2_Change(); });
  onFocusIn(Text1, [this] { Text1_GotFocus(); });
  onFocusIn(Text2, [this] { Text2_GotFocus(); });

  for (QWidget* b : {PushButton1, PushButton3, PushButton4, PushButton5}) hover_->buttonRule(b);
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Text1),
                     static_cast<QWidget*>(Text2)})
    hover_->resetRule(w);
}

void Form1::Form_Load() {
  const Services& s = wizard_.services();
  shell::ApplySkin(*this, s.programFolder);
  shell::CenterForm(*this);
  // A missing clock service counts as 0 seconds since midnight.
  if (s.browser) shell::MaybeOpenHomePage(*s.browser, s.secondsSinceMidnight ? s.secondsSinceMidnight() : 0);
  wizard_.splash().SplashShow();
  setWindowTitle(QString::fromLatin1(shell::kAppTitle));
  setWindowIcon(shell::appIcon());
  loadHandCursor();
  Text1->setText(QString::fromStdString(wizard_.settings().GetSetting("Database", "")));
  Text2->setText(QString::fromStdString(wizard_.settings().GetSetting("Password", "")));
  // Opening is tried only when the saved file exists; a stale path leaves the user on this page.
  if (db::FileExists(text(Text1))) PushButton3_Click();
  // The Access check comes after the automatic Next, so it runs whether or not this page is still
  // shown.
  if (s.accessProbe) db::IsAccessInstalled(*s.accessProbe, wizard_.messages());
}

std::string Form1::BuildConnectionString() const { return db::BuildConnectionString(text(Text1), text(Text2)); }

void Form1::PushButton1_Click() {
  shell::Trap trap(wizard_.messages(), "Form1.PushButton1_Click");
  trap.step(100, [&] {
    const Services& s = wizard_.services();
    Text1->setText(shell::sampleDatabaseToLoad(wizard_.programFile(shell::kSampleDatabase), s.userDataFolder,
                                               s.databaseWritable));
  });
}

void Form1::PushButton3_Click() {
  shell::Messages& messages = wizard_.messages();
  shell::Trap trap(messages, "Form1.PushButton3_Click");
  // When step 100 gives no value, test 102 treats that the same as a zero or false table result,
  // and the handler stops with this page still shown.
  auto tables = trap.value(100, [&] { return db::GetTableNames(text(Text1), BuildConnectionString(), messages); });
  if (trap.test(102, [&] { return !tables || !*tables; })) {
    trap.step(104, [&] { tables.reset(); });
    return;
  }
  trap.step(106, [&] {
    ListWidgetBox list(*wizard_.form2().List1);
    // The table page's list is filled through a ListWidgetBox adapter; shell::yieldToEvents is
    // handed in so events can be processed while it fills.
    db::AddTablesToAccessListbox(list, text(Text1), BuildConnectionString(), messages, shell::yieldToEvents);
  });
  // The table page is shown before this one is hidden, so one of the two is on screen throughout.
  trap.step(108, [&] { wizard_.form2().show(); });
  trap.step(110, [&] { hide(); });
}

void Form1::PushButton4_Click() {
  shell::Trap trap(wizard_.messages(), "Form1.PushButton4_Click");
  trap.step(100, [&] { wizard_.messages().show(kForm1Help); });
}

void Form1::PushButton5_Click() {
  shell::Trap trap(wizard_.messages(), "Form1.PushButton5_Click");
  shell::OpenFileRequest CommonDialog1;
  trap.step(100, [&] { CommonDialog1.fileName.clear(); });
  trap.step(102, [&] { CommonDialog1.flags = kBrowseFlags; });
  trap.step(104, [&] { CommonDialog1.title = kBrowseTitle; });
  trap.step(106, [&] { CommonDialog1.filter = kBrowseFilter; });
  trap.step(108, [&] {
    // A missing file-dialog service raises the same not-set error that the other pages use, and
    // fileName keeps the empty value set at step 100.
    if (!wizard_.services().fileDialog) throw ado::Error(91, "Object variable or With block variable not set");
    CommonDialog1.fileName = wizard_.services().fileDialog->open(CommonDialog1);
  });
  // An empty name, as from a cancelled dialog, leaves the path box unchanged.
  if (trap.test(110, [&] { return !CommonDialog1.fileName.empty(); }))
    trap.step(112, [&] { Text1->setText(QString::fromStdString(CommonDialog1.fileName)); });
}

void Form1::Text1_Change() { wizard_.settings().SaveSetting("Database", text(Text1)); }
void Form1::Text2_Change() { wizard_.settings().SaveSetting("Password", text(Text2)); }

// Selects the whole text on focus, so typing replaces the old path rather than adding to it.
void Form1::Text1_GotFocus() { Text1->setSelection(0, static_cast<int>(Text1->text().size())); }
void Form1::Text2_GotFocus() { Text2->setSelection(0, static_cast<int>(Text2->text().size())); }

}  // namespace pages
