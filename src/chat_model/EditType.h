#pragma once

#include <QObject>

#include "core/EnumName.h"

namespace velto {

namespace edits {
Q_NAMESPACE

// The kind of a proposed change. Nothing stores or sends it: the log lines name it by its
// enumerator, and the stream's operation names are mapped to it where streamed edits are read.
enum class EditType {
  remove,   // the text in the range is deleted
  insert,   // the replacement text goes in at the range's location (length 0)
  replace,  // the text in the range is replaced by the replacement text
};
Q_ENUM_NS(EditType)

}  // namespace edits

using edits::EditType;

inline constexpr EditType kEditTypes[] = {EditType::remove, EditType::insert, EditType::replace};

}  // namespace velto
