#pragma once

#include <QString>
#include <optional>

#include "core/Log.h"

// The lines the chat session writes for whoever reads Velto's logs: the request's way through
// its states, what the server sent that could not be used, reports that did not arrive, the
// write-back and the refresh, and the system log's record of the edits. The texts without a class
// are the system's own. The tests compare against the same lines.
namespace velto::chat_log {

// Sending a prompt and its answer (ChatViewModel).
inline Log::Line cannotSend(const QString& state, bool promptEmpty) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ ChatViewModel: Cannot send message - state: ") + state +
              QStringLiteral(", prompt empty: ") +
              (promptEmpty ? QStringLiteral("true") : QStringLiteral("false"))};
}
inline Log::Line rejectingEditsForNewMessage() {
  return {Log::Level::info,
          QStringLiteral(
              "🔵 ChatViewModel: Rejecting all current edits due to new message from review state")};
}
inline Log::Line stateComposing() {
  return {Log::Level::info, QStringLiteral("🔵 ChatViewModel: State changed to composing")};
}
inline Log::Line stateThinking() {
  return {Log::Level::info, QStringLiteral("🔵 ChatViewModel: State changed to thinking")};
}
inline Log::Line nothingToRetry() {
  return {Log::Level::warning,
          QStringLiteral("⚠️ ChatViewModel: No previous request to retry")};
}
inline Log::Line retrying() {
  return {Log::Level::info, QStringLiteral("🔵 ChatViewModel: Retrying last message")};
}
inline Log::Line chatSessionIdReceived(const QString& id) {
  return {Log::Level::info, QStringLiteral("🔵 ChatViewModel: Received chat session ID: ") + id};
}
inline Log::Line noValidEdits() {
  return {Log::Level::warning,
          QStringLiteral("⚠️ ChatViewModel: No valid edits generated, staying in idle state")};
}
inline Log::Line informationalResponse() {
  return {Log::Level::info,
          QStringLiteral(
              "ℹ️ ChatViewModel: Response completed without edits - informational response")};
}
inline Log::Line unreviewedEditRejected(const QString& editId) {
  return {Log::Level::info,
          QStringLiteral("🔵 ChatViewModel: Marking unreviewed edit %1 as rejected").arg(editId)};
}

// A failure the stream reported, as its description tells it (ChatTurn).
inline Log::Line streamingError(const QString& description) {
  return {Log::Level::error, QStringLiteral("Streaming error: ") + description};
}

// An edit's decision is reported on its own; a failure is told only here.
inline Log::Line editStatusNotReported(const QString& reason) {
  return {Log::Level::warning, QStringLiteral("Failed to update edit status: ") + reason};
}

inline Log::Line someEditsNotConverted(qsizetype received, qsizetype converted) {
  return {Log::Level::warning,
          QStringLiteral(
              "⚠️ ResponseAssembler: Some edits failed to convert - received %1, converted %2")
              .arg(received)
              .arg(converted)};
}
inline Log::Line noEditsConverted() {
  return {Log::Level::warning,
          QStringLiteral("⚠️ ResponseAssembler: All edits failed to convert - likely invalid "
                         "format from server")};
}

// Writing the document back into the user's field (DocumentWriteBack); the paste itself, and a
// desktop busy with another operation, are told by the target window.
inline Log::Line applyingDocument() {
  return {Log::Level::info,
          QStringLiteral("🔵 DocumentWriteBack: Applying document to external app...")};
}
inline Log::Line noStoredElementToWrite() {
  return {Log::Level::error,
          QStringLiteral("🔴 DocumentWriteBack: No stored element available for text replacement")};
}
inline Log::Line storedElementGone() {
  return {Log::Level::error,
          QStringLiteral(
              "🔴 DocumentWriteBack: Failed to refocus stored element - element no longer valid")};
}
inline Log::Line documentNotPasted(const QString& reason) {
  return {Log::Level::error,
          QStringLiteral("🔴 DocumentWriteBack: Failed to paste the document: ") + reason};
}
inline Log::Line focusReturned() {
  return {Log::Level::info, QStringLiteral("✅ DocumentWriteBack: Returned focus to velto app")};
}

// Reading the user's field again (DocumentRefresh).
inline Log::Line refreshing() {
  return {Log::Level::info,
          QStringLiteral("🔄 DocumentRefresh: Refreshing document from user's open page")};
}
inline Log::Line refreshNotIdle(const QString& state) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ DocumentRefresh: Cannot refresh document - only allowed in idle "
                         "state, current state: ") +
              state};
}
inline Log::Line noStoredElementToRefresh() {
  return {Log::Level::warning,
          QStringLiteral("⚠️ DocumentRefresh: No stored element to refresh from")};
}
inline Log::Line refreshRefocusFailed(const QString& reason) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ DocumentRefresh: Failed to refocus stored element: ") + reason};
}
// `caret` -1 where the field has none.
inline Log::Line refreshRead(qsizetype length, qsizetype caret) {
  return {Log::Level::info,
          QStringLiteral("🔵 DocumentRefresh: Got the field's rich text - length: %1, cursor: %2")
              .arg(length)
              .arg(caret)};
}
inline Log::Line refreshFoundNoText() {
  return {Log::Level::warning,
          QStringLiteral(
              "⚠️ DocumentRefresh: No text found - the focused element may not contain text")};
}
inline Log::Line refreshed(qsizetype length, qsizetype words) {
  return {
      Log::Level::info,
      QStringLiteral("✅ DocumentRefresh: Refreshed shadow document with %1 characters (%2 words)")
          .arg(length)
          .arg(words)};
}

// The system log's record of the edits (ResponseAssembler), plain texts: Log::writeSystem takes
// no level. Texts appear by their lengths, never their words, which are the user's document or
// what the server made of it; an absent part is "none".
inline QString streamedEditsReceived(qsizetype count) {
  return QStringLiteral("🤖 AI EDITS RECEIVED: Got %1 streaming edits").arg(count);
}
inline QString streamedEdit(qsizetype number) {
  return QStringLiteral("🤖 Edit #%1:").arg(number);
}
inline QString textEditsConverted(qsizetype count) {
  return QStringLiteral("📝 TEXTEDIT OBJECTS: Got %1 converted TextEdit objects").arg(count);
}
inline QString textEdit(qsizetype number) {
  return QStringLiteral("📝 TextEdit #%1:").arg(number);
}
// A part of an edit given as it is (`label`: "Operation", "ID", "Position", "FormatSameAs", ...).
inline QString editPart(QStringView label, const QString& value) {
  return QStringLiteral("  - ") + label.toString() + QStringLiteral(": ") + value;
}
inline QString editRange(qsizetype location, qsizetype length) {
  return QStringLiteral("  - Range: {%1, %2}").arg(location).arg(length);
}
// A text of an edit (the label names which): its length, never its words.
inline QString textLength(QStringView label, const std::optional<QString>& text) {
  return QStringLiteral("  - ") + label.toString() + QStringLiteral(": ") +
         (text ? QStringLiteral("%1 characters").arg(text->size()) : QStringLiteral("none"));
}
inline QString editDbId(const QString& dbId) {
  return QStringLiteral("  - DB ID: ") + dbId;
}

}  // namespace velto::chat_log
