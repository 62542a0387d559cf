#pragma once

#include <QColor>
#include <algorithm>
#include <cmath>

namespace velto::test {

// WCAG 2 relative luminance of an opaque colour.
inline double luminance(const QColor& color) {
  const auto channel = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

// The colour drawn over an opaque ground, its alpha applied.
inline QColor over(const QColor& top, const QColor& ground) {
  const double a = top.alphaF();
  return QColor::fromRgbF(static_cast<float>(top.redF() * a + ground.redF() * (1 - a)),
                          static_cast<float>(top.greenF() * a + ground.greenF() * (1 - a)),
                          static_cast<float>(top.blueF() * a + ground.blueF() * (1 - a)));
}

// WCAG 2 contrast ratio of two opaque colours (1 to 21).
inline double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace velto::test
