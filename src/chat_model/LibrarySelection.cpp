/*
 * Edits a per-document heading selection, keeping partial selections non-empty and turning a
 * complete one into full.
 */
#include "chat_model/LibrarySelection.h"

namespace velto {

void LibrarySelection::removeDocument(const QString& documentId) {
  selections.erase(documentId);
}

void LibrarySelection::toggleHeading(const QString& headingId, const QString& documentId,
                                     const std::set<QString>& allHeadings) {
  const auto found = selections.find(documentId);
  if (found == selections.end()) {
    // The first toggle is partial, even of a document's only heading.
    selections[documentId] = DocumentSelection::partial({headingId});
    return;
  }
  std::set<QString> chosen;
  // Toggling a heading of a full selection deselects it: with headings {a, b}, toggling a leaves
  // partial {b}.
  if (found->second.kind == DocumentSelection::Kind::full) {
    chosen = allHeadings;
    chosen.erase(headingId);
  } else {
    chosen = found->second.headings;
    // erase returns 0 when the heading was not chosen, so it is selected instead; choosing the
    // last missing heading makes the selection full.
    if (!chosen.erase(headingId)) {
      chosen.insert(headingId);
      if (chosen == allHeadings) {
        found->second = DocumentSelection::full();
        return;
      }
    }
  }
  if (chosen.empty()) {
    selections.erase(found);
  } else {
    found->second = DocumentSelection::partial(std::move(chosen));
  }
}

}  // namespace velto
