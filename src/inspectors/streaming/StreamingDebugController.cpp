/*
 * Each post of the show notification runs showWindow, which logs the call and hands the developer
 * window host a newly built view and window. The host shows that window in place of the one
 * before. Before the new view is made, the old view's request is stopped, so late stream events
 * cannot reach a model that is about to be discarded.
 */
#include "inspectors/streaming/StreamingDebugController.h"

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "inspectors/streaming/LogLines.h"
#include "inspectors/streaming/StreamingDebugView.h"
#include "inspectors/streaming/StreamingDebugViewModel.h"

namespace velto {

using namespace Qt::StringLiterals;

const QString& StreamingDebugController::notificationName() {
  return notification::kShowStreamingDebugWindow;
}

StreamingDebugController::StreamingDebugController(NotificationCenter& notifications,
                                                   TokenProvider& account,
                                                   BackendAPIClient& backend, QObject* parent)
    : QObject(parent), account_(account), backend_(backend) {
  // Nothing checks for a window that is already open, so every post builds a fresh view and model.
  notifications.observe(notificationName(), this, [this](const Notification&) { showWindow(); });
}

void StreamingDebugController::showWindow() {
  Log::write(streaming_log::showWindowCalled());
  host_.show(createWindow());
}

QWidget* StreamingDebugController::createWindow() {
  // The window going away is released later; its request must not reach its model meanwhile.
  if (view_) view_->model().stopStream();
  auto* view = new StreamingDebugView(account_, backend_);
  view_ = view;
  return makeDeveloperWindow(view, u"Streaming API Debug"_s, StreamingDebugView::kContentSize);
}

}  // namespace velto
