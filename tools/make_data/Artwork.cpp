/*
 * Renders four pictures from one panorama image with QPainter: a preview and a transparent icon,
 * each showing the panorama wrapped around a ring, a banner with the title over a darkened slice,
 * and a crop behind a rounded frame. The preview and the icon share DrawRing and differ only in
 * background, pixel format and the ring's proportions. Each function owns its image and painter,
 * and the panorama is only read.
 */
#include "Artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Draws the panorama around an upright ring centred at (cx, cy): radius rx
// across, ry deep (the view from slightly above), band height h. The far,
// inner side is drawn first and darker, then the near, outer side.
void DrawRing(QPainter& painter, const QImage& panorama, double cx, double cy, double rx, double ry,
              double h) {
  // About eight columns per pixel of radius: at rx 88 that is 704 columns, enough to leave no gaps
  // along the ellipse.
  const int steps = static_cast<int>(rx * 8);
  // Pass 0 draws the far half and pass 1 the near half, so the near wall covers the far one where
  // they overlap.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < steps; ++i) {
      double phi = 2 * kPi * i / steps;
      bool near_side = std::cos(phi) > 0;
      if (near_side != (pass == 1)) continue;
      double x = cx + rx * std::sin(phi);
      double y = cy + ry * std::cos(phi);
      // Maps the angle linearly onto panorama columns; the modulo keeps the index inside the
      // image.
      int column = static_cast<int>(phi / (2 * kPi) * panorama.width()) % panorama.width();
      QImage strip = panorama.copy(column, 0, 1, panorama.height())
                         .scaled(1, static_cast<int>(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      if (!near_side) {  // the inside of the far wall, seen in shade
        QPainter shade(&strip);
        shade.fillRect(strip.rect(), QColor(0, 0, 0, 70));
      }
      // Columns at the sides are seen edge-on and shrink with |cos phi|; the extra pixel overlaps
      // neighbours. At the front, with 704 steps over radius 88, each column is about 1.8 pixels
      // wide.
      double width = std::max(1.0, std::fabs(std::cos(phi)) * 2 * kPi * rx / steps + 1.0);
      painter.drawImage(QRectF(x, y - h / 2, width, h), strip);
    }
  }
}

}  // namespace

QImage RenderPreview(const QImage& panorama, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  DrawRing(painter, panorama, width / 2.0, height / 2.0 + 2, width * 0.44, height * 0.17, height * 0.5);
  return image;
}

QImage RenderBanner(const QImage& panorama, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // A slice of the panorama across the whole banner, darkened towards the left for the title.
  QImage slice = panorama.copy(0, panorama.height() / 5, panorama.width() / 2, panorama.height() * 3 / 5);
  painter.drawImage(QRect(0, 0, width, height), slice);
  // The veil fades from alpha 210 at the left edge, through 90 at 60 percent, to clear at the
  // right, so the title sits on the darkest part.
  QLinearGradient veil(0, 0, width, 0);
  veil.setColorAt(0, QColor(10, 16, 40, 210));
  veil.setColorAt(0.6, QColor(10, 16, 40, 90));
  veil.setColorAt(1, QColor(10, 16, 40, 0));
  painter.fillRect(image.rect(), veil);
  QFont title("Liberation Serif", 40, QFont::Bold);
  // The pixel size replaces the point size given above.
  title.setPixelSize(52);
  painter.setFont(title);
  painter.setPen(QColor(255, 244, 220));
  painter.drawText(QRect(22, 10, width - 30, 70), Qt::AlignLeft | Qt::AlignVCenter, "Halvorine");
  QFont subtitle("Liberation Sans", 12);
  subtitle.setPixelSize(16);
  painter.setFont(subtitle);
  painter.setPen(QColor(230, 236, 250));
  painter.drawText(QRect(26, 78, width - 30, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8("360\u00b0 panorama screen saver"));
  return image;
}

QImage RenderPicture(const QImage& panorama, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(224, 224, 224));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QRectF frame(4, 4, width - 8, height - 8);
  QPainterPath rounded;
  rounded.addRoundedRect(frame, 10, 10);
  painter.setClipPath(rounded);
  // Makes the crop's aspect ratio match the frame's, so the panorama is not stretched.
  int crop_w = panorama.height() * width / height;
  painter.drawImage(frame, panorama.copy(panorama.width() / 8, 0, crop_w, panorama.height()));
  // Clipping is turned off before the outline so that the two-pixel pen is not cut in half along
  // the path.
  painter.setClipping(false);
  painter.setPen(QPen(QColor(90, 90, 110), 2));
  painter.drawPath(rounded);
  return image;
}

QImage RenderIcon(const QImage& panorama, int size) {
  // ARGB32 with a transparent fill, so only the ring is opaque in the icon.
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  DrawRing(painter, panorama, size / 2.0, size / 2.0, size * 0.42, size * 0.16, size * 0.55);
  return image;
}
