/*
 * Turns an application's text and character count into the field's own UTF-16 text plus one flag:
 * padding after surrogate pairs is stripped, and code-point counting is assumed only when the
 * count matches code points but not UTF-16 units. The offset conversions then walk the text,
 * stepping over pairs only when that flag is set.
 */
#include "platform/x11/AtSpiText.h"

#include <algorithm>

namespace velto {

namespace {

constexpr char16_t kPadding = u'\uFEFF';

qsizetype codePointCount(const QString& text) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())) ++count;
  }
  return count;
}

}  // namespace

// With "a😀" (three units, one pair) and a count of 2, the count differs from the size 3 and equals
// the two code points, so offsets count code points; a count of 3 keeps them in UTF-16 units.
AtSpiText::AtSpiText(const QString& given, int characterCount) {
  bool padded = false;
  bool hasPairs = false;
  QString unpadded;
  unpadded.reserve(given.size());
  for (qsizetype i = 0; i < given.size(); ++i) {
    unpadded.append(given[i]);
    if (given[i].isLowSurrogate() && i > 0 && given[i - 1].isHighSurrogate()) {
      hasPairs = true;
      // Only a U+FEFF straight after a complete pair is taken for padding; one anywhere else stays
      // in the text.
      if (i + 1 < given.size() && given[i + 1] == kPadding) {
        padded = true;
        ++i;
      }
    }
  }
  if (padded) {
    // The padded text counts one character per UTF-16 unit of the field's own text.
    text_ = unpadded;
    return;
  }
  text_ = given;
  countsCodePoints_ =
      hasPairs && characterCount != given.size() && characterCount == codePointCount(given);
}

qsizetype AtSpiText::toUtf16(int offset) const {
  if (offset <= 0) return 0;
  if (!countsCodePoints_) return std::min<qsizetype>(offset, text_.size());
  qsizetype units = 0;
  for (int point = 0; point < offset && units < text_.size(); ++point) {
    units += (text_[units].isHighSurrogate() && units + 1 < text_.size() &&
              text_[units + 1].isLowSurrogate())
                 ? 2
                 : 1;
  }
  return units;
}

int AtSpiText::fromUtf16(qsizetype offset) const {
  offset = std::clamp<qsizetype>(offset, 0, text_.size());
  if (!countsCodePoints_) return static_cast<int>(offset);
  int points = 0;
  for (qsizetype i = 0; i < offset; ++i) {
    if (!(text_[i].isLowSurrogate() && i > 0 && text_[i - 1].isHighSurrogate())) ++points;
  }
  return points;
}

// Each pair's high half adds one and its low half takes one away, so a supplementary character is
// worth nothing and the first unit whose count reaches the offset is returned.
qsizetype AtSpiText::twiceConvertedToUtf16(int offset) const {
  int counted = 0;  // code points, less one for each supplementary character
  for (qsizetype i = 0; i < text_.size(); ++i) {
    if (text_[i].isLowSurrogate() && i > 0 && text_[i - 1].isHighSurrogate()) {
      --counted;
      continue;
    }
    if (counted >= offset) return i;
    ++counted;
  }
  return text_.size();
}

}  // namespace velto
