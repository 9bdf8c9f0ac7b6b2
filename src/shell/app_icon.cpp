/*
 * Paints the program's icon on a transparent image of any size by drawing on a 64-unit design grid
 * scaled to that size, and gathers several such images into one QIcon.
 */
#include "shell/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace shell {

QImage paintAppIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // At size 16, s is 0.25, so the 60-unit tile becomes 15 pixels wide.
  const double s = size / 64.0;
  p.scale(s, s);

  // Tile.
  QLinearGradient tile(0, 0, 0, 64);
  tile.setColorAt(0, QColor(0x2f, 0x6f, 0xc4));
  tile.setColorAt(1, QColor(0x1b, 0x45, 0x8a));
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  p.fillPath(rounded, tile);

  // Sheet with five rows; the fourth repeats the second and is struck out.
  const QRectF sheet(11, 12, 42, 40);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(sheet, 3, 3);
  p.setBrush(QColor(0xd6, 0xe4, 0xf7));
  p.drawRect(QRectF(sheet.left(), sheet.top() + 3, sheet.width(), 6));
  const QColor ink(0x1b, 0x45, 0x8a);
  for (int row = 0; row < 5; ++row) {
    // Rows lie 7.5 units apart, starting 6 below the sheet's top of 12: y is 18, 25.5, 33, 40.5
    // and 48.
    double y = sheet.top() + 6 + row * 7.5;
    QColor c = row == 3 ? QColor(0xe0, 0x7b, 0x24) : ink;
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(sheet.left() + 5, y), QPointF(sheet.left() + 17, y));
    p.drawLine(QPointF(sheet.left() + 21, y), QPointF(sheet.right() - 5, y));
  }
  // The strike over the repeated row.
  p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 3.2, Qt::SolidLine, Qt::RoundCap));
  // The same y as row 3, the orange one; the strike slopes across it from 2.5 below to 2.5 above.
  double y = sheet.top() + 6 + 3 * 7.5;
  p.drawLine(QPointF(sheet.left() + 2, y + 2.5), QPointF(sheet.right() - 2, y - 2.5));
  return image;
}

QIcon appIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(paintAppIcon(size)));
  return icon;
}

}  // namespace shell
