#pragma once

#include <QUuid>
#include <optional>

namespace velto {

// One entry of a redline document's toggle history: which edit was toggled, and its decision
// before the toggle (absent = pending).
struct EditState {
  QUuid editId;
  std::optional<bool> wasAccepted;

  bool operator==(const EditState&) const = default;
};

}  // namespace velto
