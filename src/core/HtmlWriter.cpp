#include <QList>
#include <QString>

#include "core/AttributedTextFormats.h"
#include "core/BlockAttributes.h"

namespace velto::formats {
namespace {

using namespace Qt::StringLiterals;

// Writes a text as the HTML a web field holds: each paragraph as the element it was read from
// (attr::block; a <div> where it has none, as a browser's field makes one on Return), list items
// in their lists, and the formatting as plain elements (<a>, <b>, <i>, <u>, <s>) and, for fonts
// and colours, a <span>'s style. Nothing else is styled: a browser pastes a style into the page
// and keeps it there. White space that a browser would collapse is written as it writes its own:
// no-break spaces between and around spaces, a tab in a span that keeps it.
class HtmlWriter {
 public:
  explicit HtmlWriter(const AttributedText& text) : text_(text), plain_(text.text()) {}

  QString writeInline() {
    html_ = u"<meta charset=\"utf-8\">"_s;
    writeInline(0, plain_.size());
    return html_;
  }

  QString write() {
    html_ = u"<meta charset=\"utf-8\">"_s;
    Attributes previous;
    qsizetype start = 0;
    while (true) {
      qsizetype end = start;
      while (end < plain_.size() && !isParagraphBreak(plain_[end]))
        ++end;
      const bool last = end >= plain_.size();
      // A paragraph is what its break says (an edit's text may start it with attributes of
      // its own); the last one, without a break, by its last character.
      Attributes paragraph = previous;
      if (!last) {
        paragraph = text_.attributesAt(end);
      } else if (end > start) {
        paragraph = text_.attributesAt(end - 1);
      }
      writeParagraph(start, end, paragraph);
      if (last) break;
      previous = paragraph;
      start = end +
              (plain_[end] == u'\r' && end + 1 < plain_.size() && plain_[end + 1] == u'\n' ? 2 : 1);
    }
    closeListsTo(0);
    return html_;
  }

 private:
  struct OpenList {
    QString tag;    // ul or ol
    QString style;  // its list-style-type
    bool itemOpen;  // an <li> of it is open
  };
  struct Inline {
    QString open;   // the whole start tag
    QString close;  // the end tag
    bool operator==(const Inline&) const = default;
  };

  static QString escaped(const QString& value) { return value.toHtmlEscaped(); }

  void writeParagraph(qsizetype start, qsizetype end, const Attributes& paragraph) {
    QString element = paragraph.value(attr::block).toString();
    static const QStringList known{u"p"_s,  u"h1"_s, u"h2"_s, u"h3"_s,
                                   u"h4"_s, u"h5"_s, u"h6"_s, u"li"_s};
    if (!known.contains(element)) element = u"div"_s;
    if (element == u"li"_s) {
      openListItem(paragraph);
    } else {
      closeListsTo(0);
      html_ += u'<' + element + blockStyle(paragraph) + u'>';
    }
    writeInline(start, end);
    if (element != u"li"_s) html_ += u"</"_s + element + u'>';
  }

  // The list item's list open at its depth, and the item open in it; it stays open, so that a
  // deeper list goes inside it.
  void openListItem(const Attributes& paragraph) {
    const qsizetype depth = std::max(1, paragraph.value(attr::listDepth).toInt());
    const QString style = paragraph.value(attr::listStyle).toString();
    static const QStringList unordered{u""_s, u"disc"_s, u"circle"_s, u"square"_s};
    const QString tag = unordered.contains(style) ? u"ul"_s : u"ol"_s;
    closeListsTo(depth);
    if (lists_.size() == depth) {
      OpenList& list = lists_.last();
      if (list.itemOpen) html_ += u"</li>"_s;
      list.itemOpen = false;
      if (list.tag != tag || list.style != style) closeListsTo(depth - 1);
    }
    while (lists_.size() < depth) {
      html_ += u'<' + tag + listAttributes(tag, style) + u'>';
      lists_.append({tag, style, false});
    }
    html_ += u"<li"_s + blockStyle(paragraph) + u'>';
    lists_.last().itemOpen = true;
  }

  void closeListsTo(qsizetype depth) {
    while (lists_.size() > depth) {
      const OpenList list = lists_.takeLast();
      if (list.itemOpen) html_ += u"</li>"_s;
      html_ += u"</"_s + list.tag + u'>';
    }
  }

  // A list's type where it is not its kind's default (a browser gives a nested list its own
  // bullets).
  static QString listAttributes(const QString& tag, const QString& style) {
    if (tag == u"ul"_s) {
      return style == u"circle"_s || style == u"square"_s
                 ? u" style=\"list-style-type: "_s + style + u";\""_s
                 : QString();
    }
    static const QMap<QString, QString> types{{u"lower-alpha"_s, u"a"_s},
                                              {u"upper-alpha"_s, u"A"_s},
                                              {u"lower-roman"_s, u"i"_s},
                                              {u"upper-roman"_s, u"I"_s}};
    const QString type = types.value(style);
    return type.isEmpty() ? QString() : u" type=\""_s + type + u'"';
  }

