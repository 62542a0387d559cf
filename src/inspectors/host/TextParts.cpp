#include "inspectors/host/TextParts.h"

#include <QPainter>
#include <QPalette>

namespace velto {

void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette colours = widget->palette();
  colours.setColor(QPalette::WindowText, colour);
  colours.setColor(QPalette::Text, colour);
  colours.setColor(QPalette::ButtonText, colour);
  widget->setPalette(colours);
}

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
  auto* shown = new QLabel(text, parent);
  shown->setTextFormat(Qt::PlainText);
  shown->setFont(font);
  return shown;
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setText(text);
}

QSize ElidedLabel::minimumSizeHint() const {
  return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
  return {fontMetrics().horizontalAdvance(text()), QLabel::sizeHint().height()};
}

QString ElidedLabel::shownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace velto
