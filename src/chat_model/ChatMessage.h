#pragma once

#include <QDateTime>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <optional>

#include "chat_model/ChatState.h"
#include "chat_model/LibrarySelection.h"
#include "chat_model/RedlineDocument.h"

namespace velto {

// One completed prompt and its response. Identified by its id alone.
struct ChatMessage {
  QUuid id = QUuid::createUuid();
  QDateTime timestamp;
  QString userPrompt;
  std::optional<QString> thinkingContent;
  std::optional<QString> messageToUser;
  RedlineDocument redlineDocument;
  QStringList voiceIds;
  std::optional<QUrl> screenshotURL;
  LibrarySelection librarySelection;

  bool operator==(const ChatMessage& other) const { return id == other.id; }
};

// The document after one apply.
struct DocumentVersion {
  QUuid id = QUuid::createUuid();
  AttributedText document;
  QDateTime timestamp;
  std::optional<QUuid> sourceMessageId;
  // These two take no part in equality.
  std::optional<RedlineDocument> appliedRedlineDocument;
  WriteBackStatus writeBack = WriteBackStatus::pending;

  bool operator==(const DocumentVersion& other) const {
    return id == other.id && document == other.document && timestamp == other.timestamp &&
           sourceMessageId == other.sourceMessageId;
  }
};

}  // namespace velto
