#pragma once

#include <QWidget>
#include <optional>

#include "prompt/transcript/TranscriptModel.h"

namespace velto {

class EditStatusView;
class ErrorBadgeView;
class PaletteLabel;
class Scheduler;
class ThinkingTokensInnerView;
class TranscriptBubble;
class UserPromptView;

// The entry of the response being produced: the prompt as sent, then the thinking as it streams
// (held open and following its newest lines), or "Thinking" with pulsing dots before any has
// come; the message, the edit status and, when the request failed, the error with "Retry" (none
// where a second try cannot change the answer).
class CurrentStreamingMessageView : public QWidget {
  Q_OBJECT

 public:
  explicit CurrentStreamingMessageView(Scheduler& scheduler, QWidget* parent = nullptr);

  const LiveEntry& entry() const { return entry_; }
  void setEntry(const LiveEntry& entry);

  bool showsYou() const;
  bool showsAssistant() const;
  bool showsThinkingRow() const;
  UserPromptView* promptView() const { return prompt_; }
  ThinkingTokensInnerView* thinkingView() const { return thinking_; }
  PaletteLabel* messageLabel() const { return message_; }
  // Nothing until the response has edits.
  EditStatusView* editStatus() const { return editStatus_; }
  // Nothing until a request fails.
  ErrorBadgeView* errorBadge() const { return error_; }

 signals:
  void retryRequested();

 private:
  Scheduler& scheduler_;
  LiveEntry entry_;
  TranscriptBubble* you_ = nullptr;
  UserPromptView* prompt_ = nullptr;
  TranscriptBubble* assistant_ = nullptr;
  QWidget* thinkingRow_ = nullptr;
  QWidget* thinkingHolder_ = nullptr;
  ThinkingTokensInnerView* thinking_ = nullptr;
  QWidget* waitingRow_ = nullptr;  // "Thinking" and the dots
  PaletteLabel* message_ = nullptr;
  QWidget* editStatusRow_ = nullptr;
  EditStatusView* editStatus_ = nullptr;
  QWidget* errorRow_ = nullptr;
  ErrorBadgeView* error_ = nullptr;
};

}  // namespace velto
