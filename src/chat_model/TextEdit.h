#pragma once

#include <QString>
#include <QUuid>
#include <optional>

#include "chat_model/DocumentRange.h"
#include "chat_model/EditType.h"

namespace velto {

// One proposed change to a document under review. `range` refers to the document as it was sent
// (UTF-16 code units): the block concerned for remove and replace, the insertion offset with
// length 0 for insert. Identified by `id`; equal only when every field is.
struct TextEdit {
  QUuid id = QUuid::createUuid();
  EditType type = EditType::insert;
  DocumentRange range;
  std::optional<QString> originalText;     // absent for insert
  std::optional<QString> replacementText;  // absent for remove
  std::optional<bool> isAccepted;          // absent = pending
  std::optional<QString> reasoning;
  // The backend's id of the edit, under which review decisions are reported.
  std::optional<QString> dbId;
  // The block ("<<id:N>>") whose format inserted or replacing text takes.
  std::optional<QString> formatSameAs;
  // Arrival order within the chat session.
  qint64 orderIndex = 0;

  // The decision, read the same way everywhere: no value is pending.
  bool pending() const { return !isAccepted.has_value(); }
  bool accepted() const { return isAccepted == true; }
  bool rejected() const { return isAccepted == false; }

  // One line for lists: the removed text, the inserted text, or "old → new".
  QString summary() const;
  // The id as the VeltoEditID attribute carries it: 36 characters, upper-case, with hyphens.
  QString canonicalId() const;

  bool operator==(const TextEdit&) const = default;
};

}  // namespace velto
