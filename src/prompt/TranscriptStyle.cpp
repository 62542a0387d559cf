#include "prompt/TranscriptStyle.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

#include "prompt/TranscriptText.h"
#include "ui/IconRegistry.h"

namespace velto {

namespace {

QColor withOpacity(QColor color, qreal opacity) {
  color.setAlphaF(float(color.alphaF() * opacity));
  return color;
}

// Lays the text out in lines of the width as a word-wrapped label does (a line break starts a
// line; each line is preceded by the font's leading) and gives the height of all lines.
int layOutLines(QTextLayout& layout, int width) {
  const qreal leading = QFontMetricsF(layout.font()).leading();
  qreal y = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    y += leading;
    line.setPosition({0, y});
    y += line.height();
  }
  layout.endLayout();
  return int(std::ceil(y));
}

}  // namespace

struct PaletteLabel::Wrapped {
  QString text;
  QFont font;
  Qt::LayoutDirection direction = Qt::LeftToRight;
  QHash<int, int> heights;  // by width
  QTextLayout layout;
  int laidOutWidth = -1;
};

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

PaletteLabel::~PaletteLabel() = default;

void PaletteLabel::setWraps() {
  wraps_ = true;
  setWordWrap(true);
  setAlignment(Qt::AlignLeading | Qt::AlignTop);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

PaletteLabel::Wrapped& PaletteLabel::wrapped() const {
  if (wrapped_ && wrapped_->text == text() && wrapped_->font == font() &&
      wrapped_->direction == layoutDirection()) {
    return *wrapped_;
  }
  wrapped_ = std::make_unique<Wrapped>();
  wrapped_->text = text();
  wrapped_->font = font();
  wrapped_->direction = layoutDirection();
  // Each line laid out whole: one too long to lay out is cut, with its length said.
  QString shown;
  const QString& full = wrapped_->text;
  for (qsizetype start = 0; start <= full.size();) {
    qsizetype end = full.indexOf(u'\n', start);
    if (end < 0) end = full.size();
    if (start > 0) shown += QChar::LineSeparator;
    shown += shownLine(QStringView(full).sliced(start, end - start));
    start = end + 1;
  }
  QTextOption option(Qt::AlignLeading | Qt::AlignTop);
  option.setWrapMode(QTextOption::WordWrap);
  option.setTextDirection(layoutDirection());
  wrapped_->layout.setText(shown);
  wrapped_->layout.setFont(font());
  wrapped_->layout.setTextOption(option);
  wrapped_->layout.setCacheEnabled(true);
  return *wrapped_;
}

const QTextLayout& PaletteLabel::laidOut(int width) const {
  Wrapped& text = wrapped();
  if (text.laidOutWidth != width) {
    text.heights.insert(width, layOutLines(text.layout, width));
    text.laidOutWidth = width;
  }
  return text.layout;
}

int PaletteLabel::heightForWidth(int width) const {
  if (!wraps_ || text().isEmpty()) return QLabel::heightForWidth(width);
  const QMargins margins = contentsMargins();
  const int inner = std::max(0, width - margins.left() - margins.right());
  const Wrapped& text = wrapped();
  if (!text.heights.contains(inner)) laidOut(inner);
  return text.heights.value(inner) + margins.top() + margins.bottom();
}

QString PaletteLabel::shownText() const {
  if (!wraps_ || text().isEmpty()) return text();
  return wrapped().layout.text();
}

QSize PaletteLabel::minimumSizeHint() const {
  if (!wraps_ || text().isEmpty()) return QLabel::minimumSizeHint();
  // One line high and as narrow as asked: the label's own measures would lay the whole text out
  // at every width it tries (its longest word included, a whole unbroken stream).
  const QMargins margins = contentsMargins();
  return {margins.left() + margins.right(),
          fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize PaletteLabel::sizeHint() const {
  if (!wraps_ || text().isEmpty()) return QLabel::sizeHint();
  // A wrapped text asks for a width of 80 average characters whatever it says, so that the
  // column around it is not measured at a new width each time a streaming text grows. Its
  // height is the one known for the width it was last laid out at.
  const int width = std::min(80 * fontMetrics().averageCharWidth(), maximumWidth());
  const QMargins margins = contentsMargins();
  const Wrapped& text = wrapped();
  const int height =
      text.laidOutWidth >= 0 ? text.heights.value(text.laidOutWidth) : fontMetrics().height();
  return {width, height + margins.top() + margins.bottom()};
}

void PaletteLabel::paintEvent(QPaintEvent* event) {
  if (!wraps_ || text().isEmpty()) {
    QLabel::paintEvent(event);
    return;
  }
  const QRect area = contentsRect();
  const QTextLayout& layout = laidOut(area.width());
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QRectF exposed = QRectF(event->rect()).translated(-area.topLeft());
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    if (line.rect().bottom() < exposed.top()) continue;
    if (line.rect().top() > exposed.bottom()) break;
    line.draw(&painter, area.topLeft());
  }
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
