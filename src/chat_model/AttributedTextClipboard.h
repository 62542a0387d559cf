#pragma once

#include <optional>

#include "core/AttributedText.h"
#include "core/Color.h"
#include "platform/Clipboard.h"

namespace velto {

// The text in every form another application may prefer (plain text, RTF and HTML), as one
// clipboard item.
QList<ClipboardRepresentation> clipboardItem(const AttributedText& text);

// The same for the changed part of a document (documentChange): a part within one paragraph as
// HTML with no block element, which a browser pastes into the paragraph it is in.
QList<ClipboardRepresentation> partItem(const AttributedText& part);

// What an Apply changes in a document: the characters [from, from + length) of the text before
// become `part`, the text after's characters there with their formatting.
struct DocumentChange {
  qsizetype from = 0;
  qsizetype length = 0;
  AttributedText part;
};

// The part of `before` that `after` changes: what the two texts begin and end with alike is left
// out, on the bounds of characters as an arrow moves over them (an emoji is one), and one
// character beside the change that is not a break is taken in, so that a deletion still pastes
// something and an insertion has something to select. A part within one paragraph carries no
// paragraph attributes of its own: it goes into the paragraph it is pasted in. Nothing where the
// texts are the same or one is empty.
std::optional<DocumentChange> documentChange(const AttributedText& before,
                                             const AttributedText& after);

// Puts the text on the clipboard in every form another application may prefer (plain text, RTF
// and HTML; one item), replacing what was there.
void copyToPasteboard(const AttributedText& text, Clipboard& clipboard);

// A copy of the text with a visible caret mark "|" at the UTF-16 offset, in the colour on a faint
// background of it, with the attributes of the character before it. An offset outside the text
// gives the text unchanged (and a log line).
AttributedText insertCursorMarker(const AttributedText& text, qsizetype offset, const Color& color);

}  // namespace velto
