#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/AttributedText.h"
#include "platform/Clipboard.h"

namespace velto {

// The text forms of a copy, their bytes taken off the clipboard as the copy comes (from(), on the
// GUI thread); what they say is read after the clipboard is put back, off the GUI thread (the
// plain text too). Everything here but from() is pure: no desktop, no event loop, safe on a
// worker thread.
struct CopiedForms {
  std::optional<QByteArray> plain;  // UTF-8
  std::optional<QByteArray> rtf;
  std::optional<QByteArray> html;

  // The forms on offer on the clipboard now.
  static CopiedForms from(const Clipboard& clipboard);
};

// The first rich form on offer that agrees with the plain text on offer decides (asFieldText: as
// the application writes its plain text, a browser a blank line between paragraphs), counted in
// the field's own text; where none does (a word processor that writes its own RTF wrongly), the
// plain text's characters are trusted. RTF that cannot be read, and HTML past the bounds of
// formats::fromHtmlWithinBounds, are passed over. `formattingNotRead`, when given, tells whether
// a rich form was on offer and the plain text was read instead.
std::optional<AttributedText> readCopiedText(const CopiedForms& forms,
                                             bool* formattingNotRead = nullptr);

// A copy of the whole field as read around the marker.
struct MarkedReading {
  std::optional<AttributedText> text;
  bool formattingNotRead = false;
  std::optional<qsizetype> markerAt;  // where the text holds the marker first
  bool showsMarker = false;           // some form of the copy shows the marker
};

// Whether the plain text's bytes hold the marker: searched without decoding, on the GUI thread.
bool plainShowsMarker(const CopiedForms& forms);

// Reads the copy and finds the marker in it. `everyForm` (every form the clipboard offered) is
// looked at for the marker when neither the plain text's bytes (`plainShows`) nor the text read
// shows it.
MarkedReading readMarkedCopy(const CopiedForms& forms, const ClipboardContents& everyForm,
                             bool plainShows);

// Whether any text form on offer shows the marker: evidence that its paste landed.
bool offersMarker(const ClipboardContents& offered);

// The marked copy without its one marker at `at`; nothing where there is no marker, or more than
// one.
std::optional<AttributedText> withoutMarker(const std::optional<AttributedText>& text,
                                            std::optional<qsizetype> at);

// Whether the field's copy `copied` may have been the line of the caret at `at` in `text` (the
// field's text without the marker), as an editor copies it when nothing is selected.
bool mayBeCaretLine(const QString& text, qsizetype at, const QString& copied);

}  // namespace velto
