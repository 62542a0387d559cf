#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace velto {

// The phase a chat session is in.
enum class ChatState { idle, composing, thinking, reviewing, reviewed };

QString rawValue(ChatState state);
// The state with exactly this name; nothing for any other text.
std::optional<ChatState> chatState(QStringView name);
const QList<ChatState>& allChatStates();

}  // namespace velto
