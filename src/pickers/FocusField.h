#pragma once

#include <QString>

namespace velto {

// The part of the prompt window that has the keyboard focus.
enum class FocusField { textEditor, voicePopover, contextPopover, editReview };

// The field's name, as logs show it.
QString rawValue(FocusField field);

}  // namespace velto
