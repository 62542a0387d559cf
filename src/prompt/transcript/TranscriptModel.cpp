/*
 * Turns a TranscriptSnapshot into plain entries for the transcript views. TranscriptSnapshot::of
 * copies the session's published state; completedEntry builds the entry of one stored message, and
 * liveEntry the entry of the request that is running or failed. Empty thinking and message texts
 * become nullopt, so the views only test for presence. A completed entry's footer comes from the
 * newest document version applied from that message or, failing that, from the accepted edit
 * counts of its displayed redline.
 */
#include "prompt/transcript/TranscriptModel.h"

#include <algorithm>

#include "chat/ChatViewModel.h"

namespace velto {

namespace {

// An empty string and nullopt both come out as nullopt.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

bool isReview(ChatState state) {
  return state == ChatState::reviewing || state == ChatState::reviewed;
}

EditFooter footerOf(const ChatMessage& message, const TranscriptSnapshot& session) {
  const RedlineDocument& document = displayedRedlineDocument(message, session);
  // A document without edits gets Kind::none.
  if (document.edits.isEmpty()) return {};
  // The latest version applied from this message decides: an apply after an undo replaces the
  // earlier outcome.
  const auto& versions = session.documentVersions;
  // Searching from the back finds the newest version that came from this message.
  const auto applied = std::find_if(
      versions.rbegin(), versions.rend(),
      [&](const DocumentVersion& version) { return version.sourceMessageId == message.id; });
  if (applied != versions.rend()) {
    switch (applied->writeBack) {
      case WriteBackStatus::pending:
        // A write-back still pending shows no footer until it is written or has failed.
        return {};
      case WriteBackStatus::written:
        return {EditFooter::Kind::applied, session.documentSourceApp, {}};
      case WriteBackStatus::failed:
        return {EditFooter::Kind::writeBackFailed, session.documentSourceApp, {}};
    }
  }
  const EditCounts counts = editCounts(document);
  // Without an applied version, the counts show only once at least one edit is accepted.
  if (counts.accepted == 0) return {};
  return {EditFooter::Kind::editStatus, {}, counts};
}

}  // namespace

TranscriptSnapshot TranscriptSnapshot::of(const ChatViewModel& session) {
  return {session.messages(),
          session.currentChatState(),
          session.currentUserPrompt(),
          session.currentAdditionalInfo(),
          session.currentThinking(),
          session.currentMsgToUser(),
          session.currentRedlineDocument(),
          session.currentError(),
          session.documentVersions(),
          session.documentSourceApp(),
          session.currentErrorRetryable()};
}

bool hasLiveEntry(const TranscriptSnapshot& session) {
  return session.state == ChatState::thinking || session.state == ChatState::composing ||
         (session.state == ChatState::idle && session.currentError.has_value());
}

bool hasContent(const TranscriptSnapshot& session) {
  return !session.messages.isEmpty() || hasLiveEntry(session);
}

const RedlineDocument& displayedRedlineDocument(const ChatMessage& message,
                                                const TranscriptSnapshot& session) {
  // Only the last message, matched by id, may show the live redline, and only while it is under
  // review with one present.
  const bool isLast = !session.messages.isEmpty() && session.messages.last().id == message.id;
  if (isLast && isReview(session.state) && session.currentRedlineDocument) {
    return *session.currentRedlineDocument;
  }
  return message.redlineDocument;
}

CompletedEntry completedEntry(const ChatMessage& message, const TranscriptSnapshot& session) {
  CompletedEntry entry{
      message.userPrompt, nonEmpty(message.thinkingContent), nonEmpty(message.messageToUser), {}};
  // The footer is worked out only when the assistant bubble shows, so an entry without it keeps
  // Kind::none.
  if (entry.showsAssistant()) entry.footer = footerOf(message, session);
  return entry;
}

std::optional<LiveEntry> liveEntry(const TranscriptSnapshot& session) {
  if (!hasLiveEntry(session)) return std::nullopt;
  LiveEntry entry;
  entry.prompt = session.currentUserPrompt;
  if (entry.showsYou()) entry.additionalInfo = session.currentAdditionalInfo;
  entry.thinking = nonEmpty(session.currentThinking);
  entry.message = nonEmpty(session.currentMsgToUser);
  const bool thinking = session.state == ChatState::thinking;
  const bool failed = session.state == ChatState::idle && session.currentError.has_value();
  // Both thinking and composing count as streaming; only the failed idle state stops the dots.
  entry.streaming = !failed;
  // Composing with no text yet shows no assistant bubble; thinking or failing shows it even
  // without text.
  entry.showsAssistant = entry.thinking || entry.message || thinking || failed;
  if (!entry.showsAssistant) return entry;
  // The "Thinking" row with dots stands in only while thinking and before any thinking text has
  // arrived.
  entry.showsThinkingRow = !entry.thinking && thinking;
  if (session.currentRedlineDocument && !session.currentRedlineDocument->edits.isEmpty()) {
    entry.editStatus = editCounts(*session.currentRedlineDocument);
  }
  // An error is passed on in any live state that carries one, not only the failed idle state.
  if (session.currentError) {
    entry.error = shownError(*session.currentError);
    entry.retryable = session.currentErrorRetryable;
  }
  return entry;
}

}  // namespace velto
