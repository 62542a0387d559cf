#pragma once

#include <QString>

// Attribute keys of a paragraph's HTML element or word processor style, beside those of
// AttributedText.h: a text read from a web field keeps its paragraphs' elements on every character
// of the paragraph (its break included), so that the field gets its own elements back.
namespace velto::attr {

// "p", "h1" to "h6" or "li"; a <div>, or any other block, has none.
inline const QString block = QStringLiteral("block");  // QString
// A list item's list: its CSS list-style-type ("disc", "decimal", ...) and how deep it is nested
// (1 for a list in no other).
inline const QString listStyle = QStringLiteral("listStyle");  // QString
inline const QString listDepth = QStringLiteral("listDepth");  // int

// A word processor's paragraph style, by the name its copy gives it ("heading 1", "Normal"), on
// every character of the paragraph (its break included), so that each paragraph goes back with
// the style it had and never takes another's.
inline const QString paragraphStyle = QStringLiteral("paragraphStyle");  // QString

}  // namespace velto::attr
