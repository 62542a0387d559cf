/*
 * Builds each edit's colours from one named hue, so both kinds of edit follow the appearance
 * alike.
 */
#include "core/EditColors.h"

namespace velto {

namespace {

EditColors inHue(Color::Named hue) {
  const Color color = Color::named(hue);
  return {color.blended(0.3, Color::named(Color::Named::text)), color.withAlpha(0.1), color};
}

}  // namespace

EditColors EditColors::removal() {
  return inHue(Color::Named::red);
}

EditColors EditColors::insertion() {
  return inHue(Color::Named::green);
}

}  // namespace velto
