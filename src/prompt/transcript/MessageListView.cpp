#include "prompt/transcript/MessageListView.h"

#include <QCoreApplication>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <utility>

#include "chat/ChatViewModel.h"
#include "prompt/transcript/CurrentStreamingMessageView.h"
#include "prompt/transcript/MessageView.h"
#include "prompt/transcript/TranscriptModel.h"
#include "prompt/transcript/TranscriptStyle.h"

namespace velto {

namespace {

// Removes a widget at once from the layout and the screen, and deletes it later: it may be the
// one whose signal is being handled (Retry, say).
void retire(QVBoxLayout* layout, QWidget* widget) {
  layout->removeWidget(widget);
  widget->hide();
  widget->deleteLater();
}

}  // namespace

MessageListView::MessageListView(ChatViewModel& session, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), session_(&session), scheduler_(scheduler) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  column_ = new QWidget(this);
  rows_ = new QVBoxLayout(column_);
  rows_->setContentsMargins(16, 12, 16, 0);
  rows_->setSpacing(12);
  endMarker_ = new QWidget(column_);
  endMarker_->setFixedHeight(1);
  rows_->addWidget(endMarker_);
  // Given more height than it needs (a short transcript in a tall area), the list leaves the
  // rest empty below its end.
  rows_->addStretch(1);
  outer->addWidget(column_);

  using VM = ChatViewModel;
  connect(&session, &VM::messagesChanged, this, [this] {
    refresh();
    // Whatever the new count, a change of it scrolls.
    if (session_->messages().size() != messageCount_) scheduleScrollToEnd();
    messageCount_ = session_->messages().size();
  });
  connect(&session, &VM::currentChatStateChanged, this, [this](ChatState state) {
    refresh();
    if (state == ChatState::thinking) scheduleScrollToEnd();
  });
  for (const auto changed : {&VM::currentRedlineDocumentChanged, &VM::documentVersionsChanged,
                             &VM::documentSourceChanged}) {
    connect(&session, changed, this, &MessageListView::refresh);
  }
  // A text cleared for a new request is shown at once; streamed text may wait for the turn's end.
  const auto streamed = [this](const std::optional<QString>& text) {
    text ? refreshStreamed() : refreshLive();
  };
  connect(&session, &VM::currentThinkingChanged, this, streamed);
  connect(&session, &VM::currentMsgToUserChanged, this, streamed);
  connect(&session, &VM::currentErrorChanged, this, &MessageListView::refreshLive);
  connect(&session, &VM::currentUserPromptChanged, this, &MessageListView::refreshLive);
  connect(&session, &VM::currentAdditionalInfoChanged, this, &MessageListView::refreshLive);

  messageCount_ = session.messages().size();
  refresh();
}

void MessageListView::setScrollArea(QScrollArea* area) {
  area_ = area;
  delete scroll_;
  scroll_ = nullptr;
  if (!area) return;
  scroll_ = new QPropertyAnimation(area->verticalScrollBar(), "value", this);
  scroll_->setDuration(kScrollDurationMs);
  scroll_->setEasingCurve(QEasingCurve::OutCubic);
}

bool MessageListView::hasContent() const {
  return !column_->isHidden();
}

QList<MessageView*> MessageListView::entries() const {
  QList<MessageView*> ordered;
  for (const QUuid& id : order_)
    ordered.append(entries_.value(id));
  return ordered;
}

void MessageListView::refresh() {
  if (!session_) return;
  const TranscriptSnapshot snapshot = TranscriptSnapshot::of(*session_);
  column_->setVisible(velto::hasContent(snapshot));

  QList<QUuid> order;
  for (const ChatMessage& message : snapshot.messages) {
    order.append(message.id);
    MessageView*& entry = entries_[message.id];
    const bool made = !entry;
    if (made) {
      entry = new MessageView(message.id, scheduler_, column_);
      // Made as wide as the rows: its texts are never measured at the width of a widget not
      // yet placed (a long message would be laid out whole there).
      const QMargins margins = rows_->contentsMargins();
      entry->resize(column_->width() - margins.left() - margins.right(), entry->height());
    }
    entry->setEntry(completedEntry(message, snapshot));
    // The response that streamed into the live entry: its message keeps what was laid out.
    if (made && live_) entry->messageLabel()->takeLayoutOf(*live_->messageLabel());
  }
  if (order != order_) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (order.contains(it.key())) {
        rows_->removeWidget(it.value());
        ++it;
      } else {
        retire(rows_, it.value());
        it = entries_.erase(it);
      }
    }
    for (qsizetype i = 0; i < order.size(); ++i) {
      rows_->insertWidget(int(i), entries_.value(order[i]));
    }
    order_ = order;
  }
  refreshLive();
}

void MessageListView::refreshStreamed() {
  if (streamedThisTurn_) {
    streamedPending_ = true;
    return;
  }
  streamedThisTurn_ = true;
  refreshLive();
  // A queued call, not the Scheduler: no delay, only the end of the events being handled.
  QMetaObject::invokeMethod(
      this,
      [this] {
        streamedThisTurn_ = false;
        if (std::exchange(streamedPending_, false)) refreshStreamed();
      },
      Qt::QueuedConnection);
}

void MessageListView::refreshLive() {
  if (!session_) return;
  streamedPending_ = false;  // what is shown now is the latest
  const std::optional<LiveEntry> entry = velto::liveEntry(TranscriptSnapshot::of(*session_));
  if (!entry) {
    if (live_) retire(rows_, live_);
    live_ = nullptr;
    return;
  }
  if (!live_) {
    live_ = new CurrentStreamingMessageView(scheduler_, column_);
    connect(live_, &CurrentStreamingMessageView::retryRequested, this,
            &MessageListView::retryRequested);
    rows_->insertWidget(rows_->indexOf(endMarker_), live_);
  }
  live_->setEntry(*entry);
}

void MessageListView::scheduleScrollToEnd() {
  // Each scheduled scroll runs; none is cancelled by a later one.
  scheduler_.postDelayed(this, std::chrono::milliseconds(kScrollDelayMs),
                         [this] { scrollToEnd(); });
}

void MessageListView::scrollToEnd() {
  if (area_ && area_->widget()) {
    // The entries added since the scroll was scheduled take their place first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = area_->verticalScrollBar();
    const int end = endMarker_->mapTo(area_->widget(), QPoint(0, endMarker_->height())).y();
    const int target = std::clamp(end - area_->viewport()->height(), 0, bar->maximum());
    scroll_->stop();
    scroll_->setStartValue(bar->value());
    scroll_->setEndValue(target);
    scroll_->start();
  }
  emit scrollToEndStarted();
}

}  // namespace velto
