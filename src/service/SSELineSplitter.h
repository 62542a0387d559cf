#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace velto {

// Cuts a response body into lines as its bytes arrive: a line ends at each line feed, loses its
// invalid UTF-8 sequences, and is trimmed of white space and line breaks (Unicode's included) at
// both ends. Lines stay bytes: each is handed on as valid UTF-8, in a view that lives until the
// handler returns. Every line is handed on, empty ones included; a last line without a line feed
// is handed on by finish() when something of it is left after dropping invalid sequences.
class SSELineSplitter {
 public:
  using LineHandler = std::function<void(QByteArrayView)>;

  explicit SSELineSplitter(LineHandler onLine) : onLine_(std::move(onLine)) {}

  void feed(QByteArrayView bytes);
  void finish();

  // UTF-8 bytes with every invalid byte sequence left out: `bytes` itself when it is valid
  // (without a byte order mark at its start, as decoding drops it), else its valid sequences
  // copied into `storage`.
  static QByteArrayView validUtf8(QByteArrayView bytes, QByteArray& storage);

 private:
  void handOn(QByteArrayView line);

  QByteArray buffer_;   // the start of a line whose line feed has not arrived
  QByteArray cleaned_;  // a line with invalid sequences, without them
  LineHandler onLine_;
};

}  // namespace velto
