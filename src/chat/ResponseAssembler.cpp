/*
 * Turns the backend's stream events into steps for the chat session, one step per event. Streamed
 * edits are converted against the document and its numbered blocks, with nextOrderIndex_ carried
 * from one Edits event to the next. sent() records the request's context length and library flag,
 * which finish() reads to tell a too-long document from another refusal. The end of a request
 * becomes a final failure when there was an error or the stream never ended. Edits go to the
 * system log by their lengths, not their text.
 */
#include "chat/ResponseAssembler.h"

#include <QLocale>
#include <algorithm>

#include "chat/LogLines.h"
#include "core/Log.h"
#include "core/Unicode.h"
#include "service/BackendAPIClient.h"
#include "service/BackendAPIError.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// The stream's operation names: the backend's words, kept apart from the enumerators' names.
struct Operation {
  QStringView name;
  EditType type;
};
// Matching is by exact name; an operation not in this table drops its edit in proposedEdit.
constexpr Operation kOperations[] = {
    {u"remove", EditType::remove}, {u"insert", EditType::insert}, {u"replace", EditType::replace}};

// An absent value is shown as "none" in the log.
QString orNone(const std::optional<QString>& value) {
  return value.value_or(u"none"_s);
}

// Writes one header line, then seven lines per edit, numbered from 1, so the first edit is Edit
// #1.
void logStreamedEdits(const QList<StreamingEdit>& edits) {
  Log::writeSystem(chat_log::streamedEditsReceived(edits.size()));
  for (qsizetype i = 0; i < edits.size(); ++i) {
    const StreamingEdit& edit = edits[i];
    Log::writeSystem(chat_log::streamedEdit(i + 1));
    Log::writeSystem(chat_log::editPart(u"Operation", edit.operation));
    Log::writeSystem(chat_log::editPart(u"ID", orNone(edit.id)));
    Log::writeSystem(chat_log::editPart(u"Position", orNone(edit.position)));
    Log::writeSystem(chat_log::textLength(u"Text", edit.text));
    Log::writeSystem(chat_log::editPart(u"FormatSameAs", orNone(edit.formatSameAs)));
    Log::writeSystem(chat_log::textLength(u"Reason", edit.reason));
    Log::writeSystem(chat_log::editDbId(orNone(edit.dbId)));
  }
}

// Writes the same layout for the converted edits: a count line, then seven lines for each edit.
void logTextEdits(const QList<TextEdit>& edits) {
  Log::writeSystem(chat_log::textEditsConverted(edits.size()));
  for (qsizetype i = 0; i < edits.size(); ++i) {
    const TextEdit& edit = edits[i];
    Log::writeSystem(chat_log::textEdit(i + 1));
    Log::writeSystem(chat_log::editPart(u"Type", enumName(edit.type)));
    Log::writeSystem(chat_log::editRange(edit.range.location, edit.range.length));
    Log::writeSystem(chat_log::textLength(u"Original", edit.originalText));
    Log::writeSystem(chat_log::textLength(u"Replacement", edit.replacementText));
    Log::writeSystem(chat_log::editPart(u"FormatSameAs", orNone(edit.formatSameAs)));
    Log::writeSystem(chat_log::textLength(u"Reasoning", edit.reasoning));
    Log::writeSystem(chat_log::editDbId(orNone(edit.dbId)));
  }
}

}  // namespace

ResponseAssembler::ResponseAssembler(AttributedText document,
                                     QList<DocumentTextProcessor::TextBlock> blocks)
    : document_(std::move(document)), blocks_(std::move(blocks)) {}

// Copies the streamed fields into a ProposedEdit; only the operation name can reject the edit.
std::optional<ProposedEdit> ResponseAssembler::proposedEdit(const StreamingEdit& edit) {
  ProposedEdit proposed{.blockId = edit.id,
                        .formatSameAs = edit.formatSameAs,
                        .text = edit.text,
                        .reason = edit.reason,
                        .dbId = edit.dbId};
  // The names are exact: "Replace" is no operation.
  const auto type = std::ranges::find(kOperations, edit.operation, &Operation::name);
  // An unknown operation returns nothing, so placeEdits skips the edit and it counts among the
  // unconverted ones.
  if (type == std::end(kOperations)) return std::nullopt;
  proposed.type = type->type;
  // Anything but "before", or nothing, puts an insert past its block.
  proposed.position = edit.position == u"before"_s ? InsertPosition::before : InsertPosition::after;
  return proposed;
}

