#pragma once

#include <QtGlobal>

namespace velto {

// A span of a document's text in UTF-16 code units, the units in which QString and
// AttributedText are indexed.
struct DocumentRange {
  qsizetype location = 0;
  qsizetype length = 0;

  qsizetype end() const { return location + length; }
  bool operator==(const DocumentRange&) const = default;
};

}  // namespace velto
