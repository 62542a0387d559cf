/*
 * Maps each ChatState to its lowercase name and back, the lookup being a linear search over the
 * five states in declaration order.
 */
#include "chat_model/ChatState.h"

namespace velto {

using namespace Qt::StringLiterals;

const QList<ChatState>& allChatStates() {
  static const QList<ChatState> states{ChatState::idle, ChatState::composing, ChatState::thinking,
                                       ChatState::reviewing, ChatState::reviewed};
  return states;
}

QString rawValue(ChatState state) {
  switch (state) {
    case ChatState::idle:
      return u"idle"_s;
    case ChatState::composing:
      return u"composing"_s;
    case ChatState::thinking:
      return u"thinking"_s;
    case ChatState::reviewing:
      return u"reviewing"_s;
    case ChatState::reviewed:
      return u"reviewed"_s;
  }
  // Reached only for a value outside the enumerators, which gets an empty name.
  return {};
}

std::optional<ChatState> chatState(QStringView name) {
  for (const ChatState state : allChatStates()) {
    // An exact, case-sensitive match: "Idle" finds nothing.
    if (name == rawValue(state)) return state;
  }
  return std::nullopt;
}

}  // namespace velto
