/*
 * Parses TipTap-style JSON into TipTapNode trees, with nesting cut off at kMaxDepth. From these
 * trees it derives a heading outline, the top-level nodes of one heading's section, and a Markdown
 * rendering. Type and text matches compare strings exactly or after NFC normalization. Tree walks
 * use explicit stacks, pushed in reverse so that nodes come off in document order.
 */
#include "pickers/HeadingExtractor.h"

#include <unicode/ustring.h>

#include <QJsonArray>
#include <QRegularExpression>
#include <vector>

namespace velto {

using namespace Qt::StringLiterals;

namespace {

bool isType(const TipTapNode& node, const char16_t* type) {
  return HeadingExtractor::sameText(node.type, QString::fromUtf16(type));
}

std::optional<qint64> integerLevel(const TipTapNode& node) {
  if (!node.attrs) return std::nullopt;
  const QJsonValue level = node.attrs->value(u"level"_s);
  // Only a whole number counts: 2.5, "2" or true do not.
  if (!level.isDouble() || level.toVariant().typeId() != QMetaType::LongLong) return std::nullopt;
  return level.toInteger();
}

bool isLevelHeading(const TipTapNode& node) {
  return isType(node, u"heading") && integerLevel(node);
}

std::optional<TipTapNode> parseBounded(const QJsonObject& map, int depth) {
  const QJsonValue type = map.value(u"type"_s);
  // A map without a string type is dropped; in a parent's content array, the unparsable sibling
  // simply disappears.
  if (!type.isString()) return std::nullopt;
  TipTapNode node{.type = type.toString()};
  if (const QJsonValue text = map.value(u"text"_s); text.isString()) node.text = text.toString();
  if (const QJsonValue attrs = map.value(u"attrs"_s); attrs.isObject())
    node.attrs = attrs.toObject();
  if (const QJsonValue marks = map.value(u"marks"_s); marks.isArray()) {
    QList<QJsonObject> list;
    bool allMaps = true;
    for (const QJsonValue& mark : marks.toArray()) {
      if (!mark.isObject()) {
        allMaps = false;
        break;
      }
      list.append(mark.toObject());
    }
    // Marks are kept only when every entry is an object; a single non-object discards the whole
    // list and leaves marks unset.
    if (allMaps) node.marks = list;
  }
  if (const QJsonValue content = map.value(u"content"_s); content.isArray()) {
    const QJsonArray array = content.toArray();
    const bool allMaps =
        std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isObject(); });
    if (allMaps) {
      QList<TipTapNode> children;
      // At kMaxDepth the children are cut, but content becomes an empty list rather than staying
      // unset, so the node still counts as having content.
      if (depth < HeadingExtractor::kMaxDepth) {
        for (const QJsonValue& child : array) {
          if (auto parsed = parseBounded(child.toObject(), depth + 1)) children.append(*parsed);
        }
      }
      node.content = children;
    }
  }
  return node;
}

QString trimmed(const QString& text) {
  return text.trimmed();
}

QString markdownOf(const QList<TipTapNode>& nodes);

QString inner(const TipTapNode& node) {
  return node.content ? markdownOf(*node.content) : QString();
}

QString listMarkdown(const TipTapNode& list, bool ordered) {
  if (!list.content || list.content->isEmpty()) return u"\n"_s;
  QString out;
  qsizetype position = 0;
  for (const TipTapNode& child : *list.content) {
    // The position advances for every child, skipped ones included, so a non-item between items
    // leaves a gap: items at positions 1 and 3 are numbered "1." and "3.".
    ++position;
    if (!isType(child, u"listItem") || !child.content) continue;
    out +=
        (ordered ? QString::number(position) + u". "_s : u"• "_s) + trimmed(inner(child)) + u'\n';
  }
  return out + u'\n';
}

