#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>
#include <optional>

#include "core/EnumName.h"

namespace velto {

// The enumerations the chat session publishes, known to Qt's meta-object system, so that views,
// the inspectors, the workspace bridge and the log lines read their names the same way.
namespace chat {
Q_NAMESPACE

// The phase a chat session is in; its name is the enumerator's ("reviewing").
enum class ChatState { idle, composing, thinking, reviewing, reviewed };
Q_ENUM_NS(ChatState)

// Whether an applied document reached the application it came from.
enum class WriteBackStatus { pending, written, failed };
Q_ENUM_NS(WriteBackStatus)

}  // namespace chat

using chat::ChatState;
using chat::WriteBackStatus;

// The state with exactly this name; nothing for any other text.
inline std::optional<ChatState> chatState(QStringView name) {
  return enumFromName<ChatState>(name);
}
inline QList<ChatState> allChatStates() {
  return enumValues<ChatState>();
}

}  // namespace velto
