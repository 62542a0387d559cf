#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include "chat/RequestComposer.h"
#include "chat/ResponseAssembler.h"
#include "chat_model/ChatState.h"
#include "chat_model/DocumentTextProcessor.h"
#include "chat_model/RedlineDocument.h"
#include "core/AttributedText.h"

namespace velto {

class BackendAPIClient;
class CompletionStream;

// One turn of a chat over a document, as the chat session and the attributed-string inspector
// both run it: the prompt and the document it goes out with, the document's numbered text
// blocks, the request and its stream, the response assembled from the stream's events into
// steps, the edits streamed so far, and the review decisions on them. The owner publishes what
// the steps change; the turn decides which stream is still read and how it ends.
//
// A turn is begun, then read from the stream of its request; every begin() and stop() ends the
// reading of the turn before it and its request (the connection closed), so nothing an older
// stream still delivers reaches the owner.
class ChatTurn {
 public:
  // Where the inspector's turn differs from the session's.
  struct Options {
    // A prompt goes out from idle only; else a new prompt may also replace a review.
    bool sendsOnlyFromIdle = false;
    // The voices, the library's context and the chat session id go with a request.
    bool sendsVoicesAndLibrary = true;
    // A stream that stops without done leaves the turn open (until it is stopped). Else it fails
    // the request.
    bool openWithoutDone = false;
    // Apply changes only the owner's own copy of the text: no decision is reported to the
    // backend. Else each decided edit that carries the server's id is reported.
    bool appliesToOwnTextOnly = false;
  };

  struct UsageTokens {
    qint64 input = 0;
    qint64 output = 0;
    bool operator==(const UsageTokens&) const = default;
  };

  // What the owner hears of the stream it reads. Each is called for the current turn only.
  struct Handlers {
    // A step of the response, in order, done included. Edits and usage are recorded in the turn
    // before.
    std::function<void(const ResponseAssembler::Step&)> step;
    // The turn has failed: an error event, a failed request, or a response that ended without
    // done (see Options::openWithoutDone); the failed step tells what failed and whether a retry
    // could change it. The owner closes the turn, which ends its request.
    std::function<void(const ResponseAssembler::Step&)> failed;
    // The stream stopped without done and the turn stays open (openWithoutDone only).
    std::function<void()> stopped;
  };

  ChatTurn(BackendAPIClient& backend, Options options);
  // A request the turn still reads ends with it.
  ~ChatTurn();
  ChatTurn(const ChatTurn&) = delete;
  ChatTurn& operator=(const ChatTurn&) = delete;

  const Options& options() const { return options_; }

  // Whether a prompt may go out in this state: idle, or (unless sendsOnlyFromIdle) over a
  // review.
  bool canSend(ChatState state) const;

  // Begins a turn with the prompt over the document: the turn before is stopped, the document's
  // text blocks made and a new response begun. Returns the document as the request numbers it.
  DocumentTextProcessor::AnnotatedDocument begin(QString prompt, AttributedText document);
  // The turn the stream read next will belong to; a request that waits (a screenshot, the next
  // event loop turn) checks isCurrent() before it goes out.
  quint64 generation() const { return generation_; }
  bool isCurrent(quint64 generation) const { return generation == generation_; }
  // Whether the turn is begun and not closed.
  bool isOpen() const { return response_ != nullptr; }

  // The request of the turn, with the voices, the library and the session id only when the
  // options send them.
  ComposedRequest compose(const DocumentTextProcessor::AnnotatedDocument& document,
                          const std::optional<QString>& library, std::optional<QString> screenshot,
                          const QStringList& voiceIds,
                          const std::optional<QString>& chatSessionId) const;
  // Sends the request and reads its stream for the turn `generation` (nothing when it is no
  // longer current), the handlers called with `context` as their receiver. The handlers (and
  // what they hold) go with the stream's end or the turn's stop.
  void send(quint64 generation, ComposedRequest composed, QObject* context, Handlers handlers);

  // No more of the stream is read and its request ends; the turn itself stays as it is.
  void stop();
  // Stopped, and the response and its edits dropped.
  void close();

  const QString& prompt() const { return prompt_; }
  // The document the turn went out with: its edits refer to it.
  const AttributedText& document() const { return document_; }
  const QList<DocumentTextProcessor::TextBlock>& textBlocks() const { return textBlocks_; }
  // The edits streamed in this turn so far, in the order they came.
  const QList<TextEdit>& edits() const { return edits_; }
  void clearEdits() { edits_.clear(); }
  // The last usage event's counts, of whichever turn brought one.
  const std::optional<UsageTokens>& usage() const { return usage_; }
  // The stream of the running (or last) turn; null before the first request.
  const std::shared_ptr<CompletionStream>& stream() const { return stream_; }

  // Review decisions on a redline: sets the decision (none: pending again) on the edits at
  // these indices and returns the server ids of those that carry one, to report once the
  // redline is published; none when the turn applies to its own text only.
  QStringList decide(RedlineDocument& redline, const QList<qsizetype>& indices,
                     std::optional<bool> decision) const;
  // Reports the decisions to the backend, each on its own (not awaited, a failure only logged).
  void report(const QStringList& dbIds, bool accepted) const;
  // The index of the edit with this id in the redline.
  static std::optional<qsizetype> indexOf(const RedlineDocument& redline, const QUuid& id);
  // Every edit of the redline, in order.
  static QList<qsizetype> everyEdit(const RedlineDocument& redline);
  // Reviewing ends once no edit of the redline is pending: the state after a decision.
  static ChatState afterDecision(ChatState state, const std::optional<RedlineDocument>& redline);

 private:
  void take(const StreamEvent& event, const Handlers& handlers);
  void end(const std::optional<Error>& error, const Handlers& handlers);

  BackendAPIClient& backend_;
  Options options_;
  QString prompt_;
  AttributedText document_;
  QList<DocumentTextProcessor::TextBlock> textBlocks_;
  std::unique_ptr<ResponseAssembler> response_;  // of the open turn
  QList<TextEdit> edits_;
  std::optional<UsageTokens> usage_;
  std::shared_ptr<CompletionStream> stream_;
  QObject* context_ = nullptr;  // the receiver of the stream's connections
  quint64 generation_ = 0;      // grows with every turn and every stop; older streams are ignored
};

}  // namespace velto
