#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "chat_model/DocumentTextProcessor.h"
#include "chat_model/ProposedEdit.h"
#include "chat_model/TextEdit.h"
#include "core/AttributedText.h"
#include "core/Error.h"
#include "service/StreamEvent.h"

namespace velto {

// Turns the events of one response stream into the steps the chat session takes: the chat
// session id, thinking and message text as it grows, the edits placed in the document the
// request was made from, the usage, and the response's end. How a response ends (done, an error
// event, a failed stream, a stream that stopped without done) is decided here alone.
class ResponseAssembler {
 public:
  // A failure that the same request meets again, whose text says what to do instead: the month's
  // limit, or a document too long (a refusal of the document itself, which no longer holds once
  // another document is held).
  enum class Refusal { none, usageLimit, documentTooLong };

  struct Step {
    enum class Kind { session, thinking, message, edits, usage, failed, done };
    Kind kind = Kind::done;
    QString text;  // the session id, the text that arrived, or what failed
    // failed: none when the same request could be answered another time.
    Refusal refusal = Refusal::none;
    QList<TextEdit> edits;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
  };

  ResponseAssembler(AttributedText document, QList<DocumentTextProcessor::TextBlock> blocks);

  // The request went out with this much context (grapheme clusters), the library's block in it
  // or not: what a refusal for its length tells.
  void sent(qsizetype contextLength, bool withLibrary);

  Step take(const StreamEvent& event);
  // The stream has ended: its error, or the error of a response that never said it was done;
  // nothing after done.
  std::optional<Step> finish(const std::optional<Error>& error);

  // A streamed edit as the document model reads it; nothing for an operation it does not know.
  static std::optional<ProposedEdit> proposedEdit(const StreamingEdit& edit);

  static inline const QString kNoResponse =
      QStringLiteral("No response received. Please try again.");
  static inline const QString kUsageLimitReached = QStringLiteral(
      "Monthly usage limit exceeded: this month's prompts are used up. Velto can send prompts "
      "again next month; the workspace shows your usage.");

 private:
  Step placeEdits(const QList<StreamingEdit>& streamed);
  // What the user is told when the context was refused as too long: how long the document is
  // and the longest that fits beside Velto's markers (and the library's block).
  QString tooLongText() const;

  AttributedText document_;
  QList<DocumentTextProcessor::TextBlock> blocks_;
  qint64 nextOrderIndex_ = 0;
  bool done_ = false;
  qsizetype sentContextLength_ = 0;
  bool sentWithLibrary_ = false;
};

}  // namespace velto
