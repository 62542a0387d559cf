/*
 * Runs one chat turn over a document. begin() resets the turn's state and makes its text blocks,
 * compose() builds the request from the annotated document begin() returned, and send() opens the
 * backend stream and feeds its events through the ResponseAssembler to the owner's handlers. The
 * generation counter ties these together: begin() and stop() raise it, and every stream callback
 * checks that the generation it captured is still current before it touches the turn, so events
 * from a replaced or stopped stream are dropped. decide(), report() and afterDecision() handle the
 * review of the streamed edits.
 */
#include "chat/ChatTurn.h"

#include <QCoroTask>
#include <algorithm>
#include <numeric>

#include "chat/LogLines.h"
#include "core/Log.h"
#include "service/BackendAPIClient.h"
#include "service/CompletionStream.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// Each report runs on its own and holds only the client, which lives as long as the program.
QCoro::Task<> sendStatus(BackendAPIClient& backend, QString dbId, QString status) {
  auto reported = co_await backend.updateEditStatus(dbId, status);
  if (!reported) {
    Log::write(chat_log::editStatusNotReported(reported.error().description()));
  }
}

}  // namespace

ChatTurn::ChatTurn(BackendAPIClient& backend, Options options)
    : backend_(backend), options_(options) {}

ChatTurn::~ChatTurn() {
  // The stream's callbacks capture this; stopping cuts their connections so none runs on a
  // destroyed turn.
  stop();
}

bool ChatTurn::canSend(ChatState state) const {
  // With sendsOnlyFromIdle false, reviewing and reviewed also allow a send, but thinking and
  // composing never do.
  if (state == ChatState::idle) return true;
  return !options_.sendsOnlyFromIdle &&
         (state == ChatState::reviewing || state == ChatState::reviewed);
}

// --- the stream --------------------------------------------------------------------------------

DocumentTextProcessor::AnnotatedDocument ChatTurn::begin(QString prompt, AttributedText document) {
  // Raises the generation first, so the previous stream's late events are ignored. usage_ is
  // deliberately kept.
  stop();
  auto annotated = DocumentTextProcessor::makeTextBlocks(document);
  textBlocks_ = annotated.blocks;
  response_ = std::make_unique<ResponseAssembler>(document, annotated.blocks);
  prompt_ = std::move(prompt);
  document_ = std::move(document);
  edits_.clear();
  return annotated;
}

ComposedRequest ChatTurn::compose(const DocumentTextProcessor::AnnotatedDocument& document,
                                  const std::optional<QString>& library,
                                  std::optional<QString> screenshot, const QStringList& voiceIds,
                                  const std::optional<QString>& chatSessionId) const {
  if (!options_.sendsVoicesAndLibrary) {
    return RequestComposer::compose(prompt_, std::nullopt, document, std::move(screenshot), {},
                                    std::nullopt);
  }
  return RequestComposer::compose(prompt_, library, document, std::move(screenshot), voiceIds,
                                  chatSessionId);
}

void ChatTurn::send(quint64 generation, ComposedRequest composed, QObject* context,
                    Handlers handlers) {
  // A request that waited, for a screenshot for example, is dropped here if a newer begin or stop
  // came in the meantime, before any stream is created.
  if (!isCurrent(generation)) return;
  if (response_) response_->sent(composed.lengths.context, composed.withLibrary);
  stream_ = backend_.createStream(std::move(composed.request), composed.lengths);
  context_ = context;
  CompletionStream* stream = stream_.get();
  QObject::connect(stream, &CompletionStream::event, context,
                   [this, generation, handlers](const StreamEvent& event) {
                     // Checking response_ as well keeps events away from a turn that has no
                     // response to assemble them into.
                     if (!isCurrent(generation) || !response_) return;
                     take(event, handlers);
                   });
  QObject::connect(
      stream, &CompletionStream::finished, context,
      [this, generation, handlers, stream, context](const std::optional<Error>& error) {
        // The stream's connections held what the handlers hold; they go with the
        // stream's end.
        stream->disconnect(context);
        // The disconnect above runs before this check, so the handlers' copies are released even
        // for a stale stream.
        if (!isCurrent(generation) || !response_) return;
        end(error, handlers);
      });
}

