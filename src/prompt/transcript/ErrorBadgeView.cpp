/*
 * Builds an outlined badge with a red cross, the wrapped error text and a Retry button. Presses on
 * Retry are passed on as retryRequested. setRetryable() shows or hides the button.
 */
#include "prompt/transcript/ErrorBadgeView.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QHBoxLayout>

#include "ui/Button.h"
#include "ui/TextStyles.h"

namespace velto {

ErrorBadgeView::ErrorBadgeView(const QString& errorMessage, QWidget* parent)
    : RoundedFrame({.radius = 4, .stroke = ui::PaletteColor::borderOutline}, parent) {
  const QFont caption = ui::font(ui::TextStyle::caption);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(8);
  // The cross is sized to the caption font's pixel size so it matches the text's height.
  row->addWidget(new SymbolLabel(QStringLiteral("xmark"), QFontInfo(caption).pixelSize(),
                                 ui::PaletteColor::systemRed, this),
                 0, Qt::AlignVCenter);
  message_ = new PaletteLabel(errorMessage, caption, ui::PaletteColor::mutedForeground, this);
  message_->setWraps();
  message_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  // The stretch factor of 1 gives the message all spare width, so it wraps while the icon and
  // button keep their natural sizes.
  row->addWidget(message_, 1);
  // "Retry" with its arrow.
  retry_ = new ui::Button(ui::Button::Style::outlined(),
                          {.symbol = QStringLiteral("arrow.clockwise"),
                           .caption = QCoreApplication::translate("ErrorBadgeView", "Retry")},
                          this);
  connect(retry_, &QAbstractButton::clicked, this, &ErrorBadgeView::retryRequested);
  row->addWidget(retry_, 0, Qt::AlignVCenter);
}

QString ErrorBadgeView::errorMessage() const {
  return message_->text();
}

void ErrorBadgeView::setErrorMessage(const QString& errorMessage) {
  message_->setText(errorMessage);
}

void ErrorBadgeView::setRetryable(bool retryable) {
  // Hiding the button, rather than disabling it, also removes its space from the row.
  retry_->setVisible(retryable);
}

}  // namespace velto
