/*
 * Sends log lines to standard output or the system log, unless a Capture is alive, in which case
 * the newest Capture keeps them instead. One function-local mutex guards both sinks, the capture
 * pointer and every Capture buffer, so lines written from several threads do not interleave.
 */
#include "core/Log.h"

#include <syslog.h>

#include <cstdio>
#include <mutex>

namespace velto {
namespace {

std::mutex& sinkMutex() {
  static std::mutex mutex;
  return mutex;
}

Log::Capture*& currentCapture() {
  static Log::Capture* capture = nullptr;
  return capture;
}

}  // namespace

void Log::write(const QString& line) {
  write(Line{Level::info, line});
}

void Log::write(const Line& line) {
  std::lock_guard lock(sinkMutex());
  if (auto* capture = currentCapture()) {
    // A captured line goes only to the buffer and never also to standard output.
    capture->lines_.append(line);
    return;
  }
  const QByteArray bytes = line.text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

void Log::writeSystem(const QString& line) {
  std::lock_guard lock(sinkMutex());
  if (auto* capture = currentCapture()) {
    capture->systemLines_.append(line);
    return;
  }
  // openlog runs once, on the first system line that is not captured.
  static const bool opened = [] {
    openlog("velto", LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
  syslog(LOG_INFO, "%s", line.toUtf8().constData());
}

QString Log::redactUrl(const QUrl& url) {
  return url
      .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
      .toString();
}

Log::Capture::Capture() {
  std::lock_guard lock(sinkMutex());
  // Captures stack: each one remembers the Capture that was current before it, and its destructor
  // puts that one back.
  previous_ = currentCapture();
  currentCapture() = this;
}

Log::Capture::~Capture() {
  std::lock_guard lock(sinkMutex());
  currentCapture() = previous_;
}

QStringList Log::Capture::systemLines() const {
  std::lock_guard lock(sinkMutex());
  return systemLines_;
}

void Log::Capture::clear() {
  std::lock_guard lock(sinkMutex());
  lines_.clear();
  systemLines_.clear();
}

QStringList Log::Capture::lines() const {
  std::lock_guard lock(sinkMutex());
  QStringList texts;
  texts.reserve(lines_.size());
  for (const Line& line : lines_)
    texts.append(line.text);
  return texts;
}

QList<Log::Line> Log::Capture::entries() const {
  std::lock_guard lock(sinkMutex());
  return lines_;
}

}  // namespace velto
