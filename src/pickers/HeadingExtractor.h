#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace velto {

// One node of a library document's rich-text tree.
struct TipTapNode {
  QString type;
  std::optional<QList<TipTapNode>> content;
  std::optional<QString> text;
  std::optional<QJsonObject> attrs;
  std::optional<QList<QJsonObject>> marks;
};

// One heading of a document's outline, with its sub-headings.
struct HeadingNode {
  QString id;
  qint64 level = 0;
  QString text;
  QList<TipTapNode> richContent;
  QList<HeadingNode> children;
};

// Reads the rich-text JSON of library documents: the outline of their headings, the nodes under
// one heading, and plain text with Markdown-style marks. Type and text comparisons treat
// canonically equivalent strings as equal.
class HeadingExtractor {
 public:
  // Nodes nested deeper than this are left out, so a hostile document cannot exhaust the stack.
  static constexpr int kMaxDepth = 128;
  // An outline deeper than this hangs its further headings under the deepest open one.
  static constexpr int kMaxOutlineDepth = 64;

  HeadingExtractor() = delete;

  static std::optional<TipTapNode> parseNode(const QJsonObject& map);
  static QString extractText(const TipTapNode& node);
  static QString headingId(const QString& text, qint64 counter);
  static QList<HeadingNode> extractHeadings(const QJsonObject& content);
  static void flattenHeadings(const QList<HeadingNode>& headings, QList<HeadingNode>& into);
  static std::optional<QList<TipTapNode>> extractContentUnderHeading(const QJsonObject& content,
                                                                     const QString& headingText);
  static QString convertToMarkdown(const QList<TipTapNode>& nodes);

  // Unicode-aware equality of texts: canonically equivalent strings are equal.
  static bool sameText(const QString& a, const QString& b);
};

}  // namespace velto
