/*
 * Builds what one chat request sends. The library context comes from the selection or the chosen
 * node, the screenshot is encoded on a worker thread, and compose() joins the library text and the
 * annotated document into one context. It then fills the CompletionRequest, counts its lengths and
 * passes on the document's blocks.
 */
#include "chat/RequestComposer.h"

#include <QCoroFuture>
#include <QtConcurrent>

#include "core/Unicode.h"
#include "pickers/LibraryContextExtractor.h"

namespace velto {

using namespace Qt::StringLiterals;

std::optional<QString> RequestComposer::libraryContext(
    const LibrarySelection& selection, const std::optional<LibraryContextNode>& node,
    const QList<Document>& documents) {
  // A non-empty selection wins over the node; with neither, no library context is returned.
  if (!selection.isEmpty()) return LibraryContextExtractor::extractContext(selection, documents);
  if (node) return LibraryContextExtractor::extractNodeContent(*node, documents);
  return std::nullopt;
}

QCoro::Task<std::optional<QString>> RequestComposer::screenshot(QUrl file) {
  // Decoding and encoding a screen's image takes tens of milliseconds.
  const auto encode = [file] { return DocumentTextProcessor::screenshotDataURL(file); };
  // QtConcurrent::run puts the encoding on the global thread pool; the lambda holds its own copy
  // of the file URL while the coroutine is suspended.
  QFuture<std::optional<QString>> encoding = QtConcurrent::run(encode);
  std::optional<QString> url = co_await encoding;
  co_return url;
}

ComposedRequest RequestComposer::compose(const QString& prompt,
                                         const std::optional<QString>& library,
                                         const DocumentTextProcessor::AnnotatedDocument& document,
                                         std::optional<QString> screenshot,
                                         const QStringList& voiceIds,
                                         const std::optional<QString>& chatSessionId) {
  QString context = document.annotatedText;
  const bool withLibrary = library && !library->isEmpty();
  if (withLibrary) {
    // Library first, with a blank line between: library "L" and document "D" give "L\n\nD", and an
    // empty document leaves just "L". An empty library string counts as no library.
    context = context.isEmpty() ? *library : *library + u"\n\n"_s + context;
  }
  ComposedRequest composed;
  composed.withLibrary = withLibrary;
  // An empty voice list is sent as absent, and a session id that fails isStrictUuid is left out
  // rather than sent.
  composed.request = CompletionRequest{
      .userPrompt = prompt,
      .userContext = std::move(context),
      .screenshot = std::move(screenshot),
      .voiceVersionIds = voiceIds.isEmpty() ? std::nullopt : std::optional<QStringList>(voiceIds),
      .chatSessionId =
          chatSessionId && isStrictUuid(*chatSessionId) ? chatSessionId : std::nullopt};
  // Lengths are counted from the finished request, so they include the library block in front of
  // the document.
  composed.lengths = RequestLengths::of(composed.request);
  composed.blocks = document.blocks;
  return composed;
}

}  // namespace velto
