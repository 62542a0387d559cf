#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent>
#include <type_traits>

namespace velto {

// Runs `work` on a worker thread and resumes with its result. A copy's text is read there:
// decoding, converting and comparing megabytes would hold the event loop for as long (Qt's HTML
// reader takes seconds; QTextDocument is reentrant, and a document made on the worker touches no
// fonts or pixmaps until it is laid out).
template <class Work>
QCoro::Task<std::invoke_result_t<Work&>> onWorker(Work work) {
  using Value = std::invoke_result_t<Work&>;
  QFuture<Value> running = QtConcurrent::run(std::move(work));
  Value value = co_await running;
  co_return value;
}

}  // namespace velto
