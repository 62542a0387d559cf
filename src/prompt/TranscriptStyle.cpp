#include "prompt/TranscriptStyle.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/IconRegistry.h"

namespace velto {

namespace {

QColor withOpacity(QColor color, qreal opacity) {
  color.setAlphaF(float(color.alphaF() * opacity));
  return color;
}

}  // namespace

PaletteLabel::PaletteLabel(const QString& text, const QFont& font, ui::PaletteColor color,
                           QWidget* parent, qreal opacity)
    : QLabel(parent), color_(color), opacity_(opacity) {
  setTextFormat(Qt::PlainText);
  setForegroundRole(QPalette::WindowText);
  setText(text);
  setFont(font);
  applyColor();
  ui::Palette::onChange(this, [this](Appearance) { applyColor(); });
}

void PaletteLabel::setColor(ui::PaletteColor color, qreal opacity) {
  color_ = color;
  opacity_ = opacity;
  applyColor();
}

void PaletteLabel::setWraps() {
  setWordWrap(true);
  setAlignment(Qt::AlignLeading | Qt::AlignTop);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void PaletteLabel::applyColor() {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, withOpacity(ui::Palette::color(color_), opacity_));
  setPalette(colours);
}

SymbolLabel::SymbolLabel(const QString& name, int side, ui::PaletteColor color, QWidget* parent)
    : QLabel(parent), name_(name), side_(side), color_(color) {
  setFixedSize(side, side);
  setAccessibleName(name);
  render();
  ui::Palette::onChange(this, [this](Appearance) { render(); });
}

void SymbolLabel::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  setAccessibleName(name);
  render();
}

void SymbolLabel::setColor(ui::PaletteColor color) {
  color_ = color;
  render();
}

void SymbolLabel::render() {
  setPixmap(ui::IconRegistry::pixmap(name_, QSize(side_, side_), ui::Palette::color(color_),
                                     devicePixelRatioF()));
}

RoundedFrame::RoundedFrame(Look look, QWidget* parent) : QWidget(parent), look_(look) {}

void RoundedFrame::paint(QPainter& painter, const QRectF& rect, const Look& look) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal inset = look.stroke ? look.strokeWidth / 2 : 0;
  const QRectF shape = rect.adjusted(inset, inset, -inset, -inset);
  QPainterPath path;
  path.addRoundedRect(shape, look.radius, look.radius);
  if (look.fill) {
    painter.fillPath(path, withOpacity(ui::Palette::color(*look.fill), look.fillOpacity));
  }
  if (look.stroke) {
    QPen pen(withOpacity(ui::Palette::color(*look.stroke), look.strokeOpacity), look.strokeWidth);
    painter.strokePath(path, pen);
  }
  painter.restore();
}

void RoundedFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, rect(), look_);
}

}  // namespace velto
