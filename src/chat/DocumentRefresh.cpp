/*
 * Reads the session's source field again through the target window and lands the capture in the
 * session, logging each outcome. run() does nothing but log unless the session is idle, and hands
 * even a failed capture to the session. showBadge() publishes a badge and stamps it with a
 * generation number, so that only the timer of the latest badge can clear it.
 */
#include "chat/DocumentRefresh.h"

#include "capture/CaptureError.h"
#include "capture/TargetWindow.h"
#include "chat/ChatViewModel.h"
#include "chat/LogLines.h"
#include "core/Log.h"
#include "core/Published.h"
#include "core/Scheduler.h"

namespace velto {

DocumentRefresh::DocumentRefresh(ChatViewModel& session, TargetWindow& target, Scheduler& scheduler,
                                 QObject* parent)
    : QObject(parent), session_(session), target_(target), scheduler_(scheduler) {}

QCoro::Task<> DocumentRefresh::run() {
  Log::write(chat_log::refreshing());
  if (session_.currentChatState() != ChatState::idle) {
    Log::write(chat_log::refreshNotIdle(enumName(session_.currentChatState())));
    co_return;
  }
  const auto captured = co_await target_.capture();
  if (!captured) {
    const auto* reason = captured.error().as<CaptureError>();
    if (reason && reason->kind == CaptureError::Kind::noDrivableWindow) {
      Log::write(chat_log::noStoredElementToRefresh());
    } else {
      // Reading whatever has the focus now could be another application's text.
      Log::write(chat_log::refreshRefocusFailed(captured.error().description()));
    }
    session_.landCapture(captured, ChatViewModel::Landing::refresh);
    co_return;
  }
  // A capture with no text is logged as length 0, so the log line always carries a number.
  const qsizetype length = captured->text ? captured->text->length() : 0;
  Log::write(chat_log::refreshRead(length, captured->caretOffset.value_or(-1)));
  if (!session_.landCapture(captured, ChatViewModel::Landing::refresh)) {
    Log::write(chat_log::refreshFoundNoText());
    co_return;
  }
  // The word count is taken from the badge as it stands once the landing has returned; with no
  // badge, 0 is logged.
  Log::write(chat_log::refreshed(length, badge_ ? badge_->wordCount : 0));
}

void DocumentRefresh::showBadge(qsizetype wordCount, QString appName) {
  publish(this, badge_, Info{wordCount, std::move(appName), QDateTime::currentDateTime()},
          &DocumentRefresh::badgeChanged);
  const quint64 generation = ++badgeGeneration_;
  scheduler_.postDelayed(this, std::chrono::milliseconds(kBadgeMs), [this, generation] {
    // An older timer finds a newer generation and leaves that badge alone. For example, badge A
    // gets generation 1 and badge B gets generation 2 a second later; when A's timer fires it sees
    // 1 != 2 and returns.
    if (generation != badgeGeneration_ || !badge_) return;
    publish(this, badge_, std::nullopt, &DocumentRefresh::badgeChanged);
  });
}

}  // namespace velto