QString nodeMarkdown(const TipTapNode& node) {
  if (isType(node, u"text")) return node.text.value_or(QString());
  if (isType(node, u"paragraph")) return node.content ? inner(node) + u'\n' : u"\n"_s;
  if (isType(node, u"heading")) {
    if (!node.content) return {};
    // Anything beyond the six levels of Markdown, or below none, is clamped.
    const qint64 level = std::clamp<qint64>(integerLevel(node).value_or(1), 0, 6);
    return QString(level, u'#') + u' ' + trimmed(inner(node)) + u'\n';
  }
  if (isType(node, u"bulletList")) return listMarkdown(node, false);
  if (isType(node, u"orderedList")) return listMarkdown(node, true);
  if (isType(node, u"listItem")) return inner(node);
  if (isType(node, u"codeBlock")) return u"```\n"_s + inner(node) + u"```"_s;
  if (isType(node, u"blockquote")) {
    if (!node.content) return u"\n"_s;
    QString out;
    // Only a lone line feed splits; a CR LF pair is one character of its line.
    const QString quoted = trimmed(inner(node));
    qsizetype start = 0;
    // Runs one past the end so the last line is emitted: "a\nb" gives "> a", "> b" and a closing
    // blank line.
    for (qsizetype i = 0; i <= quoted.size(); ++i) {
      const bool end = i == quoted.size();
      if (end || (quoted[i] == u'\n' && (i == 0 || quoted[i - 1] != u'\r'))) {
        out += u"> "_s + quoted.sliced(start, i - start) + u'\n';
        start = i + 1;
      }
    }
    return out + u'\n';
  }
  return inner(node);
}

QString markdownOf(const QList<TipTapNode>& nodes) {
  QString out;
  for (const TipTapNode& node : nodes)
    out += nodeMarkdown(node);
  // A single replace pass: three line feeds become two, but four come out as three.
  out.replace(u"\n\n\n"_s, u"\n\n"_s);
  return out.trimmed();
}

}  // namespace

bool HeadingExtractor::sameText(const QString& a, const QString& b) {
  // Plain equality is tried first and normalization only on a mismatch, so a precomposed é equals
  // e followed by a combining accent.
  return a == b ||
         a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

std::optional<TipTapNode> HeadingExtractor::parseNode(const QJsonObject& map) {
  return parseBounded(map, 0);
}

QString HeadingExtractor::extractText(const TipTapNode& root) {
  if (root.text) return *root.text;
  QString out;
  // Iterative, in document order: the node's own text or its children's.
  std::vector<const TipTapNode*> pending{&root};
  while (!pending.empty()) {
    const TipTapNode* node = pending.back();
    pending.pop_back();
    if (node != &root && node->text) {
      out += *node->text;
    } else if (node->content) {
      for (auto child = node->content->crbegin(); child != node->content->crend(); ++child) {
        pending.push_back(&*child);
      }
    }
  }
  return out;
}

QString HeadingExtractor::headingId(const QString& text, qint64 counter) {
  // The full Unicode lower-case mapping ("İ" becomes two characters), as ICU gives it.
  QString lower(text.size() * 3, Qt::Uninitialized);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strToLower(
      reinterpret_cast<UChar*>(lower.data()), static_cast<int32_t>(lower.size()),
      reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()), "", &status);
  lower = U_SUCCESS(status) ? lower.left(length) : text.toLower();
  static const QRegularExpression others(u"[^a-z0-9]+"_s);
  // Every run of characters outside a-z and 0-9, non-ASCII letters included, becomes one hyphen:
  // "Über uns!" becomes "-ber-uns-" before the trimming below.
  lower.replace(others, u"-"_s);
  qsizetype begin = 0;
  qsizetype end = lower.size();
  while (begin < end && lower[begin] == u'-')
    ++begin;
  while (end > begin && lower[end - 1] == u'-')
    --end;
  // The counter is the heading's zero-based position in document order, so headings with identical
  // text still get distinct ids; a text with no ASCII letters or digits gives, say, "heading-3-".
  return u"heading-%1-"_s.arg(counter) + lower.sliced(begin, end - begin);
}

