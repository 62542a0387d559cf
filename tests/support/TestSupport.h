#pragma once

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>
#include <ostream>

#include "core/AttributedText.h"
#include "core/Error.h"

// Readable failure messages for Qt's strings.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace velto {

inline void PrintTo(const Error& error, std::ostream* out) {
  *out << "Error(\"" << error.description().toStdString() << "\")";
}

// A run as "start+length{key=value,…}".
inline void PrintTo(const AttributedText::Run& run, std::ostream* out) {
  *out << run.start << '+' << run.length << '{';
  for (auto it = run.attributes.cbegin(); it != run.attributes.cend(); ++it) {
    const QVariant& value = it.value();
    const QString shown =
        value.canConvert<Color>() && value.metaType() == QMetaType::fromType<Color>()
            ? value.value<Color>().resolve(Appearance::light).name(QColor::HexArgb)
            : value.toString();
    *out << it.key().toStdString() << '=' << shown.toStdString() << ';';
  }
  *out << '}';
}

namespace test {

// Points HOME and the XDG folders into the folder (the runtime folder private to the user), so
// that nothing a test or a program it starts writes reaches the real home; false when the folder
// cannot be used.
bool usePrivateHome(const QString& root);

// A file's or folder's permission bits (0600, 0700), as `ls -l` tells them.
unsigned modeOf(const QString& path);

// Writes one setting into a settings file as the user would (laid out by QSettings): Velto only
// reads that file.
void writeSetting(const QString& file, const char* key, const QString& value);

// Where a test keeps a file for a person to look at (a screenshot of a view, light and dark):
// $VELTO_TEST_ARTIFACTS, or test-artifacts/ in the build folder. The folder is made on the way.
QString artifactPath(const QString& fileName);

// Runs the event loop until the task has finished and returns its value. A task that never
// finishes ends the test process: its continuation would outlive this frame.
template <class T>
requires(!std::is_void_v<T>) T
    await(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  std::optional<T> result;
  QEventLoop loop;
  auto continuation = task.then([&result, &loop](T value) {
    result.emplace(std::move(value));
    loop.quit();
  });
  if (!result) {
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!result) {
    qFatal("a task did not finish within %lld ms", static_cast<long long>(timeout.count()));
  }
  return std::move(*result);
}

inline void await(QCoro::Task<> task,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  bool finished = false;
  QEventLoop loop;
  auto continuation = task.then([&finished, &loop] {
    finished = true;
    loop.quit();
  });
  if (!finished) {
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!finished) {
    qFatal("a task did not finish within %lld ms", static_cast<long long>(timeout.count()));
  }
}

// Runs the event loop until everything queued on it so far (queued calls, zero-time single
// shots) has run: the loop's own quit is queued behind them.
inline void runQueued() {
  QEventLoop loop;
  QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  loop.exec();
}

}  // namespace test
}  // namespace velto
