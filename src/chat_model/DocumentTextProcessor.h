#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <optional>

#include "chat_model/DocumentRange.h"
#include "chat_model/ProposedEdit.h"
#include "chat_model/TextEdit.h"
#include "core/AttributedText.h"

namespace velto {

// The bridge between a document and the backend, which never sees offsets: the document goes out
// as numbered lines, and streamed edits that name a line come back as ranged edits. Stateless.
class DocumentTextProcessor {
 public:
  // One numbered non-empty line of the document.
  struct TextBlock {
    QString id;           // the whole annotation, "<<id:N>>"; streamed edits name it exactly
    DocumentRange range;  // UTF-16 code units, without the line break
    QString text;         // the line without its line break
    bool operator==(const TextBlock&) const = default;
  };

  struct AnnotatedDocument {
    // Every line in order: "<<id:N>> line\n", or "\n" for an empty line.
    QString annotatedText;
    QList<TextBlock> blocks;  // block n at index n - 1
  };

  struct ConvertedEdits {
    QList<TextEdit> edits;  // pending, in the order streamed
    qint64 nextOrderIndex = 0;
  };

  DocumentTextProcessor() = delete;

  // The characters that end a line: LF, VT, FF, CR, NEL, LS and PS.
  static bool isLineBreak(QChar character);

  // The words of a document: the pieces between white space and line breaks that are not empty,
  // so "one\ntwo three" has 3. The banner and the refresh badge both count so.
  static qsizetype wordCount(QStringView text);

  // Every line break ends a line, so CR LF leaves an empty line between its two characters.
  static AnnotatedDocument makeTextBlocks(const AttributedText& document);

  // Text inserted "after" a block goes to the start of the next line (past both characters of a
  // CR LF). Edits that cannot be placed (unknown block, no text, no block for a remove or a
  // replace) are dropped and use no order index; the caller passes the returned index with the
  // next batch.
  static ConvertedEdits convertStreamingEdits(const QList<ProposedEdit>& proposed,
                                              const QList<TextBlock>& blocks,
                                              const AttributedText& document,
                                              qint64 startOrderIndex);

  // "data:image/png;base64,…" of the image file's pixels, re-encoded as PNG whatever its format;
  // nothing when the file cannot be read or decoded. Thread-safe, so a caller on the main thread
  // can hand it to QtConcurrent.
  static std::optional<QString> screenshotDataURL(const QUrl& fileUrl);
};

}  // namespace velto
