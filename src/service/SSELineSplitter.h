#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

#include "service/StreamLimits.h"

namespace velto {

// Cuts a response body into lines as its bytes arrive: a line ends at each line feed, loses its
// invalid UTF-8 sequences, and is trimmed of white space and line breaks (Unicode's included) at
// both ends. Lines stay bytes: each is handed on as valid UTF-8, in a view that lives until the
// handler returns. Every line is handed on, empty ones included; a last line without a line feed
// is handed on by finish() when something of it is left after dropping invalid sequences.
// A line longer than maxLineBytes (line feed excluded) is never held: the splitter frees what it
// holds and hands on nothing more.
class SSELineSplitter {
 public:
  using LineHandler = std::function<void(QByteArrayView)>;

  explicit SSELineSplitter(LineHandler onLine, qsizetype maxLineBytes = StreamLimits::kLineBytes)
      : onLine_(std::move(onLine)), maxLineBytes_(maxLineBytes) {}

  // False once a line went past the limit, by these bytes or earlier ones.
  bool feed(QByteArrayView bytes);
  void finish();

  bool isOverLimit() const { return overLimit_; }
  // The bytes its buffers hold allocated.
  qsizetype heldBytes() const { return buffer_.capacity() + cleaned_.capacity(); }

  // UTF-8 bytes with every invalid byte sequence left out: `bytes` itself when it is valid
  // (without a byte order mark at its start, as decoding drops it), else its valid sequences
  // copied into `storage`.
  static QByteArrayView validUtf8(QByteArrayView bytes, QByteArray& storage);

 private:
  void handOn(QByteArrayView line);
  bool overLimit();

  QByteArray buffer_;   // the start of a line whose line feed has not arrived
  QByteArray cleaned_;  // a line with invalid sequences, without them
  LineHandler onLine_;
  qsizetype maxLineBytes_;
  bool overLimit_ = false;
};

}  // namespace velto
