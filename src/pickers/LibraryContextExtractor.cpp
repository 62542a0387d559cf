#include "pickers/LibraryContextExtractor.h"

#include <QByteArrayView>

#include "core/Log.h"
#include "core/Unicode.h"
#include "data/LibraryRecords.h"
#include "pickers/HeadingExtractor.h"
#include "pickers/LogLines.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

const Document* findDocument(const QList<Document>& documents, const QString& id) {
  for (const Document& document : documents) {
    if (document.id == id) return &document;
  }
  return nullptr;
}

template <class Strings>
QString quotedList(const Strings& strings) {
  QStringList quoted;
  for (const QString& text : strings)
    quoted.append(u'"' + text + u'"');
  return u'[' + quoted.join(u", "_s) + u']';
}

std::optional<QString> wholeDocumentText(const Document& document) {
  const auto root = HeadingExtractor::parseNode(document.contentJson);
  if (!root || !root->content) return std::nullopt;
  return HeadingExtractor::convertToMarkdown(*root->content);
}

}  // namespace

QString LibraryContextExtractor::escapeName(QString name) {
  name.replace(u'&', u"&amp;"_s);
  name.replace(u'<', u"&lt;"_s);
  name.replace(u'>', u"&gt;"_s);
  name.replace(u'"', u"&quot;"_s);
  name.replace(u'\'', u"&apos;"_s);
  return name;
}

std::optional<QString> LibraryContextExtractor::headingTextOf(const QString& headingId) {
  const QStringList pieces = headingId.split(u':', Qt::SkipEmptyParts);
  if (pieces.size() <= 3 || pieces[0] != u"library" || pieces[1] != u"heading") {
    return std::nullopt;
  }
  const auto decoded = QByteArray::fromBase64Encoding(
      pieces[3].toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || pieces[3].size() % 4 != 0 || !QByteArrayView(*decoded).isValidUtf8()) {
    return std::nullopt;
  }
  return QString::fromUtf8(*decoded);
}

std::optional<QString> LibraryContextExtractor::extractContext(const LibrarySelection& selection,
                                                               const QList<Document>& documents) {
  Log::write(pickers_log::extractionStarted());
  Log::write(pickers_log::hasSelection(!selection.isEmpty()));
  Log::write(pickers_log::selectedDocumentCount(selection.selections.size()));
  if (selection.isEmpty()) {
    Log::write(pickers_log::noSelection());
    return std::nullopt;
  }
  QStringList parts;
  // The map keeps the document ids in ascending order.
  for (const auto& [documentId, chosen] : selection.selections) {
    Log::write(pickers_log::processingDocument(documentId));
    const bool partial = chosen.kind == LibrarySelection::DocumentSelection::Kind::partial;
    const std::set<QString> headingIds = partial ? chosen.headings : std::set<QString>();
    Log::write(pickers_log::selectedHeadings(partial ? quotedList(headingIds)
                                                     : u"none (the full document)"_s));
    if (auto part = extractDocumentContent(documentId, headingIds, documents)) {
      Log::write(pickers_log::contentExtracted(graphemeCount(*part)));
      parts.append(*part);
    } else {
      Log::write(pickers_log::contentNotExtracted(documentId));
    }
  }
  if (parts.isEmpty()) {
    Log::write(pickers_log::noContentParts());
    return std::nullopt;
  }
  const QString block =
      u"<library_context>\n"_s + parts.join(u"\n\n"_s) + u"\n</library_context>"_s;
  Log::write(pickers_log::finalLength(graphemeCount(block)));
  return block;
}

std::optional<QString> LibraryContextExtractor::extractDocumentContent(
    const QString& documentId, const std::set<QString>& headingIds,
    const QList<Document>& documents) {
  Log::write(pickers_log::lookingForDocument(documentId));
  QStringList available;
  for (const Document& document : documents)
    available.append(document.id);
  Log::write(pickers_log::availableDocuments(quotedList(available)));
  const Document* document = findDocument(documents, documentId);
  if (!document) {
    Log::write(pickers_log::documentNotFound());
    return std::nullopt;
  }
  // Named by its id: the name is the user's writing.
  Log::write(pickers_log::documentFound(document->id));
  const QString open = u"<document name=\""_s + escapeName(document->name) + u"\">\n"_s;
  const QString close = u"\n</document>"_s;
  if (!headingIds.empty()) {
    QStringList headings;
    for (const QString& headingId : headingIds) {
      if (auto heading = extractHeadingContent(headingId, *document)) headings.append(*heading);
    }
    if (headings.isEmpty()) return std::nullopt;
    return open + headings.join(u"\n\n"_s) + close;
  }
  Log::write(pickers_log::extractingWholeDocument());
  const auto text = wholeDocumentText(*document);
  if (!text) {
    Log::write(pickers_log::documentNotParsed());
    return std::nullopt;
  }
  return open + *text + close;
}

std::optional<QString> LibraryContextExtractor::extractHeadingContent(const QString& headingId,
                                                                      const Document& document) {
  const auto text = headingTextOf(headingId);
  if (!text) return std::nullopt;
  const auto section = HeadingExtractor::extractContentUnderHeading(document.contentJson, *text);
  if (!section) return std::nullopt;
  return u"<heading name=\""_s + escapeName(*text) + u"\">\n"_s +
         HeadingExtractor::convertToMarkdown(*section) + u"\n</heading>"_s;
}

std::optional<QString> LibraryContextExtractor::extractNodeContent(
    const LibraryContextNode& node, const QList<Document>& documents) {
  if (!node.documentId) return std::nullopt;
  const Document* document = findDocument(documents, *node.documentId);
  if (!document) return std::nullopt;
  if (node.headingText) {
    const auto section =
        HeadingExtractor::extractContentUnderHeading(document->contentJson, *node.headingText);
    if (!section) return std::nullopt;
    return HeadingExtractor::convertToMarkdown(*section);
  }
  if (node.type.kind == LibraryContextNodeType::Kind::document) {
    return wholeDocumentText(*document);
  }
  return std::nullopt;
}

std::optional<LibraryContextNode> LibraryContextExtractor::primaryNode(
    const LibrarySelection& selection, const QList<Document>& documents) {
  if (selection.isEmpty()) return std::nullopt;
  const auto& [documentId, chosen] = *selection.selections.begin();
  const Document* document = findDocument(documents, documentId);
  if (!document) return std::nullopt;
  const LibraryContextNode documentNode = LibraryContextNode::documentNode(*document);
  if (chosen.kind == LibrarySelection::DocumentSelection::Kind::full) return documentNode;
  if (chosen.headings.empty()) return std::nullopt;
  const auto text = headingTextOf(*chosen.headings.begin());
  if (!text) return documentNode;
  return documentNode.findHeadingNode(*text).value_or(documentNode);
}

}  // namespace velto
