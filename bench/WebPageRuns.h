#pragma once

// What the web benchmarks do with a page: run the event loop until something holds, and run a
// script for its value.

#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "platform/WebPage.h"

namespace velto::bench {

// Runs the event loop until the condition holds (looked at every few milliseconds) or the time
// is up. Unlike QTest::qWaitFor, which sleeps between its rounds, nothing here holds up the
// engine's work on this thread.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  look.start(2);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

// The value of a script run as a function body in the page; nothing when it failed.
inline QVariant evaluate(WebPage& page, const QString& body) {
  auto result = std::make_shared<std::optional<WebScriptResult>>();
  page.runScript(body, [result](const WebScriptResult& answer) { *result = answer; });
  runUntil([&] { return result->has_value(); }, 10000);
  return result->has_value() && (*result)->ok() ? (*result)->value : QVariant();
}

}  // namespace velto::bench
