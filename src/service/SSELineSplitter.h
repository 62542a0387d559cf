#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace velto {

// Cuts a response body into lines as its bytes arrive: a line ends at each line feed, is
// decoded as UTF-8 with invalid sequences dropped, and is trimmed of white space and line
// breaks at both ends. Every line is handed on, empty ones included; a last line without a
// line feed is handed on by finish() when it is not empty.
class SSELineSplitter {
 public:
  using LineHandler = std::function<void(const QString&)>;

  explicit SSELineSplitter(LineHandler onLine) : onLine_(std::move(onLine)) {}

  void feed(QByteArrayView bytes);
  void finish();

  // UTF-8 text with every invalid byte sequence left out.
  static QString decodeDroppingInvalid(QByteArrayView bytes);

 private:
  QByteArray buffer_;
  LineHandler onLine_;
};

}  // namespace velto
