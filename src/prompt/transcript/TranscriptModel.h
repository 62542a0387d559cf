#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

#include "chat_model/ChatMessage.h"
#include "chat_model/ChatState.h"
#include "chat_model/RedlineDocument.h"
#include "prompt/transcript/TranscriptText.h"

namespace velto {

class ChatViewModel;

// The chat session's published state that the transcript is drawn from, as plain values.
struct TranscriptSnapshot {
  QList<ChatMessage> messages;
  ChatState state = ChatState::idle;
  QString currentUserPrompt;
  QString currentAdditionalInfo;
  std::optional<QString> currentThinking;
  std::optional<QString> currentMsgToUser;
  std::optional<RedlineDocument> currentRedlineDocument;
  std::optional<QString> currentError;
  QList<DocumentVersion> documentVersions;
  QString documentSourceApp;
  bool currentErrorRetryable = true;

  static TranscriptSnapshot of(const ChatViewModel& session);
};

// Whether the transcript shows anything: a message, a request under way, or one that failed.
bool hasContent(const TranscriptSnapshot& session);
// Whether the entry of the latest request is shown: while it runs, and after it failed (the
// session idle with its error).
bool hasLiveEntry(const TranscriptSnapshot& session);

// The document whose edits a completed entry's footer describes: the redline under review for
// the last message while it is reviewed (so the footer follows the live decisions), the
// message's own otherwise.
const RedlineDocument& displayedRedlineDocument(const ChatMessage& message,
                                                const TranscriptSnapshot& session);

// The one line under a response's text about its edits.
struct EditFooter {
  enum class Kind {
    none,
    applied,          // written into the source application: undo there
    writeBackFailed,  // applied, but left on the clipboard
    editStatus,       // decided in part: the counts
  };
  Kind kind = Kind::none;
  QString appName;    // applied, writeBackFailed
  EditCounts counts;  // editStatus

  bool operator==(const EditFooter&) const = default;
};

// What the entry of a completed response shows.
struct CompletedEntry {
  QString prompt;                   // the "You" bubble, when not empty
  std::optional<QString> thinking;  // never empty
  std::optional<QString> message;   // never empty
  EditFooter footer;                // none without an "Assistant" bubble

  bool showsYou() const { return !prompt.isEmpty(); }
  bool showsAssistant() const { return thinking || message; }
  bool operator==(const CompletedEntry&) const = default;
};

// What the entry of the response being produced, or of the request that failed, shows.
struct LiveEntry {
  QString prompt;          // the "You" bubble, when not empty
  QString additionalInfo;  // under the prompt, when not empty
  bool showsAssistant = false;
  bool streaming = false;           // the request still runs: its dots pulse
  std::optional<QString> thinking;  // never empty; shown open and following its end
  bool showsThinkingRow = false;    // "Thinking" with the dots, before any thinking text
  std::optional<QString> message;   // never empty
  std::optional<EditCounts> editStatus;
  std::optional<QString> error;  // shown even when empty; as shownError() shows it
  bool retryable = true;         // the error comes with Retry

  bool showsYou() const { return !prompt.isEmpty(); }
  bool operator==(const LiveEntry&) const = default;
};

CompletedEntry completedEntry(const ChatMessage& message, const TranscriptSnapshot& session);
// Nothing unless a request is under way or has failed.
std::optional<LiveEntry> liveEntry(const TranscriptSnapshot& session);

}  // namespace velto
