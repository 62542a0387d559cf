#pragma once

#include <QObject>

#include "core/EnumName.h"

namespace velto {

namespace focus {
Q_NAMESPACE

// The part of the prompt window that has the keyboard focus; logs show the enumerator's name.
enum class FocusField { textEditor, voicePopover, contextPopover, editReview };
Q_ENUM_NS(FocusField)

}  // namespace focus

using focus::FocusField;

}  // namespace velto