void ChatTurn::take(const StreamEvent& event, const Handlers& handlers) {
  const ResponseAssembler::Step step = response_->take(event);
  using Kind = ResponseAssembler::Step::Kind;
  switch (step.kind) {
    case Kind::edits:
      // Recorded before handlers.step runs, so the owner already sees the new edits in edits().
      edits_.append(step.edits);
      break;
    case Kind::usage:
      usage_ = UsageTokens{step.inputTokens, step.outputTokens};
      break;
    // A failed step goes only to handlers.failed; step is not called for it.
    case Kind::failed:
      // The backend gave up on this answer: what came before it is not a whole response.
      Log::write(chat_log::streamingError(step.text));
      handlers.failed(step);
      return;
    default:
      break;
  }
  handlers.step(step);
}

void ChatTurn::end(const std::optional<Error>& error, const Handlers& handlers) {
  // For example, with openWithoutDone set, a stream that finishes with no error calls stopped
  // (when set) and the response stays open.
  if (!error && options_.openWithoutDone) {
    if (handlers.stopped) handlers.stopped();
    return;
  }
  // Only a failure comes after the stream's end: the request has failed.
  const std::optional<ResponseAssembler::Step> step = response_->finish(error);
  // When finish gives nothing, there is no failure to report.
  if (!step) return;
  Log::write(chat_log::streamingError(step->text));
  handlers.failed(*step);
}

void ChatTurn::stop() {
  // The generation rises even without a stream, so a request still waiting on isCurrent() is
  // cancelled too.
  ++generation_;
  if (!stream_) return;
  stream_->stop();
  if (context_) stream_->disconnect(context_);
}

void ChatTurn::close() {
  stop();
  response_.reset();
  edits_.clear();
}

// --- review decisions --------------------------------------------------------------------------

QStringList ChatTurn::decide(RedlineDocument& redline, const QList<qsizetype>& indices,
                             std::optional<bool> decision) const {
  QStringList reports;
  for (const qsizetype index : indices) {
    TextEdit& edit = redline.edits[index];
    edit.isAccepted = decision;
    // The indices must be valid in redline.edits. Setting an edit back to pending, or an edit
    // without a server id, adds no report.
    if (decision && edit.dbId && !options_.appliesToOwnTextOnly) reports.append(*edit.dbId);
  }
  return reports;
}

void ChatTurn::report(const QStringList& dbIds, bool accepted) const {
  const QString status = accepted ? u"accepted"_s : u"rejected"_s;
  for (const QString& dbId : dbIds) {
    // Each status coroutine starts on its own and is not awaited, so this returns before the
    // backend answers.
    sendStatus(backend_, dbId, status);
  }
}

std::optional<qsizetype> ChatTurn::indexOf(const RedlineDocument& redline, const QUuid& id) {
  const auto& edits = redline.edits;
  const auto edit =
      std::find_if(edits.begin(), edits.end(), [&id](const TextEdit& e) { return e.id == id; });
  if (edit == edits.end()) return std::nullopt;
  // For example, for edits with ids a, b and c, looking up c gives 2.
  return edit - edits.begin();
}

QList<qsizetype> ChatTurn::everyEdit(const RedlineDocument& redline) {
  QList<qsizetype> all(redline.edits.size());
  // For three edits this gives 0, 1 and 2.
  std::iota(all.begin(), all.end(), 0);
  return all;
}

ChatState ChatTurn::afterDecision(ChatState state, const std::optional<RedlineDocument>& redline) {
  // Only reviewing can change. It becomes reviewed when no edit is still pending, and also when
  // the redline has no edits at all.
  if (!redline || state != ChatState::reviewing) return state;
  const auto& edits = redline->edits;
  if (std::any_of(edits.begin(), edits.end(), [](const TextEdit& e) { return e.pending(); })) {
    return state;
  }
  return ChatState::reviewed;
}

}  // namespace velto
