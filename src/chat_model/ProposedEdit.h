#pragma once

#include <QString>
#include <optional>

#include "chat_model/EditType.h"

namespace velto {

// Where inserted text goes: in front of the block it names, or past it.
enum class InsertPosition { before, after };

// One edit as a response proposes it, before it is placed in the document: it names a numbered
// line ("<<id:N>>") where a TextEdit has a range.
struct ProposedEdit {
  EditType type = EditType::insert;
  InsertPosition position = InsertPosition::after;  // inserts only
  std::optional<QString> blockId;                   // none: an insert at the document's end
  std::optional<QString> formatSameAs;
  std::optional<QString> text;
  QString reason;
  std::optional<QString> dbId;

  bool operator==(const ProposedEdit&) const = default;
};

}  // namespace velto
