// The look every window shares: centred on the screen, the button-face colour on the
// pages, an optional skin, Arial bold. These routines keep no state and trap nothing.
#pragma once
#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace shell {

// Arial bold at a point size (Liberation Sans stands in for Arial where it is missing).
QFont arialBold(double points);

// The system colour of button faces (system colour 15).
QColor buttonFace();

// left := (screen width - window width) / 2, top likewise: the outer window size against
// the whole screen (not the work area). A window larger than the screen gets a negative
// left or top. A window not yet framed by the window manager is centred again by its outer
// size once the frame is known (after it is first shown).
void CenterForm(QWidget& window);

// The window's background, and that of its option buttons, check boxes, frames and labels,
// becomes the button face. Text boxes, lists, buttons and grids are left alone.
void ApplyFormColors(QWidget& window);

// The skin file, "/x/o.cjs" under the program folder: when it is an ordinary file, the
// database page gets the colours of ApplyFormColors and the file's text becomes the style
// sheet of every window of the process. Returns whether a skin was found.
bool ApplySkin(QWidget& form1, const QString& programFolder);

// The side files under the program folder.
inline constexpr const char* kHandCursorFile = "/HAND-M.CUR";
inline constexpr const char* kSkinFile = "/x/o.cjs";
inline constexpr const char* kSplashFolder = "/Splash/";
inline constexpr const char* kSampleDatabase = "/Samples/sample.mdb";

}  // namespace shell
