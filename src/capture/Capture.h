#pragma once

#include <QStringView>
#include <optional>

#include "core/AttributedText.h"
#include "platform/FocusProbe.h"

namespace velto {

// What a capture read of the focused field: its text with formatting, the caret and the selection.
struct Capture {
  std::optional<AttributedText> text;
  std::optional<qsizetype> caretOffset;  // UTF-16 units in front of the caret
  std::optional<TextRange> selection;    // the field's selection, when it had one
  // The field's copy offered formatting (RTF or HTML) that could not be read, or HTML holding
  // what a write-back cannot give back (a table, a quote, an image): the text is its plain
  // text, or lacks that, and a write-back replaces it.
  bool formattingNotRead = false;
  // Putting the caret or the selection back failed: the field's may not be where the user left it.
  bool caretNotPutBack = false;
  // Velto's marker may be in the field: a paste of it that no copy showed gone (it may land late,
  // or could not be undone), or one such an earlier capture of the window left, read in the text.
  bool markerMayBeLeft = false;
};

// The caret marker pasted into the field. Two characters: an editor's undo may join a paste of
// one character to the word typed before it (so that one undo would take back both), never a
// longer one.
inline constexpr QStringView kMarker = u"\u25CA\u25CA";

}  // namespace velto
