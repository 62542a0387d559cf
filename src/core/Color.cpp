/*
 * Turns a Color into a QColor for one appearance: a named colour takes its system value for light
 * or dark, a fixed one its RGBA value; then any blend with another colour is mixed in channel by
 * channel and the opacity multiplied into the alpha. The factories build a fresh Color and the
 * modifiers copy this one and set one field, so a named colour stays unresolved until drawn.
 */
#include "core/Color.h"

namespace velto {
namespace {

QColor systemColor(Color::Named name, Appearance appearance) {
  const bool dark = appearance == Appearance::dark;
  switch (name) {
    case Color::Named::text:
      return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
    case Color::Named::red:
      return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case Color::Named::green:
      return dark ? QColor(48, 209, 88) : QColor(37, 155, 64);
    case Color::Named::black:
      return QColor(0, 0, 0);
  }
  // A value outside the enumerators gives an invalid colour, which resolve() returns unchanged.
  return {};
}

QColor mix(const QColor& a, const QColor& b, double fraction) {
  // Linear interpolation per channel: fraction 0.3 from 1.0 to 0.0 gives 0.7.
  const auto channel = [fraction](double x, double y) { return x + (y - x) * fraction; };
  return QColor::fromRgbF(static_cast<float>(channel(a.redF(), b.redF())),
                          static_cast<float>(channel(a.greenF(), b.greenF())),
                          static_cast<float>(channel(a.blueF(), b.blueF())),
                          static_cast<float>(channel(a.alphaF(), b.alphaF())));
}

}  // namespace

Color Color::rgba(const QColor& color) {
  Color result;
  result.rgba_ = color;
  return result;
}

Color Color::named(Named name) {
  Color result;
  result.named_ = name;
  return result;
}

Color Color::withAlpha(double alpha) const {
  Color result = *this;
  result.alpha_ = alpha;
  return result;
}

Color Color::blended(double fraction, const Color& other) const {
  Color result = *this;
  result.blendNamed_ = other.named_;
  // Only the other's base colour is kept; its opacity and its own blend are not carried over.
  result.blendRgba_ = other.named_ ? QColor() : other.rgba_;
  result.blendFraction_ = fraction;
  return result;
}

QColor Color::resolve(Appearance appearance) const {
  QColor color = named_ ? systemColor(*named_, appearance) : rgba_;
  if (!color.isValid()) return color;
  if (blendFraction_ > 0) {
    const QColor other = blendNamed_ ? systemColor(*blendNamed_, appearance) : blendRgba_;
    if (other.isValid()) color = mix(color, other, blendFraction_);
  }
  // Multiplies rather than replaces: the light text colour's alpha 217/255 at 0.1 becomes about
  // 0.085.
  if (alpha_ < 1.0) color.setAlphaF(static_cast<float>(color.alphaF() * alpha_));
  return color;
}

}  // namespace velto
