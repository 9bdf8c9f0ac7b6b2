/*
 * Converts twips to pixels and back at the primary screen's logical DPI, or at 96 DPI when there
 * is no primary screen; the rect and size helpers build on the rounding converters.
 */
#include "shell/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace shell {

namespace {
double dpiX() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->logicalDotsPerInchX() : 96.0;
}
double dpiY() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->logicalDotsPerInchY() : 96.0;
}
}  // namespace

// Rounds half away from zero: at 96 DPI, 1440 twips give 96 pixels and 15 twips give exactly 1.
int twipsToPixelsX(double twips) { return static_cast<int>(std::lround(twips * dpiX() / kTwipsPerInch)); }
int twipsToPixelsY(double twips) { return static_cast<int>(std::lround(twips * dpiY() / kTwipsPerInch)); }
int twipsToPixelFloorX(double twips) { return static_cast<int>(std::floor(twips * dpiX() / kTwipsPerInch)); }
int twipsToPixelFloorY(double twips) { return static_cast<int>(std::floor(twips * dpiY() / kTwipsPerInch)); }
double pixelsToTwipsX(int pixels) { return pixels * kTwipsPerInch / dpiX(); }
double pixelsToTwipsY(int pixels) { return pixels * kTwipsPerInch / dpiY(); }

QRect twipsRect(int left, int top, int width, int height) {
  int x = twipsToPixelsX(left), y = twipsToPixelsY(top);
  // The width is the rounded right edge minus the rounded left edge: at 96 DPI, left 10 and width
  // 10 give x 1 and width 0, so the rect ends where a neighbour starting at 20 begins.
  return QRect(x, y, twipsToPixelsX(left + width) - x, twipsToPixelsY(top + height) - y);
}

QSize twipsSize(int width, int height) { return QSize(twipsToPixelsX(width), twipsToPixelsY(height)); }

}  // namespace shell
