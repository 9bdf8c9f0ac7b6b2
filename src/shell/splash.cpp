/*
 * Builds the start-up splash window: the first picture in the program's Splash folder, a white
 * strip below it holding a "Hide this at next startup" check box, and four dark one-pixel edge
 * lines. SplashShow checks the ShowAgain setting and the folder before showing, centring and
 * pausing, then hides the window. Clicking the check box saves ShowAgain at once.
 */
#include "shell/splash.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QThread>
#include <algorithm>
#include <chrono>

#include "db/values.h"
#include "shell/looks.h"
#include "shell/messages.h"
#include "shell/twips.h"

namespace shell {

namespace {
QFrame* makeLine(QWidget* parent, const char* name) {
  auto* line = new QFrame(parent);
  line->setObjectName(QString::fromLatin1(name));
  line->setFrameShape(QFrame::NoFrame);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
  line->setPalette(p);
  return line;
}

// A line control from (x1, y1) to (x2, y2) in twips, horizontal or vertical, one pixel thick.
void placeLine(QFrame* line, int x1, int y1, int x2, int y2) {
  const int left = twipsToPixelFloorX(x1), top = twipsToPixelFloorY(y1);
  const int right = twipsToPixelFloorX(x2), bottom = twipsToPixelFloorY(y2);
  // When the two x ends are equal the line is vertical and one pixel wide, and equal y ends make
  // it horizontal and one pixel high. Ends at 10000 twips reach past the window and are cut off at
  // its edge.
  line->setGeometry(left, top, std::max(1, right - left + (x1 == x2 ? 1 : 0)), std::max(1, bottom - top + (y1 == y2 ? 1 : 0)));
}
}  // namespace

Splash::Splash(Settings& settings, QString programFolder)
    : settings_(settings), programFolder_(std::move(programFolder)) {
  setObjectName(QStringLiteral("Splash"));
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  setAutoFillBackground(true);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Line1 = makeLine(this, "Line1");
  Line2 = makeLine(this, "Line2");
  Line3 = makeLine(this, "Line3");
  Line4 = makeLine(this, "Line4");
  Check1 = new QCheckBox(QStringLiteral("Hide this at next startup"), this);
  Check1->setObjectName(QStringLiteral("Check1"));
  Check1->setFont(arialBold(9));
  QPalette cp = Check1->palette();
  cp.setColor(QPalette::Window, Qt::white);
  cp.setColor(QPalette::Button, Qt::white);  // a button fills its background from this role
  Check1->setPalette(cp);
  Check1->setAutoFillBackground(true);
  Check1->setGeometry(twipsRect(120, 0, 4215, 375));
  connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
}

bool Splash::SplashShow() {
  bool ok = false;
  // Any nonzero number, such as the "1" that Check1_Click stores, turns the splash off. A missing
  // key reads as "0".
  double showAgain = QString::fromStdString(settings_.GetSetting("ShowAgain", "0")).trimmed().toDouble(&ok);
  if (ok && showAgain != 0) return false;  // a value that is no number counts as 0

  const QString folder = programFolder_ + kSplashFolder;
  const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Unsorted);  // ordinary files, listing order
  // Only the first entry in listing order is tried. With an empty folder the name is empty, and
  // the check below returns false.
  const QString name = files.isEmpty() ? QString() : files.first();
  const QString picturePath = folder + name;
  if (name.isEmpty() || !db::FileExists(picturePath.toStdString())) return false;
  QPixmap picture(picturePath);
  if (picture.isNull()) return false;  // not a picture the loader accepts: nothing to show

  setWindowTitle(QString::fromLatin1(kAppTitle));
  Image1->setPixmap(picture);
  Image1->setGeometry(0, 0, picture.width(), picture.height());
  const int strip = twipsToPixelsY(300);
  // The label is made 300 twips taller than the picture, so the white window background shows
  // below it as the strip the check box sits in.
  Image1->resize(Image1->width(), Image1->height() + strip);
  const int w = Image1->width(), h = Image1->height();
  setFixedSize(w, h);
  Check1->move(Check1->x(), h - Check1->height() - twipsToPixelsY(20));

  const int wTw = static_cast<int>(pixelsToTwipsX(w)), hTw = static_cast<int>(pixelsToTwipsY(h));
  placeLine(Line1, 0, 0, 0, 10000);
  placeLine(Line2, 0, 0, 10000, 0);
  // Line3 and Line4 sit 10 twips inside the right and bottom edges, so they stay within the fixed
  // window size.
  placeLine(Line3, wTw - 10, 0, wTw - 10, 10000);
  placeLine(Line4, 0, hTw - 10, 10000, hTw - 10);

  show();
  CenterForm(*this);
  // The pause keeps processing events, so the check box can be clicked and its setting saved while
  // the splash is up.
  SplashPause(pauseSeconds_);
  hide();
  return true;
}

void Splash::SplashPause(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  const auto length = std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() - start < length) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(5);  // stays responsive without keeping a processor busy
  }
}

void Splash::Check1_Click() { settings_.SaveSetting("ShowAgain", Check1->isChecked() ? "1" : "0"); }

}  // namespace shell
