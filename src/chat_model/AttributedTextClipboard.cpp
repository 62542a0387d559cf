/*
 * Builds clipboard items from attributed text and finds the changed part of a document.
 * documentChange trims the common prefix and suffix of the two texts, moves both cuts onto
 * grapheme bounds, widens the change by one unchanged character, and strips paragraph attributes
 * from a part with no line feed. partItem then swaps in inline HTML for such a part.
 * insertCursorMarker works on a copy and logs instead of failing.
 */
#include "chat_model/AttributedTextClipboard.h"

#include <algorithm>

#include "chat_model/LogLines.h"
#include "core/AttributedTextFormats.h"
#include "core/BlockAttributes.h"
#include "core/Log.h"
#include "core/Rtf.h"
#include "core/Unicode.h"
#include "platform/Clipboard.h"

namespace velto {

using namespace Qt::StringLiterals;

QList<ClipboardRepresentation> clipboardItem(const AttributedText& text) {
  QList<ClipboardRepresentation> item{{u"text/plain"_s, formats::toPlainText(text).toUtf8()},
                                      {u"text/rtf"_s, rtf::write(text)}};
  const QString html = formats::toHtml(text);
  // HTML is offered only when the conversion produced any; plain text and RTF are always there.
  if (!html.isEmpty()) item.append({u"text/html"_s, html.toUtf8()});
  return item;
}

namespace {

bool isBreakAt(const QString& text, qsizetype at) {
  return at >= 0 && at < text.size() && (text[at] == u'\n' || text[at] == QChar(0x2028));
}

bool isBound(const QList<qsizetype>& bounds, qsizetype at) {
  return std::binary_search(bounds.begin(), bounds.end(), at);
}

}  // namespace

std::optional<DocumentChange> documentChange(const AttributedText& before,
                                             const AttributedText& after) {
  const QString& a = before.text();
  const QString& b = after.text();
  if (a.isEmpty() || b.isEmpty() || a == b) return std::nullopt;
  const qsizetype shorter = std::min(a.size(), b.size());
  qsizetype start = 0;
  while (start < shorter && a[start] == b[start])
    ++start;
  qsizetype tail = 0;
  // The suffix may not reach into the prefix: for "aa" and "aaa", start is 2 and tail stays 0.
  while (tail < shorter - start && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;
  // On the bounds of characters in both texts.
  const QList<qsizetype> boundsA = graphemeBoundaries(a);
  const QList<qsizetype> boundsB = graphemeBoundaries(b);
  // A cut must fall on a bound in both texts, so each cut moves outward until it does, which only
  // widens the change.
  while (start > 0 && !(isBound(boundsA, start) && isBound(boundsB, start)))
    --start;
  while (tail > 0 && !(isBound(boundsA, a.size() - tail) && isBound(boundsB, b.size() - tail)))
    --tail;
  // One unchanged character beside it, not a break where the other side has none.
  const bool breakBefore = start == 0 || isBreakAt(a, start - 1);
  const bool breakAfter = tail == 0 || isBreakAt(a, a.size() - tail);
  // The character before is taken unless a break lies just before and none after; for "cat sat"
  // and "cat sits", start 5 becomes 4, giving from 4, length 3, part "sits".
  if (start > 0 && (!breakBefore || breakAfter)) {
    start = *std::prev(std::lower_bound(boundsA.begin(), boundsA.end(), start));
  } else if (tail > 0) {
    // Otherwise the cluster after the change is taken, by moving the suffix cut out to the next
    // bound.
    tail = a.size() - *std::upper_bound(boundsA.begin(), boundsA.end(), a.size() - tail);
  }
  DocumentChange change{start, a.size() - tail - start,
                        after.substring(start, b.size() - tail - start)};
  const QString part = change.part.text();
  // Only a line feed counts here as a paragraph break.
  if (!part.contains(u'\n')) {
    for (const QString& key : {attr::block, attr::listStyle, attr::listDepth, attr::paragraphStyle})
      change.part.removeAttribute(key, 0, change.part.length());
  }
  return change;
}

QList<ClipboardRepresentation> partItem(const AttributedText& part) {
  QList<ClipboardRepresentation> item = clipboardItem(part);
  if (part.text().contains(u'\n')) return item;
  for (auto& [type, bytes] : item) {
    if (type == u"text/html"_s) bytes = formats::toInlineHtml(part).toUtf8();
  }
  return item;
}

void copyToPasteboard(const AttributedText& text, Clipboard& clipboard) {
  clipboard.clear();
  clipboard.write(clipboardItem(text));
}

AttributedText insertCursorMarker(const AttributedText& text, qsizetype offset,
                                  const Color& color) {
  // An offset equal to the length is allowed: the mark then goes after the last character.
  if (offset < 0 || offset > text.length()) {
    Log::write(chat_model_log::invalidCursorPosition(offset, text.length()));
    return text;
  }
  AttributedText marked = text;
  Attributes attributes;
  if (offset > 0) {
    attributes = text.attributesAt(offset - 1);
  } else if (!text.isEmpty()) {
    attributes = text.attributesAt(0);
  }
  attributes.insert(attr::foreground, QVariant::fromValue(color));
  attributes.insert(attr::background, QVariant::fromValue(color.withAlpha(0.2)));
  marked.insert(offset, AttributedText(u"|"_s, attributes));
  return marked;
}

}  // namespace velto
