// Splash: at start-up, the first file of the "Splash" folder beside the program, shown for
// four seconds in a borderless white window framed by four lines, with the check box "Hide
// this at next startup" along its bottom edge. The setting "ShowAgain" ("0" or absent:
// show) keeps the choice. Created once, hidden after its pause, kept until the program ends.
#pragma once
#include <QWidget>

#include "shell/settings.h"

class QCheckBox;
class QFrame;
class QLabel;

namespace shell {

class Splash : public QWidget {
 public:
  Splash(Settings& settings, QString programFolder);

  // Shows the picture for the pause and hides it again; returns at once when the setting
  // says no or there is no picture. Returns whether the splash was shown.
  bool SplashShow();
  // Waits the given seconds while processing pending window events.
  static void SplashPause(double seconds);
  // Writes the check box's state to "ShowAgain": "1" ticked, "0" unticked.
  void Check1_Click();

  // The pause SplashShow waits (4 seconds; tests shorten it).
  void setPauseSeconds(double seconds) { pauseSeconds_ = seconds; }

  QLabel* Image1;
  QFrame* Line1;
  QFrame* Line2;
  QFrame* Line3;
  QFrame* Line4;
  QCheckBox* Check1;

 private:
  Settings& settings_;
  QString programFolder_;
  double pauseSeconds_ = 4.0;
};

}  // namespace shell
