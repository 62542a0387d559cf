#pragma once

#include <QtGlobal>

namespace velto {

// How much of a completion answer the reader holds at once, at sizes no real answer reaches:
// a line, an event's data and the whole body. Past one of them the stream ends with
// AnswerTooLargeError and what was held is freed.
struct StreamLimits {
  static constexpr qsizetype kLineBytes = qsizetype(1) << 20;   // 1 MiB
  static constexpr qsizetype kEventBytes = qsizetype(1) << 20;  // 1 MiB
  static constexpr qint64 kAnswerBytes = qint64(64) << 20;      // 64 MiB

  qsizetype lineBytes = kLineBytes;
  qsizetype eventBytes = kEventBytes;
  qint64 answerBytes = kAnswerBytes;
};

}  // namespace velto
