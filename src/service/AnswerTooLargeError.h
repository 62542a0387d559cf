#pragma once

#include <QObject>
#include <QString>

namespace velto {

// A completion answer went past one of its StreamLimits; the stream ends with it.
struct AnswerTooLargeError {
  Q_GADGET

 public:
  enum class Limit { line, event, answer };
  Q_ENUM(Limit)
  Limit limit = Limit::answer;

  QString description() const;
  // Which limit: `AnswerTooLargeError(line)`.
  QString debugDescription() const;
  bool operator==(const AnswerTooLargeError&) const = default;
};

}  // namespace velto
