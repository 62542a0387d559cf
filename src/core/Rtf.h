#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "core/AttributedText.h"
#include "core/Result.h"

// Rich Text Format, as word processors put it on the clipboard.
namespace velto::rtf {

struct ReadError {
  QString reason;

  QString description() const { return QStringLiteral("The RTF text cannot be read: ") + reason; }
  bool operator==(const ReadError&) const = default;
};

// Text, character formatting (font, size, bold, italic, underline, strikethrough, colours,
// links) and paragraph alignment; list labels stay in the text as their producer wrote them.
// Pictures, objects and document information are left out.
Result<AttributedText> read(QByteArrayView rtf);

// 7-bit RTF with font and colour tables; characters beyond ASCII as \uN (surrogate pairs as
// two). Colours are written as another application should show them (see ColorUse::exchange).
QByteArray write(const AttributedText& text);

}  // namespace velto::rtf
