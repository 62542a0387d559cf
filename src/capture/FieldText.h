#pragma once

#include <QString>
#include <optional>

#include "core/AttributedText.h"

namespace velto {

// Whether two forms of a field's text hold the same characters: a line break inside a paragraph
// counts as a line feed, and the carriage returns and trailing line feeds that converters and
// editors add or drop are left out.
bool sameCharacters(QString a, QString b);

// A formatted form of a copy ends as its plain text does: line breaks at its end that the plain
// text does not have are dropped (AbiWord's RTF closes every document with a paragraph break, an
// empty one included).
void endAsPlainText(AttributedText& text, const QString& plain);

// A copy's formatted form as the field holds its text, where it agrees with the copy's plain
// text as applications write plain text: browsers write a paragraph break as one line feed or as
// two (a blank line after or around a <p> or a heading) and a line break inside a paragraph (a
// <br>) as one, and may indent a list item or a quote by four spaces a level; other spaces that
// begin or end a paragraph, which the formatted form (read as a browser shows it) drops, are the
// field's and are put back; it ends as the plain text does (endAsPlainText).
// Nothing where the characters differ otherwise (a word processor's copy that moves or drops a
// space): then the plain text is the field's.
std::optional<AttributedText> asFieldText(AttributedText formatted, const QString& plain);

// A paragraph break, or a line break inside a paragraph (U+2028), as the capture's texts hold them.
bool isBreak(QChar c);

// The offset one character (a grapheme: an emoji's surrogate pair is one) to the left
// (`direction` < 0) or right of `at`, as an arrow takes the caret; `at` itself at the text's edge.
qsizetype besides(const QString& text, qsizetype at, int direction);

// The number of characters (graphemes) between two offsets of the text: the presses of an arrow
// that go from one to the other.
qsizetype charactersBetween(const QString& text, qsizetype from, qsizetype to);

// Whether a copy's plain text is `text` of the field as applications write it (asFieldText): a
// browser's copy of a selection across a paragraph break has a blank line there.
bool copiesAs(const QString& copied, const QString& text);

}  // namespace velto
