#pragma once

#include <QString>
#include <map>
#include <set>

namespace velto {

// The library documents, and headings of them, chosen as context for a prompt.
struct LibrarySelection {
  struct DocumentSelection {
    enum class Kind { partial, full };
    Kind kind = Kind::full;
    std::set<QString> headings;  // with partial: the chosen heading ids, never empty

    static DocumentSelection full() { return {}; }
    static DocumentSelection partial(std::set<QString> headings) {
      return {Kind::partial, std::move(headings)};
    }
    bool operator==(const DocumentSelection& other) const {
      return kind == other.kind && (kind == Kind::full || headings == other.headings);
    }
  };

  // By document id, in ascending order.
  std::map<QString, DocumentSelection> selections;

  bool isEmpty() const { return selections.empty(); }
  void removeDocument(const QString& documentId);
  // Selects or deselects one heading of the document; a document whose every heading is chosen
  // becomes a full selection, and one with none left loses its entry.
  void toggleHeading(const QString& headingId, const QString& documentId,
                     const std::set<QString>& allHeadings);

  bool operator==(const LibrarySelection&) const = default;
};

// The voices chosen for a prompt.
struct VoiceSelection {
  std::set<QString> selectedVoiceIds;
  bool operator==(const VoiceSelection&) const = default;
};

}  // namespace velto
