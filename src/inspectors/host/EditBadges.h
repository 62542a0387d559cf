#pragma once

#include <QString>
#include <optional>

#include "chat_model/EditType.h"
#include "ui/Palette.h"

namespace velto {

// How the inspectors mark an edit, in one place for the redline tab and the redline editor: the
// decision as a symbol and the kind as a coloured word.
struct EditBadge {
  QString text;  // the kind's word; empty for a decision
  QString icon;  // the decision's symbol; empty for a kind
  ui::PaletteColor colour;
  bool operator==(const EditBadge&) const = default;
};

// Pending "questionmark.circle" grey, accepted "checkmark.circle.fill" green, rejected
// "xmark.circle.fill" red.
EditBadge decisionBadge(const std::optional<bool>& isAccepted);
// "Remove" red, "Insert" green, "Replace" orange.
EditBadge kindBadge(EditType type);

}  // namespace velto
