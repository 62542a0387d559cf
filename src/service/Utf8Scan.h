#pragma once

#include <QByteArrayView>
#include <QChar>

// Character tests at the ends of valid UTF-8 text, without decoding the rest of it.
namespace velto::utf8 {

// The code point starting at `at` (a lead byte of valid UTF-8) and the length of its sequence.
inline char32_t decodeAt(const unsigned char* at, int& length) {
  const unsigned char lead = at[0];
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  if (lead < 0xE0) {
    length = 2;
    return (char32_t(lead & 0x1F) << 6) | (at[1] & 0x3F);
  }
  if (lead < 0xF0) {
    length = 3;
    return (char32_t(lead & 0x0F) << 12) | (char32_t(at[1] & 0x3F) << 6) | (at[2] & 0x3F);
  }
  length = 4;
  return (char32_t(lead & 0x07) << 18) | (char32_t(at[1] & 0x3F) << 12) |
         (char32_t(at[2] & 0x3F) << 6) | (at[3] & 0x3F);
}

// `text` (valid UTF-8) without the characters at both ends for which `strip` holds.
template <class Strip>
QByteArrayView trimmed(QByteArrayView text, Strip&& strip) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = begin + text.size();
  while (begin < end) {
    int length = 0;
    if (!strip(decodeAt(begin, length))) break;
    begin += length;
  }
  while (end > begin) {
    const unsigned char* lead = end - 1;
    while (lead > begin && (*lead & 0xC0) == 0x80)
      --lead;
    int length = 0;
    if (!strip(decodeAt(lead, length))) break;
    end = lead;
  }
  return QByteArrayView(begin, end);
}

}  // namespace velto::utf8
