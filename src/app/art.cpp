// quorvane-art OUTDIR: paints the pictures the program folder ships, so that none has to be
// kept as a binary file: the hand cursor HAND-M.CUR, the splash picture Splash/quorvane.png
// and the desktop icons icons/hicolor/NxN/apps/quorvane.png.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdint>
#include <cstdio>

#include "shell/app_icon.h"

namespace {

// Writes the value's low 16 bits low byte first, the little-endian order of the .cur and bitmap
// headers.
void put16(QByteArray& out, int v) {
  out.append(static_cast<char>(v & 0xff));
  out.append(static_cast<char>((v >> 8) & 0xff));
}
// Writes all 32 bits, low byte first.
void put32(QByteArray& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A .cur file of one 32-bit image: the directory entry carries the hot spot, the image is
// a bottom-up BGRA bitmap followed by its AND mask (1 = transparent).
QByteArray cursorFile(const QImage& source, int hotX, int hotY) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int w = image.width(), h = image.height();
  // Each mask row is padded to a whole number of 32-bit words: width 32 gives ((32+31)/32)*4 = 4
  // bytes, and width 33 gives 8.
  const int maskStride = ((w + 31) / 32) * 4;
  // A 32 by 32 image gives 32*32*4 = 4096 bytes of pixels and 4*32 = 128 bytes of mask.
  const uint32_t pixels = static_cast<uint32_t>(w * h * 4), mask = static_cast<uint32_t>(maskStride * h);
  QByteArray out;
  // File header: reserved 0, type 2, then a count of one image.
  put16(out, 0);
  put16(out, 2);  // cursor
  put16(out, 1);
  // The directory entry holds width and height in one byte each, so the sizes given must stay
  // below 256.
  out.append(static_cast<char>(w));
  out.append(static_cast<char>(h));
  // Colour count and reserved byte, both zero for a 32-bit image.
  out.append('\0');
  out.append('\0');
  put16(out, hotX);
  put16(out, hotY);
  // The image data is the 40-byte header plus pixels and mask. It starts at offset 22: the 6-byte
  // file header plus one 16-byte directory entry.
  put32(out, 40 + pixels + mask);
  put32(out, 22);
  // BITMAPINFOHEADER: the height counts the colour image and the mask.
  put32(out, 40);
  put32(out, static_cast<uint32_t>(w));
  // Twice the height, because the bitmap height covers both the colour rows and the mask rows.
  put32(out, static_cast<uint32_t>(h * 2));
  put16(out, 1);
  put16(out, 32);
  // Compression 0 (none), then the size of the pixel and mask data.
  put32(out, 0);
  put32(out, pixels + mask);
  // The resolutions and the two colour counts, all zero.
  for (int i = 0; i < 4; ++i) put32(out, 0);
  // Rows go bottom-up, so the last scan line is written first. The ARGB32 conversion above gives
  // straight, non-premultiplied channel values, written as blue, green, red, alpha.
  for (int y = h - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      out.append(static_cast<char>(qBlue(line[x])));
      out.append(static_cast<char>(qGreen(line[x])));
      out.append(static_cast<char>(qRed(line[x])));
      out.append(static_cast<char>(qAlpha(line[x])));
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QByteArray row(maskStride, '\0');
    for (int x = 0; x < w; ++x)
      if (qAlpha(line[x]) == 0) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    out.append(row);
  }
  return out;
}

// A pointing hand, 32 by 32, the index finger's tip at (11, 1).
QImage paintHand() {
  // Painted premultiplied and cleared to transparent, so everything outside the outline ends up
  // with alpha 0 and is masked by cursorFile.
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath hand;
  hand.addRoundedRect(QRectF(8.5, 1.5, 5, 18), 2.5, 2.5);  // index finger
  // Three shorter fingers to the right of the index finger, each 4.2 further right and 0.8 lower.
  for (int k = 0; k < 3; ++k) hand.addRoundedRect(QRectF(13.5 + 4.2 * k, 10.5 + k * 0.8, 4.6, 10), 2.3, 2.3);
  QPainterPath thumb;
  thumb.moveTo(9.5, 17);
  thumb.lineTo(5.5, 13.5);
  thumb.quadTo(3, 12, 2.5, 14.5);
  thumb.lineTo(8, 23);
  thumb.closeSubpath();
  // Uniting the shapes into one outline means the stroke draws no lines where they overlap.
  hand = hand.united(thumb);
  QPainterPath palm;
  palm.addRoundedRect(QRectF(8.5, 15.5, 18, 11), 4, 4);
  hand = hand.united(palm);
  QPainterPath wrist;
  wrist.addRect(QRectF(11, 24, 13, 6.5));
  hand = hand.united(wrist).simplified();
  p.setPen(QPen(Qt::black, 1.1));
  p.setBrush(Qt::white);
  p.drawPath(hand);
  // Knuckle creases.
  p.setPen(QPen(QColor(0x50, 0x50, 0x50), 0.8));
  // One crease at the left edge of each shorter finger, from y 16 to 19.
  for (int k = 0; k < 3; ++k) p.drawLine(QPointF(13.5 + 4.2 * k, 16), QPointF(13.5 + 4.2 * k, 19));
  p.setPen(QPen(Qt::black, 1.1));
  // A line along the bottom of the wrist.
  p.drawLine(QPointF(11, 29.5), QPointF(24, 29.5));
  return image;
}

QImage paintSplash() {
  const int w = 480, h = 270;
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient sky(0, 0, w, h);
  sky.setColorAt(0, QColor(0x1b, 0x45, 0x8a));
  sky.setColorAt(1, QColor(0x16, 0x7d, 0x8c));
  p.fillRect(image.rect(), sky);

  // A faint sheet of rows, one of them struck out, across the right half.
  p.setPen(Qt::NoPen);
  for (int row = 0; row < 9; ++row) {
    // Rows alternate between alpha 34 and 22.
    QColor c(255, 255, 255, row % 2 ? 22 : 34);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(250, 28 + row * 24, 200, 18), 4, 4);
  }
  p.setPen(QPen(QColor(0xf0, 0x8a, 0x3c, 200), 3, Qt::SolidLine, Qt::RoundCap));
  // The line sits at the fifth row's top (28 + 4*24 = 124) plus 9, the middle of an 18-high row.
  // It overhangs the rows by 6 pixels on each side (250 - 6 and 450 + 6).
  p.drawLine(QPointF(244, 28 + 4 * 24 + 9), QPointF(456, 28 + 4 * 24 + 9));

