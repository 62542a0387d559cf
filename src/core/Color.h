#pragma once

#include <QColor>
#include <QMetaType>
#include <QObject>
#include <optional>

namespace velto {

enum class Appearance { light, dark };

// A colour of attributed text: a fixed RGBA value, or a named system colour (with an opacity
// and an optional blend) that is resolved only when drawn, so it follows the appearance.
class Color {
  Q_GADGET

 public:
  // The inspectors show a named colour by its enumerator's name.
  enum class Named { text, red, green, black };
  Q_ENUM(Named)

  Color() = default;
  static Color rgba(const QColor& color);
  static Color named(Named name);

  // The same colour at this opacity (0…1).
  Color withAlpha(double alpha) const;
  // The colour mixed with another: fraction 0 is this colour, 1 the other.
  Color blended(double fraction, const Color& other) const;

  std::optional<Named> name() const { return named_; }
  bool isValid() const { return named_ || rgba_.isValid(); }

  QColor resolve(Appearance appearance) const;

  bool operator==(const Color&) const = default;

 private:
  std::optional<Named> named_;
  QColor rgba_;
  double alpha_ = 1.0;
  // A blend with another fixed or named colour (never itself blended).
  std::optional<Named> blendNamed_;
  QColor blendRgba_;
  double blendFraction_ = 0.0;
};

}  // namespace velto

Q_DECLARE_METATYPE(velto::Color)
