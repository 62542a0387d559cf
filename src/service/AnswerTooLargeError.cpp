#include "service/AnswerTooLargeError.h"

#include "core/EnumName.h"

namespace velto {

QString AnswerTooLargeError::description() const {
  return QStringLiteral("The answer was too large.");
}

QString AnswerTooLargeError::debugDescription() const {
  return QStringLiteral("AnswerTooLargeError(") + enumName(limit) + u')';
}

}  // namespace velto
