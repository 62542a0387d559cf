#pragma once

#include <QUuid>
#include <QWidget>

#include "prompt/transcript/TranscriptModel.h"

class QVBoxLayout;

namespace velto {

class PaletteLabel;
class Scheduler;
class ThinkingTokensInnerView;
class TranscriptBubble;
class UserPromptView;

// The entry of one completed response: "You" with the prompt, "Assistant" with the thinking
// (folded until the user opens it), the message and the line about its edits. The entry lives
// as long as its message, so its thinking stays as the user left it.
class MessageView : public QWidget {
  Q_OBJECT

 public:
  MessageView(const QUuid& id, Scheduler& scheduler, QWidget* parent = nullptr);

  const QUuid& id() const { return id_; }
  const CompletedEntry& entry() const { return entry_; }
  void setEntry(const CompletedEntry& entry);

  bool showsYou() const;
  bool showsAssistant() const;
  UserPromptView* promptView() const { return prompt_; }
  // Nothing until the response has a thinking text.
  ThinkingTokensInnerView* thinkingView() const { return thinking_; }
  PaletteLabel* messageLabel() const { return message_; }
  // The applied banner or the edit status; nothing when the footer is empty.
  QWidget* footer() const { return footer_; }

 private:
  void setFooter(const EditFooter& footer);

  QUuid id_;
  Scheduler& scheduler_;
  CompletedEntry entry_;
  TranscriptBubble* you_ = nullptr;
  UserPromptView* prompt_ = nullptr;
  TranscriptBubble* assistant_ = nullptr;
  QWidget* thinkingRow_ = nullptr;     // shown with a thinking text
  QWidget* thinkingHolder_ = nullptr;  // holds the thinking view once there is one
  ThinkingTokensInnerView* thinking_ = nullptr;
  PaletteLabel* message_ = nullptr;
  QWidget* footerHolder_ = nullptr;
  QWidget* footer_ = nullptr;
};

}  // namespace velto
