/*
 * Maps an edit's decision state and its kind to the badge the inspectors draw, either a symbol
 * name or a word, each with a palette colour.
 */
#include "inspectors/host/EditBadges.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::PaletteColor;

EditBadge decisionBadge(const std::optional<bool>& isAccepted) {
  // No value means the edit is still pending.
  if (!isAccepted) return {.icon = u"questionmark.circle"_s, .colour = PaletteColor::systemGray};
  if (*isAccepted) return {.icon = u"checkmark.circle.fill"_s, .colour = PaletteColor::systemGreen};
  return {.icon = u"xmark.circle.fill"_s, .colour = PaletteColor::systemRed};
}

EditBadge kindBadge(EditType type) {
  switch (type) {
    case EditType::remove:
      return {.text = u"Remove"_s, .colour = PaletteColor::systemRed};
    case EditType::insert:
      return {.text = u"Insert"_s, .colour = PaletteColor::systemGreen};
    case EditType::replace:
      return {.text = u"Replace"_s, .colour = PaletteColor::systemOrange};
  }
  // Reached only by a value outside the enum: an empty word in grey.
  return {.text = QString(), .colour = PaletteColor::systemGray};
}

}  // namespace velto
