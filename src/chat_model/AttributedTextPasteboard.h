#pragma once

#include "core/AttributedText.h"
#include "core/Color.h"
#include "platform/Clipboard.h"

namespace velto {

// The text in every form another application may prefer (plain text, RTF and HTML), as one
// clipboard item.
QList<ClipboardRepresentation> pasteboardItem(const AttributedText& text);

// Puts the text on the clipboard in every form another application may prefer (plain text, RTF
// and HTML; one item), replacing what was there.
void copyToPasteboard(const AttributedText& text, Clipboard& clipboard);

// A copy of the text with a visible caret mark "|" at the UTF-16 offset, in the colour on a faint
// background of it, with the attributes of the character before it. An offset outside the text
// gives the text unchanged (and a log line).
AttributedText insertCursorMarker(const AttributedText& text, qsizetype offset, const Color& color);

}  // namespace velto
