#include "core/AttributedTextFormats.h"

// The bounds of HTML from another application: a scan of its tags before Qt parses it.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>
#include <optional>

namespace velto::formats {
namespace {

using namespace Qt::StringLiterals;

bool isAsciiLetter(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Elements that never hold others.
bool isVoidElement(const QString& name) {
  static const QSet<QString> kVoid{u"area"_s,  u"base"_s,   u"basefont"_s, u"br"_s,
                                   u"col"_s,   u"embed"_s,  u"frame"_s,    u"hr"_s,
                                   u"img"_s,   u"input"_s,  u"link"_s,     u"meta"_s,
                                   u"param"_s, u"source"_s, u"track"_s,    u"wbr"_s};
  return kVoid.contains(name);
}

// Whether an element opening ends the open one, as a paragraph, list item or table cell without
// its closing tag ends at the next.
bool endsOpen(const QString& opening, const QString& open) {
  const auto among = [&open](std::initializer_list<QStringView> names) {
    return std::ranges::find(names, QStringView(open)) != names.end();
  };
  if (opening == u"p" || opening == u"li" || opening == u"option") return open == opening;
  if (opening == u"dt" || opening == u"dd") return among({u"dt", u"dd"});
  if (opening == u"td" || opening == u"th") return among({u"td", u"th"});
  if (opening == u"tr") return among({u"tr", u"td", u"th"});
  if (opening == u"thead" || opening == u"tbody" || opening == u"tfoot") {
    return among({u"thead", u"tbody", u"tfoot", u"tr", u"td", u"th"});
  }
  return false;
}

// Which bound of kMaxHtmlDepth and kMaxHtmlImages the HTML exceeds, if any: one pass over its
// tags with a stack of the open elements. Where the HTML is malformed (a comment or a quoted
// value that never ends) the scan reads on as if it had ended, so that it never sees fewer
// elements than Qt's reader (which reads tags inside <script> and <style> as well).
std::optional<HtmlRefusal> exceededBound(QStringView html) {
  QList<QString> open;
  QHash<QString, int> openCount;  // how many of each element the stack holds
  int images = 0;
  bool commentsEnd = true;  // false once no "-->" follows: no later comment ends either
  const qsizetype size = html.size();
  qsizetype at = 0;
  while ((at = html.indexOf(u'<', at)) >= 0) {
    if (html.sliced(at).startsWith(u"<!--")) {
      const qsizetype end = commentsEnd ? html.indexOf(u"-->", at + 4) : -1;
      commentsEnd = end >= 0;
      at = end < 0 ? at + 4 : end + 3;
      continue;
    }
    qsizetype tag = at + 1;
    const bool closing = tag < size && html[tag] == u'/';
    if (closing) ++tag;
    if (tag >= size || !isAsciiLetter(html[tag])) {
      // A declaration or processing instruction (<!DOCTYPE>, <?xml?>) holds nothing; a lone '<'
      // is text. Without a '>' after it no tag ends any more.
      const bool declaration = !closing && tag < size && (html[tag] == u'!' || html[tag] == u'?');
      at = declaration ? html.indexOf(u'>', tag) : tag;
      if (at < 0) break;
      continue;
    }
    qsizetype nameEnd = tag;
    while (nameEnd < size &&
           (html[nameEnd].isLetterOrNumber() || html[nameEnd] == u'-' || html[nameEnd] == u':')) {
      ++nameEnd;
    }
    const QString name = html.sliced(tag, nameEnd - tag).toString().toLower();
    // To the end of the tag; a quoted attribute value may hold '>'.
    qsizetype end = nameEnd;
    while (end < size && html[end] != u'>') {
      if (html[end] != u'=') {
        ++end;
        continue;
      }
      ++end;
      while (end < size && html[end].isSpace())
        ++end;
      if (end < size && (html[end] == u'"' || html[end] == u'\'')) {
        const qsizetype quoteEnd = html.indexOf(html[end], end + 1);
        end = quoteEnd < 0 ? end + 1 : quoteEnd + 1;
      }
    }
    if (end >= size) break;
    at = end + 1;
    if (closing) {
      if (openCount.value(name) == 0) continue;  // closes nothing that is open
      for (bool found = false; !found;) {
        const QString last = open.takeLast();
        --openCount[last];
        found = last == name;
      }
      continue;
    }
    if (name == u"img" && ++images > kMaxHtmlImages) return HtmlRefusal::tooManyImages;
    if (isVoidElement(name) || html[end - 1] == u'/') continue;
    while (!open.isEmpty() && endsOpen(name, open.last())) {
      --openCount[open.takeLast()];
    }
    open.append(name);
    ++openCount[name];
    if (open.size() > kMaxHtmlDepth) return HtmlRefusal::tooDeep;
  }
  return std::nullopt;
}

}  // namespace

std::expected<AttributedText, HtmlRefusal> fromHtmlWithinBounds(const QByteArray& bytes) {
  if (bytes.size() > kMaxHtmlBytes) return std::unexpected(HtmlRefusal::tooLarge);
  const QString html = decodeHtml(bytes);
  if (const auto refusal = exceededBound(html)) return std::unexpected(*refusal);
  return fromHtml(html);
}

}  // namespace velto::formats
