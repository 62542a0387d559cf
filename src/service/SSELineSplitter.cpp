#include "service/SSELineSplitter.h"

#include <cstring>

#include "service/Utf8Scan.h"

namespace velto {
namespace {

// The length of the valid UTF-8 sequence starting at bytes[at] and its code point, or 0.
int validSequence(QByteArrayView bytes, qsizetype at, char32_t& codePoint) {
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  int length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  codePoint = value;
  return length;
}

// What QString::trimmed() takes off: white space and line breaks, Unicode's included.
QByteArrayView trimSpaces(QByteArrayView text) {
  return utf8::trimmed(text, [](char32_t c) { return QChar::isSpace(c); });
}

}  // namespace

QByteArrayView SSELineSplitter::validUtf8(QByteArrayView bytes, QByteArray& storage) {
  if (bytes.isValidUtf8()) {
    // As QString::fromUtf8, which decodes valid lines: a byte order mark at the start goes.
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
  }
  storage.resize(0);
  qsizetype at = 0;
  while (at < bytes.size()) {
    char32_t codePoint = 0;
    const int length = validSequence(bytes, at, codePoint);
    if (length == 0) {
      ++at;
      continue;
    }
    storage.append(bytes.data() + at, length);
    at += length;
  }
  return storage;
}

void SSELineSplitter::handOn(QByteArrayView line) {
  onLine_(trimSpaces(validUtf8(line, cleaned_)));
}

bool SSELineSplitter::overLimit() {
  overLimit_ = true;
  buffer_ = QByteArray();
  cleaned_ = QByteArray();
  return false;
}

bool SSELineSplitter::feed(QByteArrayView bytes) {
  if (overLimit_) return false;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at < end) {
    const auto* lineFeed = static_cast<const char*>(std::memchr(at, '\n', end - at));
    const char* const lineEnd = lineFeed ? lineFeed : end;
    if (buffer_.size() + (lineEnd - at) > maxLineBytes_) return overLimit();
    if (!lineFeed) {
      buffer_.append(at, end - at);
      return true;
    }
    if (buffer_.isEmpty()) {
      handOn(QByteArrayView(at, lineFeed));
    } else {
      buffer_.append(at, lineFeed - at);
      handOn(buffer_);
      buffer_.resize(0);  // keeps its capacity for the next split line
    }
    at = lineFeed + 1;
  }
  return true;
}

void SSELineSplitter::finish() {
  if (overLimit_) return;
  const QByteArrayView line = validUtf8(buffer_, cleaned_);
  if (!line.isEmpty()) onLine_(trimSpaces(line));
  buffer_.clear();
}

}  // namespace velto
