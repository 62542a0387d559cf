/*
 * Numbers a document's non-empty lines for the backend and places the edits it streams back.
 * makeTextBlocks produces the annotated text and the TextBlock list; convertStreamingEdits later
 * resolves each edit's "<<id:N>>" against that list and the same document, so both calls must see
 * one text. screenshotDataURL stands apart, reading an image file into a PNG data URL.
 */
#include "chat_model/DocumentTextProcessor.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>

namespace velto {

using namespace Qt::StringLiterals;

namespace {

QString blockId(qsizetype number) {
  return u"<<id:"_s + QString::number(number) + u">>"_s;
}

// Block n sits at index n - 1 of a list that makeTextBlocks made, so a well-formed annotation is
// found at once; anything else is searched for.
const DocumentTextProcessor::TextBlock* findBlock(
    const QList<DocumentTextProcessor::TextBlock>& blocks, const QString& id) {
  if (id.startsWith(u"<<id:"_s) && id.endsWith(u">>"_s)) {
    bool ok = false;
    // Strips the five characters of "<<id:" and the two of ">>"; the id comparison rejects forms
    // such as "<<id:007>>", which then fall to the search and find nothing.
    const qsizetype number = QStringView(id).sliced(5, id.size() - 7).toLongLong(&ok);
    if (ok && number >= 1 && number <= blocks.size() && blocks[number - 1].id == id) {
      return &blocks[number - 1];
    }
  }
  for (const auto& block : blocks) {
    if (block.id == id) return &block;
  }
  return nullptr;
}

// Where text that goes after a block starts: past the line break that ends the block (both
// characters of a CR LF), or the block's end when it ends the document.
qsizetype offsetAfter(const DocumentTextProcessor::TextBlock& block, const QString& text) {
  const qsizetype end = block.range.end();
  if (end >= text.size()) return end;
  // In "Hi" CR LF "Yo", block 1 ends at 2, and text after it goes in at 4, the start of "Yo".
  if (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') return end + 2;
  return end + 1;
}

}  // namespace

bool DocumentTextProcessor::isLineBreak(QChar character) {
  switch (character.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

qsizetype DocumentTextProcessor::wordCount(QStringView text) {
  qsizetype words = 0;
  bool inWord = false;
  for (const QChar c : text) {
    const bool blank = c.isSpace() || isLineBreak(c);
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

DocumentTextProcessor::AnnotatedDocument DocumentTextProcessor::makeTextBlocks(
    const AttributedText& document) {
  const QString& text = document.text();
  AnnotatedDocument result;
  // Room for the annotations, guessed at about an eighth of the text plus a little.
  result.annotatedText.reserve(text.size() + text.size() / 8 + 16);
  qsizetype number = 1;
  qsizetype lineStart = 0;
  // Running to i == size closes a last line that has no break after it.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !isLineBreak(text[i])) continue;
    const qsizetype length = i - lineStart;
    // An empty line, including the gap between CR and LF, gets no id but still its own line feed:
    // "Hi" CR LF "Yo" gives "<<id:1>> Hi", an empty line, then "<<id:2>> Yo".
    if (length > 0) {
      const QString id = blockId(number++);
      const QString line = text.sliced(lineStart, length);
      result.annotatedText += id;
      result.annotatedText += u' ';
      result.annotatedText += line;
      result.blocks.append({id, {lineStart, length}, line});
    }
    result.annotatedText += u'\n';
    lineStart = i + 1;
  }
  return result;
}

DocumentTextProcessor::ConvertedEdits DocumentTextProcessor::convertStreamingEdits(
    const QList<ProposedEdit>& proposed, const QList<TextBlock>& blocks,
    const AttributedText& document, qint64 startOrderIndex) {
  ConvertedEdits result;
  result.nextOrderIndex = startOrderIndex;
  const qsizetype documentLength = document.length();
  for (const ProposedEdit& edit : proposed) {
    TextEdit converted{.type = edit.type,
                       .reasoning = edit.reason,
                       .dbId = edit.dbId,
                       .orderIndex = result.nextOrderIndex};
    // Inserts and replaces without text are dropped before any block lookup.
    if (edit.type != EditType::remove) {
      if (!edit.text) continue;
      converted.replacementText = edit.text;
      converted.formatSameAs = edit.formatSameAs;
    }
    if (edit.blockId) {
      const TextBlock* block = findBlock(blocks, *edit.blockId);
      // An unknown block drops the edit without using an order index.
      if (!block) continue;
      if (edit.type == EditType::insert) {
        const qsizetype offset = edit.position == InsertPosition::before
                                     ? block->range.location
                                     : offsetAfter(*block, document.text());
        converted.range = {offset, 0};
      } else {
        // A remove or replace covers the whole line and keeps its text as it was when the blocks
        // were made.
        converted.range = block->range;
        converted.originalText = block->text;
      }
    } else if (edit.type == EditType::insert) {
      // An insert that names no block goes at the document's end.
      converted.range = {documentLength, 0};
    } else {
      continue;
    }
    result.edits.append(std::move(converted));
    ++result.nextOrderIndex;
  }
  return result;
}

std::optional<QString> DocumentTextProcessor::screenshotDataURL(const QUrl& fileUrl) {
  if (!fileUrl.isLocalFile()) return std::nullopt;
  QFile file(fileUrl.toLocalFile());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QImage decoded = QImage::fromData(file.readAll());
  if (decoded.isNull()) return std::nullopt;
  // The pixels alone: text chunks (comments, EXIF descriptions) stay behind.
  QImage pixels(decoded.constBits(), decoded.width(), decoded.height(), decoded.bytesPerLine(),
                decoded.format());
  // An indexed image needs its palette, and the colour space keeps colours as decoded.
  pixels.setColorTable(decoded.colorTable());
  pixels.setColorSpace(decoded.colorSpace());
  QByteArray png;
  QBuffer buffer(&png);
  // A buffer that will not open, a failed encode or an empty result gives nothing.
  if (!buffer.open(QIODevice::WriteOnly) || !pixels.save(&buffer, "PNG") || png.isEmpty()) {
    return std::nullopt;
  }
  return u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64());
}

}  // namespace velto
