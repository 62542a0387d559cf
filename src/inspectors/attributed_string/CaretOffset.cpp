#include "inspectors/attributed_string/CaretOffset.h"

#include <algorithm>

#include "core/Unicode.h"

namespace velto {

std::optional<qsizetype> caretOffset(QStringView text, std::optional<qsizetype> caret) {
  if (!caret || *caret < 0 || *caret > text.size()) return std::nullopt;
  const QList<qsizetype> boundaries = graphemeBoundaries(text);
  // The last boundary at or before the caret; 0 is always one.
  const auto after = std::upper_bound(boundaries.begin(), boundaries.end(), *caret);
  return after == boundaries.begin() ? 0 : *(after - 1);
}

}  // namespace velto
