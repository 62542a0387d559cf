#include "capture/FieldText.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <utility>

#include "core/BlockAttributes.h"

namespace velto {

bool isBreak(QChar c) {
  return c == u'\n' || c == QChar(0x2028);
}

qsizetype besides(const QString& text, qsizetype at, int direction) {
  if ((direction < 0 && at == 0) || (direction > 0 && at == text.size())) return at;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  graphemes.setPosition(at);
  return direction < 0 ? graphemes.toPreviousBoundary() : graphemes.toNextBoundary();
}

qsizetype charactersBetween(const QString& text, qsizetype from, qsizetype to) {
  const qsizetype start = std::min(from, to);
  const QString part = text.mid(start, std::max(from, to) - start);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, part);
  qsizetype characters = 0;
  while (graphemes.toNextBoundary() > 0)
    ++characters;
  return characters;
}

namespace {

QString comparable(QString text) {
  text.replace(QChar(0x2028), u'\n');
  text.remove(u'\r');
  while (text.endsWith(u'\n'))
    text.chop(1);
  return text;
}

// The line breaks at the end, carriage returns left out.
qsizetype trailingBreaks(const QString& text) {
  qsizetype breaks = 0;
  for (qsizetype i = text.size() - 1; i >= 0 && (isBreak(text[i]) || text[i] == u'\r'); --i) {
    breaks += isBreak(text[i]);
  }
  return breaks;
}

bool inBreakRun(QChar c) {
  return isBreak(c) || c == u'\r';
}

}  // namespace

bool sameCharacters(QString a, QString b) {
  return comparable(std::move(a)) == comparable(std::move(b));
}

void endAsPlainText(AttributedText& text, const QString& plain) {
  qsizetype extra = trailingBreaks(text.text()) - trailingBreaks(plain);
  qsizetype end = text.length();
  while (extra > 0 && end > 0) {
    const QChar c = text.text()[end - 1];
    if (isBreak(c)) --extra;
    --end;
  }
  // A carriage return that went with the last break dropped goes with it.
  while (end > 0 && end < text.length() && text.text()[end - 1] == u'\r')
    --end;
  if (end < text.length()) text.remove(end, text.length() - end);
}

std::optional<AttributedText> asFieldText(AttributedText formatted, const QString& plainCopy) {
  QString plain = plainCopy;
  plain.remove(u'\r');
  plain.replace(QChar(0x2028), u'\n');
  const QString text = formatted.text();
  // The breaks at the end are compared by endAsPlainText.
  qsizetype textEnd = text.size();
  while (textEnd > 0 && inBreakRun(text[textEnd - 1]))
    --textEnd;
  qsizetype plainEnd = plain.size();
  while (plainEnd > 0 && plain[plainEnd - 1] == u'\n')
    --plainEnd;

  // Where in the formatted text, how many, and the character whose attributes they take.
  struct DroppedSpaces {
    qsizetype at;
    qsizetype count;
    qsizetype like;
  };
  QList<DroppedSpaces> droppedSpaces;
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < textEnd || j < plainEnd) {
    const bool textBreaks = i < textEnd && inBreakRun(text[i]);
    const bool plainBreaks = j < plainEnd && plain[j] == u'\n';
    if (!textBreaks && !plainBreaks && i < textEnd && j < plainEnd && text[i] == plain[j]) {
      ++i;
      ++j;
      continue;
    }
    if ((textBreaks || i == textEnd) && j < plainEnd && plain[j] == u' ') {
      // Spaces that end a paragraph in the plain text only.
      qsizetype end = j;
      while (end < plainEnd && plain[end] == u' ')
        ++end;
      if (end < plainEnd && plain[end] != u'\n') return std::nullopt;
      droppedSpaces.append({i, end - j, i - 1});
      j = end;
      continue;
    }
    // The text's first paragraph too: a list the field begins with is indented there as well.
    const bool paragraphStart = i < textEnd && (i == 0 || isBreak(text[i - 1]));
    if (paragraphStart && j < plainEnd && plain[j] == u' ' && (j == 0 || plain[j - 1] == u'\n')) {
      // Spaces that begin a paragraph in the plain text only: Firefox's indent a list item or a
      // quote, four a level; any other number is the field's own, dropped from a form read as a
      // browser shows it (AbiWord's HTML of a paragraph that begins with a space).
      const qsizetype start = j;
      while (j < plainEnd && plain[j] == u' ')
        ++j;
      const bool listItem = formatted.attributesAt(i).value(attr::block).toString() == u"li";
      const bool indent = (j - start) % 4 == 0;
      // Spaces before the text's first character are an indent or no copy of it.
      if (i == 0 && !indent) return std::nullopt;
      if (!listItem && !indent) droppedSpaces.append({i, j - start, i});
      continue;
    }
    if (!textBreaks) return std::nullopt;
    qsizetype lineBreaks = 0;
    qsizetype paragraphBreaks = 0;
    for (; i < textEnd && inBreakRun(text[i]); ++i) {
      if (text[i] == u'\n') {
        ++paragraphBreaks;
      } else if (text[i] != u'\r') {
        ++lineBreaks;
      }
    }
    qsizetype written = 0;
    for (; j < plainEnd && plain[j] == u'\n'; ++j)
      ++written;
    const qsizetype least = lineBreaks + paragraphBreaks;
    if (written < least || written > least + paragraphBreaks) return std::nullopt;
  }
  if (!droppedSpaces.isEmpty()) {
    // Built piece by piece: a long copy may drop a space at the end of every paragraph.
    AttributedText field;
    qsizetype from = 0;
    for (const auto& [at, count, like] : droppedSpaces) {
      field.append(formatted.substring(from, at - from));
      const Attributes attributes = like >= 0 ? formatted.attributesAt(like) : Attributes();
      field.append(AttributedText(QString(count, u' '), attributes));
      from = at;
    }
    field.append(formatted.substring(from, formatted.length() - from));
    formatted = std::move(field);
  }
  endAsPlainText(formatted, plainCopy);
  return formatted;
}

bool copiesAs(const QString& copied, const QString& text) {
  return asFieldText(AttributedText(text), copied).has_value();
}

}  // namespace velto
