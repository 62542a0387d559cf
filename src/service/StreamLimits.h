#pragma once

#include <QtGlobal>

namespace velto {

// How much of a completion answer the reader holds at once, at sizes no real answer reaches:
// a line, an event's data and the whole body. Past one of them the stream ends with
// AnswerTooLargeError and what was held is freed. The body of a failed request (any status but
// 200) is read up to errorBodyBytes: a longer one ends the request there, with the status's
// error read from what came (an error body cut short is no error document, so its fallback).
struct StreamLimits {
  static constexpr qsizetype kLineBytes = qsizetype(1) << 20;        // 1 MiB
  static constexpr qsizetype kEventBytes = qsizetype(1) << 20;       // 1 MiB
  static constexpr qint64 kAnswerBytes = qint64(64) << 20;           // 64 MiB
  static constexpr qsizetype kErrorBodyBytes = qsizetype(64) << 10;  // 64 KiB

  qsizetype lineBytes = kLineBytes;
  qsizetype eventBytes = kEventBytes;
  qint64 answerBytes = kAnswerBytes;
  qsizetype errorBodyBytes = kErrorBodyBytes;
};

}  // namespace velto
