#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "chat_model/DocumentTextProcessor.h"
#include "chat_model/LibrarySelection.h"
#include "core/AttributedText.h"
#include "pickers/LibraryContextNode.h"
#include "service/CompletionRequest.h"

namespace velto {

struct Document;

// What one request of the chat session sends, and the numbered lines its edits will name.
struct ComposedRequest {
  CompletionRequest request;
  RequestLengths lengths;    // counted once, for the log and the request's limits
  bool withLibrary = false;  // the library's block goes in front of the document
  QList<DocumentTextProcessor::TextBlock> blocks;
};

// Makes the request of a prompt: the library's context block in front of the numbered
// document, the voices, the screenshot as a data URL and the chat session id (sent only when it
// is a well-formed UUID). Pure, but for the screenshot, which is read and encoded off the GUI
// thread.
class RequestComposer {
 public:
  RequestComposer() = delete;

  // The selection's context block when anything is selected, else the chosen node's text.
  static std::optional<QString> libraryContext(const LibrarySelection& selection,
                                               const std::optional<LibraryContextNode>& node,
                                               const QList<Document>& documents);
  // The screenshot file as "data:image/png;base64,…"; nothing when it cannot be read.
  static QCoro::Task<std::optional<QString>> screenshot(QUrl file);

  static ComposedRequest compose(const QString& prompt, const std::optional<QString>& library,
                                 const DocumentTextProcessor::AnnotatedDocument& document,
                                 std::optional<QString> screenshot, const QStringList& voiceIds,
                                 const std::optional<QString>& chatSessionId);
};

}  // namespace velto
