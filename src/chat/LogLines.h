#pragma once

#include <QString>
#include <optional>

// The lines the chat session writes for whoever reads Velto's logs: what the server sent that
// could not be used, reports that did not arrive, and the system log's record of the edits. The
// tests compare against the same texts.
namespace velto::chat_log {

inline QString streamedEditsReceived(qsizetype count) {
  return QStringLiteral("🤖 AI EDITS RECEIVED: Got %1 streaming edits").arg(count);
}

// A text of an edit in the system log's record (the label names which): its length, never its
// words, which are the user's document or what the server made of it.
inline QString textLength(QStringView label, const std::optional<QString>& text) {
  return QStringLiteral("  - ") + label.toString() + QStringLiteral(": ") +
         (text ? QStringLiteral("%1 characters").arg(text->size()) : QStringLiteral("none"));
}

inline QString editDbId(const QString& dbId) {
  return QStringLiteral("  - DB ID: ") + dbId;
}

inline QString someEditsNotConverted(qsizetype received, qsizetype converted) {
  return QStringLiteral(
             "⚠️ ResponseAssembler: Some edits failed to convert - received %1, converted %2")
      .arg(received)
      .arg(converted);
}

inline QString noEditsConverted() {
  return QStringLiteral(
      "⚠️ ResponseAssembler: All edits failed to convert - likely invalid format from server");
}

// An edit's decision is reported on its own; a failure is told only here.
inline QString editStatusNotReported(const QString& reason) {
  return QStringLiteral("Failed to update edit status: ") + reason;
}

}  // namespace velto::chat_log
