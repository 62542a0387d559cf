/*
 * Puts attributed text on the clipboard as plain text, RTF and, when non-empty, HTML, and marks a
 * caret position in a copy of a text for display.
 */
#include "chat_model/AttributedTextPasteboard.h"

#include "core/AttributedTextFormats.h"
#include "core/Log.h"
#include "core/Rtf.h"
#include "platform/Clipboard.h"

namespace velto {

using namespace Qt::StringLiterals;

QList<ClipboardRepresentation> pasteboardItem(const AttributedText& text) {
  QList<ClipboardRepresentation> item{{u"text/plain"_s, formats::toPlainText(text).toUtf8()},
                                      {u"text/rtf"_s, rtf::write(text)}};
  const QString html = formats::toHtml(text);
  if (!html.isEmpty()) item.append({u"text/html"_s, html.toUtf8()});
  return item;
}

void copyToPasteboard(const AttributedText& text, Clipboard& clipboard) {
  clipboard.clear();
  clipboard.write(pasteboardItem(text));
}

AttributedText insertCursorMarker(const AttributedText& text, qsizetype offset,
                                  const Color& color) {
  // The offset may equal the length, placing the mark at the end; beyond that, a warning is logged
  // and the text comes back as it is.
  if (offset < 0 || offset > text.length()) {
    Log::write(u"⚠️ Invalid cursor position: %1 for string length: %2"_s.arg(offset).arg(
        text.length()));
    return text;
  }
  AttributedText marked = text;
  Attributes attributes;
  if (offset > 0) {
    attributes = text.attributesAt(offset - 1);
  } else if (!text.isEmpty()) {
    attributes = text.attributesAt(0);
  }
  attributes.insert(attr::foreground, QVariant::fromValue(color));
  attributes.insert(attr::background, QVariant::fromValue(color.withAlpha(0.2)));
  marked.insert(offset, AttributedText(u"|"_s, attributes));
  return marked;
}

}  // namespace velto