QList<HeadingNode> HeadingExtractor::extractHeadings(const QJsonObject& content) {
  QList<HeadingNode> result;
  const auto root = parseNode(content);
  if (!root || !root->content) return result;

  std::vector<HeadingNode*> open;  // the chain of headings a deeper one may hang under
  qint64 counter = 0;
  // Depth-first in document order, without recursion.
  std::vector<const TipTapNode*> pending;
  for (auto node = root->content->crbegin(); node != root->content->crend(); ++node) {
    pending.push_back(&*node);
  }
  while (!pending.empty()) {
    const TipTapNode* node = pending.back();
    pending.pop_back();
    // Only heading nodes with an integer level enter the outline, but the walk descends into every
    // node, so a heading nested inside a blockquote is found too.
    if (const auto level = isType(*node, u"heading") ? integerLevel(*node) : std::nullopt) {
      const QString text = extractText(*node);
      HeadingNode heading{.id = headingId(text, counter++),
                          .level = *level,
                          .text = text,
                          .richContent = node->content.value_or(QList<TipTapNode>())};
      // A heading closes every open heading of its own level or deeper: levels 1, 2, 2 give one
      // root with two children, while 1, 3, 2 puts both 3 and 2 side by side under 1.
      while (!open.empty() && open.back()->level >= *level)
        open.pop_back();
      // Appending never moves an open heading: those of this level or deeper were closed above.
      QList<HeadingNode>& siblings = open.empty() ? result : open.back()->children;
      siblings.append(std::move(heading));
      // Once kMaxOutlineDepth headings are open, deeper headings are appended as siblings under
      // the deepest open one and do not open a new level.
      if (open.size() < kMaxOutlineDepth) open.push_back(&siblings.last());
    }
    if (node->content) {
      for (auto child = node->content->crbegin(); child != node->content->crend(); ++child) {
        pending.push_back(&*child);
      }
    }
  }
  return result;
}

void HeadingExtractor::flattenHeadings(const QList<HeadingNode>& headings,
                                       QList<HeadingNode>& into) {
  std::vector<const HeadingNode*> pending;
  for (auto heading = headings.crbegin(); heading != headings.crend(); ++heading) {
    pending.push_back(&*heading);
  }
  while (!pending.empty()) {
    const HeadingNode* heading = pending.back();
    pending.pop_back();
    // Pre-order: each heading is appended before its children, each copy keeps its own children
    // list, and `into` is appended to, never cleared.
    into.append(*heading);
    for (auto child = heading->children.crbegin(); child != heading->children.crend(); ++child) {
      pending.push_back(&*child);
    }
  }
}

std::optional<QList<TipTapNode>> HeadingExtractor::extractContentUnderHeading(
    const QJsonObject& content, const QString& headingText) {
  const auto root = parseNode(content);
  if (!root || !root->content || root->content->isEmpty()) return std::nullopt;
  std::optional<qint64> targetLevel;
  QList<TipTapNode> section;
  for (const TipTapNode& node : *root->content) {
    // Only top-level nodes are searched; everything before the first heading whose text matches is
    // skipped, and that heading's level sets the cut-off.
    if (!targetLevel) {
      if (isLevelHeading(node) && sameText(extractText(node), headingText)) {
        targetLevel = integerLevel(node);
      }
      continue;
    }
    // The section ends at the next heading of the same or a higher rank: under an h2, an h3 is
    // kept, while an h1 or h2 stops it.
    if (isLevelHeading(node) && *integerLevel(node) <= *targetLevel) break;
    section.append(node);
  }
  // No match gives nullopt; a match with nothing after it gives an empty list.
  if (!targetLevel) return std::nullopt;
  return section;
}

QString HeadingExtractor::convertToMarkdown(const QList<TipTapNode>& nodes) {
  return markdownOf(nodes);
}

}  // namespace velto
