#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>
#include <optional>

namespace velto {

// The enumerations the chat session publishes, known to Qt's meta-object system, so that views,
// the inspectors and the workspace bridge read their names the same way.
namespace chat {
Q_NAMESPACE

// The phase a chat session is in.
enum class ChatState { idle, composing, thinking, reviewing, reviewed };
Q_ENUM_NS(ChatState)

// Whether an applied document reached the application it came from.
enum class WriteBackStatus { pending, written, failed };
Q_ENUM_NS(WriteBackStatus)

}  // namespace chat

using chat::ChatState;
using chat::WriteBackStatus;

QString rawValue(ChatState state);
// The state with exactly this name; nothing for any other text.
std::optional<ChatState> chatState(QStringView name);
const QList<ChatState>& allChatStates();

}  // namespace velto
