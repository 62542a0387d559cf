#include "service/AnswerTooLargeError.h"

namespace velto {

QString AnswerTooLargeError::description() const {
  return QStringLiteral("The answer was too large.");
}

QString AnswerTooLargeError::debugDescription() const {
  const auto name = [this] {
    switch (limit) {
      case Limit::line:
        return QStringLiteral("line");
      case Limit::event:
        return QStringLiteral("event");
      case Limit::answer:
        return QStringLiteral("answer");
    }
    Q_UNREACHABLE();
    return QString();
  };
  return QStringLiteral("AnswerTooLargeError(") + name() + u')';
}

}  // namespace velto