  static QString blockStyle(const Attributes& paragraph) {
    QString style;
    switch (Alignment(paragraph.value(attr::alignment).toInt())) {
      case Alignment::left:
        style += u"text-align: left;"_s;
        break;
      case Alignment::center:
        style += u"text-align: center;"_s;
        break;
      case Alignment::right:
        style += u"text-align: right;"_s;
        break;
      case Alignment::justified:
        style += u"text-align: justify;"_s;
        break;
      case Alignment::natural:
        break;
    }
    if (paragraph.contains(attr::lineSpacing)) {
      style += u" line-height: %1pt;"_s.arg(paragraph.value(attr::lineSpacing).toDouble());
    }
    return style.isEmpty() ? QString() : u" style=\""_s + style.trimmed() + u'"';
  }

  // The elements a run's formatting is written with, outermost first.
  static QList<Inline> inlineElements(const Attributes& attributes) {
    QList<Inline> elements;
    if (attributes.contains(attr::link)) {
      elements.append(
          {u"<a href=\""_s + escaped(attributes.value(attr::link).toString()) + u"\">"_s,
           u"</a>"_s});
    }
    QString style;
    if (attributes.contains(attr::fontFamily)) {
      QString family = attributes.value(attr::fontFamily).toString();
      family.remove(u'\'');
      style += u"font-family: '"_s + family + u"'; "_s;
    }
    if (attributes.contains(attr::fontSize)) {
      style += u"font-size: %1pt; "_s.arg(attributes.value(attr::fontSize).toDouble());
    }
    if (auto color =
            colorFor(attributes.value(attr::foreground), ColorUse::exchange, Appearance::light)) {
      style += u"color: "_s + color->name(QColor::HexRgb) + u"; "_s;
    }
    if (auto color =
            colorFor(attributes.value(attr::background), ColorUse::exchange, Appearance::light)) {
      style += u"background-color: "_s + color->name(QColor::HexRgb) + u"; "_s;
    }
    if (!style.isEmpty()) {
      elements.append({u"<span style=\""_s + escaped(style.trimmed()) + u"\">"_s, u"</span>"_s});
    }
    if (attributes.value(attr::bold).toBool()) elements.append({u"<b>"_s, u"</b>"_s});
    if (attributes.value(attr::italic).toBool()) elements.append({u"<i>"_s, u"</i>"_s});
    if (attributes.value(attr::underline).toInt() != int(LineStyle::none)) {
      elements.append({u"<u>"_s, u"</u>"_s});
    }
    if (attributes.value(attr::strikethrough).toInt() != int(LineStyle::none)) {
      elements.append({u"<s>"_s, u"</s>"_s});
    }
    return elements;
  }

  // The paragraph's characters [start, end) with their formatting. An element stays open over
  // the runs that keep it (bold over an italic word is one <b>), as the field had it.
  void writeInline(qsizetype start, qsizetype end) {
    QList<Inline> open;
    bool lineStart = true;
    bool afterSpace = false;  // the character before was a space written as a space
    qsizetype at = start;
    for (const AttributedText::Run& run : text_.runs()) {
      const qsizetype runEnd = run.start + run.length;
      if (runEnd <= at) continue;
      if (run.start >= end) break;
      const QList<Inline> wanted = inlineElements(run.attributes);
      // Closes from the innermost element that is no longer wanted, then opens the rest.
      qsizetype keep = 0;
      while (keep < open.size() && wanted.contains(open[keep]))
        ++keep;
      while (open.size() > keep)
        html_ += open.takeLast().close;
      for (const Inline& element : wanted) {
        if (open.contains(element)) continue;
        html_ += element.open;
        open.append(element);
      }
      const qsizetype pieceEnd = std::min(end, runEnd);
      for (; at < pieceEnd; ++at) {
        const QChar c = plain_[at];
        const bool lineEnd = at + 1 >= end || plain_[at + 1] == QChar::LineSeparator;
        if (c == u' ') {
          const bool collapsed = lineStart || afterSpace || lineEnd;
          html_ += collapsed ? u"&nbsp;"_s : u" "_s;
          afterSpace = !collapsed;
          lineStart = false;
          continue;
        }
        afterSpace = false;
        lineStart = false;
        if (c == QChar::LineSeparator) {
          html_ += u"<br>"_s;
          lineStart = true;
        } else if (c == u'\t') {
          html_ += u"<span style=\"white-space: pre;\">\t</span>"_s;
        } else if (c == QChar::Nbsp) {
          html_ += u"&nbsp;"_s;
        } else if (c == u'<') {
          html_ += u"&lt;"_s;
        } else if (c == u'>') {
          html_ += u"&gt;"_s;
        } else if (c == u'&') {
          html_ += u"&amp;"_s;
        } else {
          html_ += c;
        }
      }
    }
    while (!open.isEmpty())
      html_ += open.takeLast().close;
    // An empty paragraph, and a line break that ends one, show only with a <br> after them.
    if (end == start || plain_[end - 1] == QChar::LineSeparator) html_ += u"<br>"_s;
  }

  const AttributedText& text_;
  const QString& plain_;
  QString html_;
  QList<OpenList> lists_;
};

}  // namespace

QString toHtml(const AttributedText& text) {
  return HtmlWriter(text).write();
}

QString toInlineHtml(const AttributedText& text) {
  return HtmlWriter(text).writeInline();
}

}  // namespace velto::formats
