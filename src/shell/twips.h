// Twips (1440 to the inch) to pixels at the primary screen's logical DPI: the pages keep
// their designed positions and sizes in twips.
#pragma once
#include <QRect>
#include <QSize>

namespace shell {

inline constexpr double kTwipsPerInch = 1440.0;

int twipsToPixelsX(double twips);
int twipsToPixelsY(double twips);
// The pixel a twips position falls in (rounded down): for lines drawn at a position.
int twipsToPixelFloorX(double twips);
int twipsToPixelFloorY(double twips);
double pixelsToTwipsX(int pixels);
double pixelsToTwipsY(int pixels);
// Edges are converted one by one, so that controls designed edge to edge stay so.
QRect twipsRect(int left, int top, int width, int height);
QSize twipsSize(int width, int height);

}  // namespace shell