ResponseAssembler::Step ResponseAssembler::placeEdits(const QList<StreamingEdit>& streamed) {
  logStreamedEdits(streamed);
  QList<ProposedEdit> proposed;
  proposed.reserve(streamed.size());
  for (const StreamingEdit& edit : streamed) {
    if (auto known = proposedEdit(edit)) proposed.append(std::move(*known));
  }
  // Conversion starts its order indices at nextOrderIndex_ and reports where it stopped; storing
  // that value lets the next Edits event continue the numbering.
  const auto converted =
      DocumentTextProcessor::convertStreamingEdits(proposed, blocks_, document_, nextOrderIndex_);
  nextOrderIndex_ = converted.nextOrderIndex;
  // The comparison is against what the stream sent, not what passed the name check, so edits
  // dropped for their operation count too. With 5 streamed and 4 converted, a warning is logged;
  // with 0 converted, the all-failed line is added.
  if (converted.edits.size() < streamed.size()) {
    Log::write(chat_log::someEditsNotConverted(streamed.size(), converted.edits.size()));
    if (converted.edits.isEmpty()) Log::write(chat_log::noEditsConverted());
  }
  logTextEdits(converted.edits);
  // An edits step is returned even when nothing converted, with an empty list.
  return {.kind = Step::Kind::edits, .edits = converted.edits};
}

// Each listed event kind maps to one step; an event of any other kind is taken as the end of the
// stream and sets done_.
ResponseAssembler::Step ResponseAssembler::take(const StreamEvent& event) {
  if (const auto* session = event.as<StreamEvent::Session>()) {
    return {.kind = Step::Kind::session, .text = session->chatSessionId};
  }
  if (const auto* message = event.as<StreamEvent::Message>()) {
    return {.kind = Step::Kind::message, .text = message->delta};
  }
  if (const auto* thinking = event.as<StreamEvent::Thinking>()) {
    return {.kind = Step::Kind::thinking, .text = thinking->delta};
  }
  if (const auto* edits = event.as<StreamEvent::Edits>()) return placeEdits(edits->edits);
  if (const auto* usage = event.as<StreamEvent::Usage>()) {
    return {.kind = Step::Kind::usage,
            .inputTokens = usage->inputTokens,
            .outputTokens = usage->outputTokens};
  }
  if (const auto* error = event.as<StreamEvent::Error>()) {
    // The server's message is wrapped as a server BackendAPIError, so the step's text is that
    // error's description.
    return {.kind = Step::Kind::failed,
            .text = BackendAPIError::serverError(error->message).description()};
  }
  done_ = true;
  return {.kind = Step::Kind::done};
}

// finish() and tooLongText() read these values later.
void ResponseAssembler::sent(qsizetype contextLength, bool withLibrary) {
  sentContextLength_ = contextLength;
  sentWithLibrary_ = withLibrary;
}

QString ResponseAssembler::tooLongText() const {
  const QLocale locale;
  const qsizetype documentLength = graphemeCount(document_.text());
  const qsizetype limit = BackendAPIClient::kMaxContextLength;
  // The room left for the document is the limit less everything sent besides it. With a limit of
  // 100, a sent context of 130 and a document of 90, markers and library take 40, so at most 60
  // fit.
  const qsizetype longest = limit - (sentContextLength_ - documentLength);
  const QString what = sentWithLibrary_ ? u"Velto's line markers and the library context"_s
                                        : u"Velto's line markers"_s;
  const QString todo =
      sentWithLibrary_ ? u"Shorten it or choose less context, then press Ctrl+R to read it again."_s
                       : u"Shorten it, then press Ctrl+R to read it again."_s;
  // When markers and library alone reach the limit, no document length fits, so the text gives the
  // document's size and line count instead of a longest length.
  if (longest <= 0) {
    return u"This document is too long for Velto: it has %1 characters on %2 lines, and with %3 "
           "it passes the limit of %4 characters. "_s.arg(
               locale.toString(qlonglong(documentLength)),
               locale.toString(qlonglong(blocks_.size())), what,
               locale.toString(qlonglong(limit))) +
           todo;
  }
  return u"This document is too long for Velto: it has %1 characters, and the longest that fits "
         "is %2 (the limit of %3 less %4). "_s.arg(locale.toString(qlonglong(documentLength)),
                                                   locale.toString(qlonglong(longest)),
                                                   locale.toString(qlonglong(limit)), what) +
         todo;
}

std::optional<ResponseAssembler::Step> ResponseAssembler::finish(
    const std::optional<Error>& error) {
  // Only a BackendAPIError is checked for the two known refusals; any other error falls through to
  // its own description.
  if (const BackendAPIError* refusal = error ? error->as<BackendAPIError>() : nullptr) {
    // The client checks the context's length before anything else: over the limit, that is
    // what it refused.
    if (refusal->kind == BackendAPIError::Kind::invalidRequest &&
        sentContextLength_ > BackendAPIClient::kMaxContextLength) {
      return Step{
          .kind = Step::Kind::failed, .text = tooLongText(), .refusal = Refusal::documentTooLong};
    }
    // A rate limit becomes the usage-limit refusal, with kUsageLimitReached as its text.
    if (refusal->kind == BackendAPIError::Kind::rateLimitExceeded) {
      return Step{
          .kind = Step::Kind::failed, .text = kUsageLimitReached, .refusal = Refusal::usageLimit};
    }
  }
  if (error) return Step{.kind = Step::Kind::failed, .text = error->description()};
  // A response that never finished would leave the window thinking with no way out.
  if (!done_) return Step{.kind = Step::Kind::failed, .text = kNoResponse};
  // No error and the stream reached its end: there is no final step to report.
  return std::nullopt;
}

}  // namespace velto
