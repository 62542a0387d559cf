/*
 * Builds the transcript entry of one completed response from a "You" bubble and an "Assistant"
 * bubble stacked in a column, and keeps it in step with a CompletedEntry. The constructor creates
 * every row hidden; setEntry returns early on an equal entry, otherwise shows or hides each row
 * from the entry's texts and passes the texts on. The thinking view is built the first time an
 * entry carries thinking and is kept after that, so its folded or open state survives later
 * entries. setFooter keeps an existing edit status view when the kind stays editStatus, and
 * otherwise replaces the footer widget.
 */
#include "prompt/transcript/MessageView.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "prompt/transcript/AppliedEditsBanner.h"
#include "prompt/transcript/EditStatusView.h"
#include "prompt/transcript/ThinkingTokensInnerView.h"
#include "prompt/transcript/TranscriptBubble.h"
#include "prompt/transcript/UserPromptView.h"
#include "ui/TextStyles.h"

namespace velto {

MessageView::MessageView(const QUuid& id, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), id_(id), scheduler_(scheduler) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  you_ = new TranscriptBubble(tr("You"), this);
  prompt_ = new UserPromptView(you_);
  you_->addContent(prompt_);
  column->addWidget(you_);

  assistant_ = new TranscriptBubble(tr("Assistant"), this);
  thinkingHolder_ = new QWidget(assistant_);
  auto* thinkingColumn = new QVBoxLayout(thinkingHolder_);
  thinkingColumn->setContentsMargins(0, 0, 0, 0);
  // The holder returned here carries the 12 px below the thinking, so hiding thinkingRow_ also
  // removes that space.
  thinkingRow_ = assistant_->addContent(thinkingHolder_, 0, 12);
  message_ = new PaletteLabel({}, ui::fontOfSize(13), ui::PaletteColor::primaryLabel, assistant_);
  message_->setWraps();
  assistant_->addContent(message_);
  footerHolder_ = new QWidget(assistant_);
  auto* footerColumn = new QVBoxLayout(footerHolder_);
  footerColumn->setContentsMargins(0, 4, 0, 0);
  assistant_->addContent(footerHolder_);
  column->addWidget(assistant_);

  // Everything starts hidden and entry_ starts default, so a first setEntry with a default entry
  // returns early and leaves the view empty.
  thinkingRow_->hide();
  message_->hide();
  footerHolder_->hide();
  you_->hide();
  assistant_->hide();
}

bool MessageView::showsYou() const {
  return !you_->isHidden();
}

bool MessageView::showsAssistant() const {
  return !assistant_->isHidden();
}

void MessageView::setEntry(const CompletedEntry& entry) {
  if (entry == entry_) return;
  entry_ = entry;
  you_->setVisible(entry.showsYou());
  prompt_->setContent(entry.prompt);

  assistant_->setVisible(entry.showsAssistant());
  // Once built, the thinking view stays; a later entry without thinking hides its row and clears
  // its text through setThinking(nullopt).
  if (entry.thinking && !thinking_) {
    thinking_ = new ThinkingTokensInnerView(scheduler_, thinkingHolder_);
    thinkingHolder_->layout()->addWidget(thinking_);
  }
  if (thinking_) thinking_->setThinking(entry.thinking);
  thinkingRow_->setVisible(entry.thinking.has_value());
  message_->setText(entry.message.value_or(QString()));
  message_->setVisible(entry.message.has_value());
  setFooter(entry.footer);
}

void MessageView::setFooter(const EditFooter& footer) {
  if (footer.kind == EditFooter::Kind::editStatus) {
    // qobject_cast gives null when there is no footer or it is a banner, so those cases fall
    // through and a new widget is built.
    if (auto* status = qobject_cast<EditStatusView*>(footer_)) {
      status->setCounts(footer.counts);
      return;
    }
  }
  if (footer_) {
    // Hidden at once because deleteLater frees the widget only when control returns to the event
    // loop; clearing footer_ lets the switch build the new one.
    footer_->hide();
    footer_->deleteLater();
    footer_ = nullptr;
  }
  switch (footer.kind) {
    case EditFooter::Kind::none:
      break;
    case EditFooter::Kind::applied:
      footer_ = new AppliedEditsBanner(footer.appName, WriteBackStatus::written, footerHolder_);
      break;
    case EditFooter::Kind::writeBackFailed:
      footer_ = new AppliedEditsBanner(footer.appName, WriteBackStatus::failed, footerHolder_);
      break;
    case EditFooter::Kind::editStatus:
      footer_ = new EditStatusView(footer.counts, false, footerHolder_);
      break;
  }
  if (footer_)
    static_cast<QVBoxLayout*>(footerHolder_->layout())->addWidget(footer_, 0, Qt::AlignLeading);
  // Kind::none leaves footer_ null, so the holder and its 4 px top margin stay hidden.
  footerHolder_->setVisible(footer_ != nullptr);
}

}  // namespace velto
