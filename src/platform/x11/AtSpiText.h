#pragma once

#include <QString>
#include <QtGlobal>

namespace velto {

// A field's text as an application gives it on the accessibility bus, and how that application
// counts offsets into it. The bus speaks of characters, and applications disagree on what one
// is: GTK and Chromium count code points; Qt counts UTF-16 units; Firefox counts UTF-16 units
// too, and gives the text with a U+FEFF after each character outside the Basic Multilingual
// Plane, standing for its second unit. The text here is the field's own (the padding taken out)
// and offsets convert to and from UTF-16 units of it.
class AtSpiText {
 public:
  // The text GetText gave and the field's CharacterCount.
  AtSpiText(const QString& given, int characterCount);

  const QString& text() const { return text_; }
  // An offset of the application's into the text, in UTF-16 units (clamped to the text).
  qsizetype toUtf16(int offset) const;
  // A UTF-16 offset into the text, as the application counts it.
  int fromUtf16(qsizetype offset) const;
  // An offset converted from UTF-16 units to code points twice, each supplementary character in
  // front counted once less (Chromium's selection in a text area), in UTF-16 units.
  qsizetype twiceConvertedToUtf16(int offset) const;

 private:
  QString text_;
  bool countsCodePoints_ = false;
};

}  // namespace velto
