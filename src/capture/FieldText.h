#pragma once

#include <QString>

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

}  // namespace velto
