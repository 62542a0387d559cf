#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <array>

#include "core/Color.h"

class QPainter;

namespace velto::ui {

// The pictures of the shell (logos, backgrounds, the menu-bar and window icons): SVG drawings
// compiled in under :/velto/images/. A picture may have a dark variant (<name>-dark.svg), used
// in the dark appearance; the others look the same in both.
class ImageAssets {
 public:
  static constexpr std::array<const char*, 6> kNames = {
      "VeltoMenuBar",          "OnboardingWindowBackground",
      "LogoHorizontalTickBig", "OnboardingLogoBig",
      "GoogleImage",           "IconSimple",
  };

  // How a picture meets a rectangle of another shape: scaled whole and centred (fit), scaled to
  // cover it (fill), or at its own size (natural); the last two centred and cut at the edges.
  enum class ContentMode { fit, fill, natural };

  static bool contains(const QString& name);
  // The drawing's own size in device-independent pixels; empty for an unknown name.
  static QSize naturalSize(const QString& name);
  // Draws the picture into `bounds` in that appearance's variant; nothing for an unknown name.
  static void paint(QPainter& painter, const QString& name, const QRectF& bounds,
                    Appearance appearance, ContentMode mode = ContentMode::fit);
  // The picture stretched to `size`; a null pixmap for an unknown name.
  static QPixmap pixmap(const QString& name, QSize size, Appearance appearance,
                        qreal devicePixelRatio = 1.0);
  // The picture as an icon at any size (its light variant), for a window or a tray.
  static QIcon icon(const QString& name);

  // Where the rectangle of a picture of that size goes in `bounds`.
  static QRectF placed(QSizeF natural, const QRectF& bounds, ContentMode mode);
};

}  // namespace velto::ui
