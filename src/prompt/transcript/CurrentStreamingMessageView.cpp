/*
 * Shows the exchange that is still under way: a "You" bubble with the prompt, and an "Assistant"
 * bubble with thinking, a waiting line, the message, the edit status and an error. Every part
 * starts hidden. setEntry() shows or hides each part according to the LiveEntry it receives. The
 * thinking, edit status and error views are created the first time an entry needs them, and later
 * entries reuse them. Retry presses are forwarded as this view's own retryRequested signal.
 */
#include "prompt/transcript/CurrentStreamingMessageView.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prompt/transcript/EditStatusView.h"
#include "prompt/transcript/ErrorBadgeView.h"
#include "prompt/transcript/ThinkingTokensInnerView.h"
#include "prompt/transcript/TranscriptBubble.h"
#include "prompt/transcript/UserPromptView.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"

namespace velto {

namespace {

// An empty holder for a view made when first needed.
QWidget* holder(QWidget* parent) {
  // The holder has no margins, so the view added to it later sits flush with the bubble's content.
  auto* widget = new QWidget(parent);
  auto* column = new QVBoxLayout(widget);
  column->setContentsMargins(0, 0, 0, 0);
  return widget;
}

}  // namespace

CurrentStreamingMessageView::CurrentStreamingMessageView(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), scheduler_(scheduler) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  you_ = new TranscriptBubble(tr("You"), this);
  prompt_ = new UserPromptView(you_);
  you_->addContent(prompt_);
  column->addWidget(you_);

  assistant_ = new TranscriptBubble(tr("Assistant"), this);
  // The row returned by addContent is the widget that gets shown and hidden; the holder inside it
  // only receives the thinking view.
  thinkingHolder_ = holder(assistant_);
  thinkingRow_ = assistant_->addContent(thinkingHolder_, 0, 12);

  auto* waiting = new QWidget(assistant_);
  auto* waitingLine = new QHBoxLayout(waiting);
  waitingLine->setContentsMargins(0, 0, 0, 0);
  waitingLine->setSpacing(6);
  waitingLine->addWidget(new PaletteLabel(tr("Thinking"), ui::fontOfSize(11, QFont::DemiBold),
                                          ui::PaletteColor::secondaryLabel, waiting));
  // The object name lets the dots be found by name.
  auto* dots = new ui::Spinner(ui::Spinner::thinkingDots(), waiting);
  dots->setObjectName(QStringLiteral("thinkingDots"));
  waitingLine->addWidget(dots);
  waitingLine->addStretch(1);
  waitingRow_ = assistant_->addContent(waiting, 8, 8);

  message_ = new PaletteLabel({}, ui::fontOfSize(13), ui::PaletteColor::primaryLabel, assistant_);
  message_->setWraps();
  assistant_->addContent(message_);
  editStatusRow_ = holder(assistant_);
  // The 4 px top margin separates the edit status from the message above it.
  editStatusRow_->layout()->setContentsMargins(0, 4, 0, 0);
  assistant_->addContent(editStatusRow_);
  errorRow_ = holder(assistant_);
  errorRow_->layout()->setContentsMargins(0, 8, 0, 0);
  assistant_->addContent(errorRow_);
  column->addWidget(assistant_);

  // The casts give the initializer list a single element type, QWidget*.
  for (QWidget* part :
       {static_cast<QWidget*>(you_), static_cast<QWidget*>(assistant_), thinkingRow_, waitingRow_,
        static_cast<QWidget*>(message_), editStatusRow_, errorRow_}) {
    part->hide();
  }
}

bool CurrentStreamingMessageView::showsYou() const {
  return !you_->isHidden();
}

bool CurrentStreamingMessageView::showsAssistant() const {
  return !assistant_->isHidden();
}

bool CurrentStreamingMessageView::showsThinkingRow() const {
  // This reports the "Thinking" line with dots, which setEntry() drives from showsThinkingRow, not
  // the streamed-thinking row.
  return !waitingRow_->isHidden();
}

void CurrentStreamingMessageView::setEntry(const LiveEntry& entry) {
  // An identical entry changes nothing, so repeated snapshots cost no relayout.
  if (entry == entry_) return;
  entry_ = entry;
  you_->setVisible(entry.showsYou());
  prompt_->setContent(entry.prompt, entry.additionalInfo);

  assistant_->setVisible(entry.showsAssistant);
  // The thinking view is created once and never deleted; later entries without thinking only hide
  // its row.
  if (entry.thinking && !thinking_) {
    thinking_ = new ThinkingTokensInnerView(scheduler_, thinkingHolder_);
    thinking_->fixExpanded();
    thinkingHolder_->layout()->addWidget(thinking_);
  }
  if (thinking_) {
    thinking_->setStreaming(entry.streaming);
    thinking_->setThinking(entry.thinking);
  }
  thinkingRow_->setVisible(entry.thinking.has_value());
  waitingRow_->setVisible(entry.showsThinkingRow);

  // value_or also clears the label when the message is absent, so no stale text remains.
  message_->setText(entry.message.value_or(QString()));
  message_->setVisible(entry.message.has_value());

  // Existing edit status is updated in place, so its pill is rebuilt only when the counts change.
  if (entry.editStatus) {
    if (editStatus_) {
      editStatus_->setCounts(*entry.editStatus);
      editStatus_->setStreaming(entry.streaming);
    } else {
      editStatus_ = new EditStatusView(*entry.editStatus, entry.streaming, editStatusRow_);
      editStatusRow_->layout()->addWidget(editStatus_);
    }
  }
  editStatusRow_->setVisible(entry.editStatus.has_value());

  if (entry.error) {
    if (error_) {
      error_->setErrorMessage(*entry.error);
    } else {
      error_ = new ErrorBadgeView(*entry.error, errorRow_);
      // Connected only when the badge is created, so each press emits retryRequested exactly once.
      connect(error_, &ErrorBadgeView::retryRequested, this,
              &CurrentStreamingMessageView::retryRequested);
      errorRow_->layout()->addWidget(error_);
    }
    // Applied on every entry with an error, including the one that created the badge.
    error_->setRetryable(entry.retryable);
  }
  errorRow_->setVisible(entry.error.has_value());
}

}  // namespace velto
