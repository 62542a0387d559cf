#include "pickers/VoiceNode.h"

#include "core/Unicode.h"

namespace velto {

using namespace Qt::StringLiterals;

QList<VoiceNode> VoiceNode::fromVoices(const QList<Voice>& voices) {
  QList<VoiceNode> nodes;
  nodes.reserve(voices.size());
  for (const Voice& voice : voices)
    nodes.append(VoiceNode{voice});
  return nodes;
}

QString VoiceNode::treeName() const {
  const auto entry = voice.rawData.constFind(u"name"_s);
  if (entry != voice.rawData.constEnd()) {
    const QString* name = std::get_if<QString>(&*entry);
    if (name && !name->isEmpty()) return *name;
  }
  return u"Voice "_s + graphemePrefix(voice.id, 8);
}

QString VoiceNode::treeIcon() const {
  return u"waveform"_s;
}

}  // namespace velto
