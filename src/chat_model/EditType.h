#pragma once

#include <QString>

namespace velto {

// The kind of a proposed change. Nothing stores or sends it; the stream's operation names are
// mapped to it when streamed edits are read.
enum class EditType {
  remove,   // the text in the range is deleted
  insert,   // the replacement text goes in at the range's location (length 0)
  replace,  // the text in the range is replaced by the replacement text
};

inline constexpr EditType kEditTypes[] = {EditType::remove, EditType::insert, EditType::replace};

// The type's name, as the stream's operations and the log lines write it.
inline QString rawValue(EditType type) {
  switch (type) {
    case EditType::remove:
      return QStringLiteral("remove");
    case EditType::insert:
      return QStringLiteral("insert");
    case EditType::replace:
      return QStringLiteral("replace");
  }
  return {};
}

}  // namespace velto
