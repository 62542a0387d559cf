#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "data/VoiceRecords.h"
#include "pickers/TreeNode.h"

namespace velto {

// A voice as a row of the voice picker: a leaf with the "waveform" symbol, named by its raw
// data's "name" when that is a text with at least one character (kept as it is, blanks too),
// else "Voice " and the first 8 user-perceived characters of its id.
struct VoiceNode {
  Voice voice;

  static QList<VoiceNode> fromVoices(const QList<Voice>& voices);

  QString treeId() const { return voice.id; }
  QString treeName() const;
  QString treeIcon() const;
  std::optional<QList<VoiceNode>> treeChildren() const { return std::nullopt; }
};

static_assert(TreeNode<VoiceNode>);

}  // namespace velto