  p.drawImage(QPointF(34, 52), shell::paintAppIcon(96));
  // A white foot, on which the splash's check box sits.
  p.fillRect(QRect(0, h - 8, w, 8), Qt::white);
  QFont title(QStringLiteral("Arial"));
  title.setBold(true);
  title.setPixelSize(44);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRectF(34, 160, 420, 52), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvane"));
  QFont line(QStringLiteral("Arial"));
  line.setPixelSize(16);
  p.setFont(line);
  p.setPen(QColor(0xe6, 0xef, 0xfa));
  p.drawText(QRectF(36, 210, 420, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Duplicate rows out of Access tables"));
  return image;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  // Creates the parent folders first. Returns false when the file cannot be opened or fewer bytes
  // are written than given.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is used unless the environment already names a platform, so no display
  // is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Created before the argument check, since the painting and saving below need a QGuiApplication.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvane-art OUTDIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // The hot spot (11, 1) is the index fingertip of paintHand.
  bool ok = writeFile(out + QStringLiteral("/HAND-M.CUR"), cursorFile(paintHand(), 11, 1));
  QDir().mkpath(out + QStringLiteral("/Splash"));
  // The call comes before "&& ok", so every picture is still attempted after an earlier one fails.
  ok = paintSplash().save(out + QStringLiteral("/Splash/quorvane.png")) && ok;
  // One icon per hicolor size folder, each painted at its own size rather than scaled.
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QString dir = out + QStringLiteral("/icons/hicolor/%1x%1/apps").arg(size);
    QDir().mkpath(dir);
    ok = shell::paintAppIcon(size).save(dir + QStringLiteral("/quorvane.png")) && ok;
  }
  if (!ok) std::fprintf(stderr, "quorvane-art: could not write every picture under %s\n", argv[1]);
  return ok ? 0 : 1;
}
