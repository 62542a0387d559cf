#include "prompt/transcript/ErrorBadgeView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPainter>

#include "ui/TextStyles.h"

namespace velto {

namespace {

// "Retry" with its arrow, outlined, without the platform's button chrome.
class RetryButton : public QAbstractButton {
 public:
  explicit RetryButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // The texts inside take the window's roles, so they draw in the colours they are given and
    // not in the button text colour a button's background role would hand them.
    setBackgroundRole(QPalette::Window);
    const QFont caption = ui::font(ui::TextStyle::caption);
    const QString text = QCoreApplication::translate("ErrorBadgeView", "Retry");
    setText(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    row->addWidget(new SymbolLabel(QStringLiteral("arrow.clockwise"),
                                   QFontInfo(caption).pixelSize(),
                                   ui::PaletteColor::secondaryForeground, this));
    row->addWidget(new PaletteLabel(text, caption, ui::PaletteColor::secondaryForeground, this));
    for (QWidget* child : findChildren<QWidget*>()) {
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    RoundedFrame::paint(painter, rect(), {.radius = 4, .stroke = ui::PaletteColor::borderOutline});
  }
};

}  // namespace

ErrorBadgeView::ErrorBadgeView(const QString& errorMessage, QWidget* parent)
    : RoundedFrame({.radius = 4, .stroke = ui::PaletteColor::borderOutline}, parent) {
  const QFont caption = ui::font(ui::TextStyle::caption);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(8);
  row->addWidget(new SymbolLabel(QStringLiteral("xmark"), QFontInfo(caption).pixelSize(),
                                 ui::PaletteColor::systemRed, this),
                 0, Qt::AlignVCenter);
  message_ = new PaletteLabel(errorMessage, caption, ui::PaletteColor::mutedForeground, this);
  message_->setWraps();
  message_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  row->addWidget(message_, 1);
  retry_ = new RetryButton(this);
  connect(retry_, &QAbstractButton::clicked, this, &ErrorBadgeView::retryRequested);
  row->addWidget(retry_, 0, Qt::AlignVCenter);
}

QString ErrorBadgeView::errorMessage() const {
  return message_->text();
}

void ErrorBadgeView::setErrorMessage(const QString& errorMessage) {
  message_->setText(errorMessage);
}

}  // namespace velto
