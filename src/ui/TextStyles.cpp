#include "ui/TextStyles.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <cmath>

namespace velto::ui {

namespace {

// The sizes of the styles relative to 13 px body text.
qreal scaleOf(TextStyle style) {
  switch (style) {
    case TextStyle::body:
    case TextStyle::headline:
      return 1.0;
    case TextStyle::caption:
    case TextStyle::caption2:
      return 10.0 / 13.0;
    case TextStyle::subheadline:
      return 11.0 / 13.0;
    case TextStyle::title:
      return 22.0 / 13.0;
    case TextStyle::title2:
      return 17.0 / 13.0;
    case TextStyle::title3:
      return 15.0 / 13.0;
  }
  return 1.0;
}

}  // namespace

QFont font(TextStyle style) {
  QFont font = QGuiApplication::font();
  if (style == TextStyle::body) return font;
  if (style == TextStyle::headline) {
    font.setWeight(QFont::DemiBold);
    return font;
  }
  // Scaled in pixels, whichever unit the desktop's font was given in.
  const int body = QFontInfo(font).pixelSize();
  font.setPixelSize(std::max(1, int(std::lround(body * scaleOf(style)))));
  if (style == TextStyle::caption2) font.setWeight(QFont::Medium);
  if (style == TextStyle::title2 || style == TextStyle::headline) font.setWeight(QFont::DemiBold);
  return font;
}

QFont fontOfSize(qreal points, QFont::Weight weight) {
  QFont font = QGuiApplication::font();
  font.setPixelSize(std::max(1, int(std::lround(points))));
  font.setWeight(weight);
  return font;
}

QFont monospaced(const QFont& font) {
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPixelSize(std::max(1, QFontInfo(font).pixelSize()));
  fixed.setWeight(font.weight());
  return fixed;
}

}  // namespace velto::ui
