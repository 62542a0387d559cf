/*
 * Shows a prompt and its optional additional information as two wrapping labels stacked 8 pixels
 * apart, the second smaller and muted.
 */
#include "prompt/transcript/UserPromptView.h"

#include <QVBoxLayout>

#include "prompt/transcript/TranscriptStyle.h"
#include "ui/TextStyles.h"

namespace velto {

UserPromptView::UserPromptView(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  prompt_ = new PaletteLabel({}, ui::fontOfSize(13), ui::PaletteColor::baseForeground, this);
  prompt_->setWraps();
  column->addWidget(prompt_);
  additionalInfo_ =
      new PaletteLabel({}, ui::fontOfSize(10), ui::PaletteColor::mutedForeground, this);
  additionalInfo_->setWraps();
  // Hidden until setContent is given non-empty additional information.
  additionalInfo_->hide();
  column->addWidget(additionalInfo_);
}

void UserPromptView::setContent(const QString& prompt, const QString& additionalInfo) {
  if (prompt_->text() != prompt) prompt_->setText(prompt);
  if (additionalInfo_->text() != additionalInfo) additionalInfo_->setText(additionalInfo);
  additionalInfo_->setVisible(!additionalInfo.isEmpty());
}

QString UserPromptView::prompt() const {
  return prompt_->text();
}

QString UserPromptView::additionalInfo() const {
  // Visibility is taken relative to this view, so the answer holds while the whole bubble is
  // hidden. Hidden information reads as empty whatever text the label still holds.
  return additionalInfo_->isVisibleTo(this) ? additionalInfo_->text() : QString();
}

}  // namespace velto
