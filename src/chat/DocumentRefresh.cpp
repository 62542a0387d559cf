#include "chat/DocumentRefresh.h"

#include "capture/CaptureError.h"
#include "capture/TargetWindow.h"
#include "chat/ChatViewModel.h"
#include "core/Log.h"
#include "core/Published.h"
#include "core/Scheduler.h"

namespace velto {

using namespace Qt::StringLiterals;

DocumentRefresh::DocumentRefresh(ChatViewModel& session, TargetWindow& target, Scheduler& scheduler,
                                 QObject* parent)
    : QObject(parent), session_(session), target_(target), scheduler_(scheduler) {}

QCoro::Task<> DocumentRefresh::run() {
  Log::write(u"🔄 DocumentRefresh: Refreshing document from user's open page"_s);
  if (session_.currentChatState() != ChatState::idle) {
    Log::write(
        u"⚠️ DocumentRefresh: Cannot refresh document - only allowed in idle state, current state: "_s +
        enumName(session_.currentChatState()));
    co_return;
  }
  const auto captured = co_await target_.capture();
  if (!captured) {
    const auto* reason = captured.error().as<CaptureError>();
    if (reason && reason->kind == CaptureError::Kind::noDrivableWindow) {
      Log::write(u"⚠️ DocumentRefresh: No stored element to refresh from"_s);
    } else {
      // Reading whatever has the focus now could be another application's text.
      Log::write(u"⚠️ DocumentRefresh: Failed to refocus stored element: "_s +
                 captured.error().description());
    }
    session_.landCapture(captured, ChatViewModel::Landing::refresh);
    co_return;
  }
  const qsizetype length = captured->text ? captured->text->length() : 0;
  Log::write(
      u"🔵 DocumentRefresh: Got the field's rich text - length: %1, cursor: %2"_s.arg(length).arg(
          captured->caretOffset.value_or(-1)));
  if (!session_.landCapture(captured, ChatViewModel::Landing::refresh)) {
    Log::write(
        u"⚠️ DocumentRefresh: No text found - the focused element may not contain text"_s);
    co_return;
  }
  Log::write(
      u"✅ DocumentRefresh: Refreshed shadow document with %1 characters (%2 words)"_s.arg(length)
          .arg(badge_ ? badge_->wordCount : 0));
}

void DocumentRefresh::showBadge(qsizetype wordCount, QString appName) {
  publish(this, badge_, Info{wordCount, std::move(appName), QDateTime::currentDateTime()},
          &DocumentRefresh::badgeChanged);
  const quint64 generation = ++badgeGeneration_;
  scheduler_.postDelayed(this, std::chrono::milliseconds(kBadgeMs), [this, generation] {
    if (generation != badgeGeneration_ || !badge_) return;
    publish(this, badge_, std::nullopt, &DocumentRefresh::badgeChanged);
  });
}

}  // namespace velto
