// MaybeOpenHomePage: on about one start in a hundred the product home page opens in the
// user's browser. The browser is a port, so that tests never open one.
#pragma once
#include <string>

namespace shell {

inline constexpr const char* kHomePage = "https://quorvane.org/";

class Browser {
 public:
  virtual ~Browser() = default;
  // Opens the address without waiting; the outcome is not reported.
  virtual void open(const std::string& url) = 0;
};

// Through QDesktopServices.
class DesktopBrowser : public Browser {
 public:
  void open(const std::string& url) override;
};

// The draw for a start at this time of day: n = floor(r * 100) + 1, 1 to 100, with r
// uniform in [0, 1) from a generator seeded with the seconds since midnight.
int homePageDraw(long secondsSinceMidnight);
long secondsSinceMidnightNow();

// Opens kHomePage when the draw is 7, and only then.
void MaybeOpenHomePage(Browser& browser, long secondsSinceMidnight);

}  // namespace shell
