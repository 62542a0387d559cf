/*
 * Builds a row with an outlined pill whose text pieces come from editStatusPieces(). Any change to
 * the counts rebuilds the pill's labels from scratch. While streaming, a dots spinner sits before
 * the pill. The spinner's existence is the only record of the streaming state.
 */
#include "prompt/transcript/EditStatusView.h"

#include <QHBoxLayout>

#include "prompt/transcript/TranscriptStyle.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"

namespace velto {

EditStatusView::EditStatusView(const EditCounts& counts, bool streaming, QWidget* parent)
    : QWidget(parent), counts_(counts) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(8);
  pill_ = new RoundedFrame(
      {.radius = 4, .stroke = ui::PaletteColor::secondaryForeground, .strokeOpacity = 0.8}, this);
  pieces_ = new QHBoxLayout(pill_);
  pieces_->setContentsMargins(8, 4, 8, 4);
  // The pieces carry their own blanks: a gap between them would read as one more.
  pieces_->setSpacing(0);
  row_->addWidget(pill_);
  row_->addStretch(1);
  rebuildPill();
  setStreaming(streaming);
}

void EditStatusView::setCounts(const EditCounts& counts) {
  // Equal counts skip the rebuild, so repeated updates during streaming cost nothing.
  if (counts == counts_) return;
  counts_ = counts;
  rebuildPill();
}

bool EditStatusView::isStreaming() const {
  // The QPointer becomes null once the spinner is deleted, so it doubles as the streaming flag.
  return !indicator_.isNull();
}

void EditStatusView::setStreaming(bool streaming) {
  if (streaming == isStreaming()) return;
  if (streaming) {
    indicator_ = new ui::Spinner(ui::Spinner::editStatusDots(), this);
    indicator_->setObjectName(QStringLiteral("editStatusDots"));
    // Index 0 places the dots before the pill.
    row_->insertWidget(0, indicator_);
  } else {
    delete indicator_;
  }
}

QStringList EditStatusView::pieces() const {
  QStringList texts;
  for (int i = 0; i < pieces_->count(); ++i) {
    texts.append(static_cast<QLabel*>(pieces_->itemAt(i)->widget())->text());
  }
  return texts;
}

void EditStatusView::rebuildPill() {
  // takeAt(0) returns null once the layout is empty, which ends the loop; both the widget and its
  // layout item are deleted.
  while (QLayoutItem* item = pieces_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QStringList texts = editStatusPieces(counts_);
  const QFont medium = ui::fontOfSize(11, QFont::Medium);
  const QFont regular = ui::fontOfSize(11);
  for (qsizetype i = 0; i < texts.size(); ++i) {
    const QString& text = texts[i];
    // The brackets and the comma are regular; only the opening bracket is at full strength.
    const QString mark = text.trimmed();
    const bool punctuation = mark == u"(" || mark == u")" || mark == u",";
    const qreal opacity = i == 1 ? 1.0 : 0.8;
    pieces_->addWidget(new PaletteLabel(text, punctuation ? regular : medium,
                                        ui::PaletteColor::secondaryForeground, pill_, opacity));
  }
}

}  // namespace velto
