/*
 * A tinted rounded frame whose column holds a small title label and then the content rows added
 * through addContent.
 */
#include "prompt/transcript/TranscriptBubble.h"

#include <QVBoxLayout>

#include "ui/TextStyles.h"

namespace velto {

TranscriptBubble::TranscriptBubble(const QString& title, QWidget* parent)
    : RoundedFrame({.radius = 8, .fill = ui::PaletteColor::borderOutline, .fillOpacity = 0.6},
                   parent) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(12, 12, 12, 12);
  column_->setSpacing(8);
  column_->addWidget(new PaletteLabel(title, ui::fontOfSize(11, QFont::DemiBold),
                                      ui::PaletteColor::secondaryLabel, this));
}

QWidget* TranscriptBubble::addContent(QWidget* content, int spaceAbove, int spaceBelow) {
  // Without extra space the content is its own row; otherwise a holder with those top and bottom
  // margins wraps it, and the holder is returned so hiding it hides the space too.
  if (spaceAbove == 0 && spaceBelow == 0) {
    column_->addWidget(content);
    return content;
  }
  auto* holder = new QWidget(this);
  auto* padding = new QVBoxLayout(holder);
  padding->setContentsMargins(0, spaceAbove, 0, spaceBelow);
  padding->addWidget(content);
  column_->addWidget(holder);
  return holder;
}

}  // namespace velto
