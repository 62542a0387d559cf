#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include "core/Scheduler.h"

class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;

namespace velto {

class ChatViewModel;
class CurrentStreamingMessageView;
class MessageView;

// The transcript of the prompt window: an entry for each completed response of the chat
// session, then the entry of the response being produced. It is a plain column that the input
// view puts at the top of its one scroll area; setScrollArea() lets the list scroll that area to
// its end, 0.1 s after a message is added or a request starts thinking.
//
// Entries are kept by message id and reused, so a redraw caused by streamed text changes only
// the live entry, and a completed entry keeps its thinking folded or open. With no message and
// no request under way the list shows nothing.
class MessageListView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kScrollDelayMs = 100;
  static constexpr int kScrollDurationMs = 300;

  explicit MessageListView(ChatViewModel& session, Scheduler& scheduler = QtScheduler::shared(),
                           QWidget* parent = nullptr);

  // The scroll area the list sits in; it scrolls the list's end to the area's bottom edge.
  void setScrollArea(QScrollArea* area);

  bool hasContent() const;
  // The entries of the completed responses, in order.
  QList<MessageView*> entries() const;
  MessageView* entry(const QUuid& messageId) const { return entries_.value(messageId); }
  // Nothing unless a request is under way.
  CurrentStreamingMessageView* liveEntry() const { return live_; }
  // The invisible line after the last entry that scrolling brings into view.
  QWidget* endMarker() const { return endMarker_; }

 signals:
  // A scroll to the end has started (after its delay).
  void scrollToEndStarted();
  // Retry was pressed on a failed request.
  void retryRequested();

 private:
  void refresh();
  void refreshLive();
  // A streamed delta: the first of a turn of the event loop is shown at once, the others of the
  // same turn together on the next one. Thousands come in one read of the stream; shown one by one,
  // each would copy the session's whole text (which it appends to in place) and lay the live entry
  // out again.
  void refreshStreamed();
  void scheduleScrollToEnd();
  void scrollToEnd();

  QPointer<ChatViewModel> session_;
  bool streamedThisTurn_ = false;
  bool streamedPending_ = false;
  Scheduler& scheduler_;
  QPointer<QScrollArea> area_;
  QPropertyAnimation* scroll_ = nullptr;

  QWidget* column_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QHash<QUuid, MessageView*> entries_;
  QList<QUuid> order_;
  CurrentStreamingMessageView* live_ = nullptr;
  QWidget* endMarker_ = nullptr;
  qsizetype messageCount_ = 0;
};

}  // namespace velto
