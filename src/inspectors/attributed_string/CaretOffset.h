#pragma once

#include <QStringView>
#include <optional>

namespace velto {

// The offset at which the inspector's text views mark a caret given in UTF-16 units: the
// caret itself, moved back to the start of the user-perceived character it falls inside.
// Nothing when there is no caret or it lies below 0 or past the end.
std::optional<qsizetype> caretOffset(QStringView text, std::optional<qsizetype> caret);

}  // namespace velto
