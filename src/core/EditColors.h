#pragma once

#include "core/Color.h"

namespace velto {

// The colours a redline draws an edit in, resolved when drawn: its text 30 % of the way from the
// edit's hue to the text colour (darker in the light appearance, lighter in the dark one), so that
// it reads on its ground; a 10 % tint of the hue behind it; the line through or under it in the
// hue itself. The redline (RedlineDocument) draws with them and the views' table of readable
// pairs (ui's TextPairs) holds them to their grounds.
struct EditColors {
  Color text;
  Color tint;
  Color line;

  // A removal, struck through, or a rejected insertion, underlined.
  static EditColors removal();
  // An insertion, underlined.
  static EditColors insertion();
};

}  // namespace velto
