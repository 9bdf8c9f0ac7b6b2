/*
 * Draws a number from 1 to 100 from a generator seeded with the time of day, and opens the home
 * page through the Browser port when the draw is 7.
 */
#include "shell/home_page.h"

#include <QDesktopServices>
#include <QTime>
#include <QUrl>
#include <cmath>
#include <random>

namespace shell {

void DesktopBrowser::open(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

int homePageDraw(long secondsSinceMidnight) {
  std::mt19937 generator(static_cast<std::mt19937::result_type>(secondsSinceMidnight));
  double r = std::generate_canonical<double, 53>(generator);
  // The clamp keeps the result within 1 to 100: r = 1.0 would give floor(100) + 1 = 101.
  if (r >= 1.0) r = std::nextafter(1.0, 0.0);  // some libraries may round up to 1
  return static_cast<int>(std::floor(r * 100)) + 1;
}

long secondsSinceMidnightNow() { return QTime::currentTime().msecsSinceStartOfDay() / 1000; }

void MaybeOpenHomePage(Browser& browser, long secondsSinceMidnight) {
  if (homePageDraw(secondsSinceMidnight) == 7) browser.open(kHomePage);
}

}  // namespace shell
