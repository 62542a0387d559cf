#pragma once

#include <QString>

namespace velto {

// Whether two forms of a field's text hold the same characters: a line break inside a paragraph
// counts as a line feed, and the carriage returns and trailing line feeds that converters and
// editors add or drop are left out.
bool sameCharacters(QString a, QString b);

}  // namespace velto
