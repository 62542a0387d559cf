#include "prompt/transcript/TranscriptStyle.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "prompt/transcript/TranscriptText.h"
#include "ui/IconRegistry.h"

namespace velto {

namespace {

QColor withOpacity(QColor color, qreal opacity) {
  color.setAlphaF(float(color.alphaF() * opacity));
  return color;
}

QTextOption wrappedTextOption(Qt::LayoutDirection direction,
                              QTextOption::WrapMode mode = QTextOption::WordWrap) {
  QTextOption option(Qt::AlignLeading | Qt::AlignTop);
  option.setWrapMode(mode);
  option.setTextDirection(direction);
  return option;
}

// Lays the text out in lines of the width as a word-wrapped label does (a line break starts a
// line; each line is preceded by the font's leading) and gives the height of all lines. A word
// wider than the line by itself breaks where it reaches the edge, so no text runs past it: the
// lines fall where QTextOption::WrapAtWordBoundaryOrAnywhere puts them, but that mode measures
// the rest of such a word again for each of its lines (a 10,000-character word took 11 ms at
// one width), where here it is measured once.
qreal layOutLines(QTextLayout& layout, int width) {
  const qreal leading = QFontMetricsF(layout.font()).leading();
  const QTextOption words = layout.textOption();
  QTextOption anywhere = words;
  anywhere.setWrapMode(QTextOption::WrapAnywhere);
  const QString& text = layout.text();
  std::optional<QTextBoundaryFinder> breaks;
  qsizetype wordEnd = -1;  // the end of the word too wide for a line, while in it
  const auto layOut = [&](QTextLine& line, const QTextOption& option) {
    layout.setTextOption(option);
    line.setLineWidth(width);
  };
  qreal y = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    if (line.textStart() < wordEnd) {
      layOut(line, anywhere);
      // The word ends inside the line: what follows it wraps at words again.
      if (wordEnd < line.textStart() + line.textLength()) layOut(line, words);
    } else {
      layOut(line, words);
    }
    if (line.naturalTextWidth() > width && line.textLength() > 1) {
      // A word wider than the line (it starts the line, or it would have gone to the next).
      if (!breaks) breaks.emplace(QTextBoundaryFinder::Line, text);
      breaks->setPosition(line.textStart());
      wordEnd = breaks->toNextBoundary();
      if (wordEnd < 0) wordEnd = text.size();
      layOut(line, anywhere);
    }
    y += leading;
    line.setPosition({0, y});
    y += line.height();
  }
  layout.endLayout();
  layout.setTextOption(words);
  return y;
}

}  // namespace

// Whole lines of the shown text, laid out together.
struct PaletteLabel::Piece {
  qsizetype start = 0;  // in the shown text
  QTextLayout layout;
  QHash<int, qreal> heights;  // by width
  int laidOutWidth = -1;      // what `layout` holds
};

struct PaletteLabel::Wrapped {
  QString text;
  QFont font;
  Qt::LayoutDirection direction = Qt::LeftToRight;
  // Each line of the text as shownLine gives it, the lines joined by line separators.
  QString shown;
  qsizetype lastLine = 0;       // where the text's last line starts
  qsizetype lastShownLine = 0;  // and where it starts in `shown`
  // Whole lines, a piece closed at the first line break after kPieceCharacters. A text that grows
  // at its end lays out its last piece again and what was added, never what came before.
  std::vector<std::unique_ptr<Piece>> pieces;
  QHash<int, int> heights;  // of all pieces, by width
  int laidOutWidth = -1;    // the width last asked for

  // Brings the pieces up to `now`, which starts with `text`: the old last line and what follows
  // it are cut and split again, and the last piece (which holds that line) is made again.
  void extend(const QString& now) {
    const qsizetype searchFrom = text.size();  // the last line held no line break
    text = now;
    shown.truncate(lastShownLine);
    for (qsizetype start = lastLine, from = searchFrom;;) {
      qsizetype end = now.indexOf(u'\n', from);
      if (end < 0) end = now.size();
      lastLine = start;
      lastShownLine = shown.size();
      shown += shownLine(QStringView(now).sliced(start, end - start));
      if (end == now.size()) break;
      shown += QChar::LineSeparator;
      start = from = end + 1;
    }
    qsizetype pieceStart = 0;
    if (!pieces.empty()) {
      pieceStart = pieces.back()->start;
      pieces.pop_back();
    }
    for (qsizetype at = pieceStart;;) {
      const qsizetype lineBreak = shown.indexOf(QChar::LineSeparator, at);
      if (lineBreak < 0) {
        addPiece(pieceStart, shown.size());
        break;
      }
      if (lineBreak - pieceStart >= kPieceCharacters) {
        addPiece(pieceStart, lineBreak);
        pieceStart = lineBreak + 1;
      }
      at = lineBreak + 1;
    }
    heights.clear();
  }

  void addPiece(qsizetype start, qsizetype end) {
    auto piece = std::make_unique<Piece>();
    piece->start = start;
    piece->layout.setText(shown.sliced(start, end - start));
    piece->layout.setFont(font);
    piece->layout.setTextOption(wrappedTextOption(direction));
    // Shaped again when painted: only the pieces in view are, and a long text keeps no glyphs.
    piece->layout.setCacheEnabled(false);
    pieces.push_back(std::move(piece));
  }
};

PaletteLabel::PaletteLabel(const QString& text, const QFont& font, ui::PaletteColor color,
                           QWidget* parent, qreal opacity)
    : ui::Label(text, font, color, parent, opacity) {}

PaletteLabel::~PaletteLabel() = default;

void PaletteLabel::setWraps() {
  wraps_ = true;
  setWordWrap(true);
  setAlignment(Qt::AlignLeading | Qt::AlignTop);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

PaletteLabel::Wrapped& PaletteLabel::wrapped() const {
  const QString& now = text();
  if (wrapped_ && wrapped_->font == font() && wrapped_->direction == layoutDirection()) {
    if (wrapped_->text == now) return *wrapped_;
    // A streamed text grows at its end: what came before keeps its pieces.
    if (now.size() > wrapped_->text.size() && now.startsWith(wrapped_->text)) {
      wrapped_->extend(now);
      return *wrapped_;
    }
  }
  wrapped_ = std::make_unique<Wrapped>();
  wrapped_->font = font();
  wrapped_->direction = layoutDirection();
  wrapped_->extend(now);
  return *wrapped_;
}

void PaletteLabel::takeLayoutOf(PaletteLabel& other) {
  if (!wraps_ || !other.wraps_ || !other.wrapped_) return;
  const Wrapped& theirs = *other.wrapped_;
  if (theirs.font != font() || theirs.direction != layoutDirection() ||
      !text().startsWith(theirs.text)) {
    return;
  }
  wrapped_ = std::move(other.wrapped_);
  updateGeometry();
}

const QTextLayout& PaletteLabel::laidOut(Piece& piece, int width) const {
  if (piece.laidOutWidth != width) {
    piece.heights.insert(width, layOutLines(piece.layout, width));
    piece.laidOutWidth = width;
    laidOutCharacters_ += piece.layout.text().size();
  }
  return piece.layout;
}

qreal PaletteLabel::heightOf(Piece& piece, int width) const {
  if (const auto known = piece.heights.constFind(width); known != piece.heights.cend()) {
    return *known;
  }
  if (piece.laidOutWidth < 0) {
    laidOut(piece, width);
    return piece.heights.value(width);
  }
  // Another width than the one painted (the layout around asks at the width of the size hint
  // too): measured apart, so the lines painted stay laid out.
  QTextLayout measured(piece.layout.text(), piece.layout.font());
  measured.setTextOption(piece.layout.textOption());
  const qreal height = layOutLines(measured, width);
  laidOutCharacters_ += measured.text().size();
  piece.heights.insert(width, height);
  return height;
}

int PaletteLabel::heightForWidth(int width) const {
  if (!wraps_ || text().isEmpty()) return ui::Label::heightForWidth(width);
  const QMargins margins = contentsMargins();
  const int inner = std::max(0, width - margins.left() - margins.right());
  Wrapped& text = wrapped();
  text.laidOutWidth = inner;
  auto known = text.heights.constFind(inner);
  if (known == text.heights.cend()) {
    qreal height = 0;
    for (const auto& piece : text.pieces)
      height += heightOf(*piece, inner);
    known = text.heights.insert(inner, int(std::ceil(height)));
  }
  return *known + margins.top() + margins.bottom();
}

QString PaletteLabel::shownText() const {
  if (!wraps_ || text().isEmpty()) return ui::Label::shownText();
  return wrapped().shown;
}

QSize PaletteLabel::minimumSizeHint() const {
  if (!wraps_ || text().isEmpty()) return ui::Label::minimumSizeHint();
  // One line high and as narrow as asked: the label's own measures would lay the whole text out
  // at every width it tries (its longest word included, a whole unbroken stream).
  const QMargins margins = contentsMargins();
  return {margins.left() + margins.right(),
          fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize PaletteLabel::sizeHint() const {
  if (!wraps_ || text().isEmpty()) return ui::Label::sizeHint();
  // A wrapped text asks for a width of 80 average characters whatever it says, so that the
  // column around it is not measured at a new width each time a streaming text grows. Its
  // height is the one for the width it was last asked about.
  const int width = std::min(80 * fontMetrics().averageCharWidth(), maximumWidth());
  const QMargins margins = contentsMargins();
  const Wrapped& text = wrapped();
  const int height = text.laidOutWidth >= 0
                         ? heightForWidth(text.laidOutWidth + margins.left() + margins.right()) -
                               margins.top() - margins.bottom()
                         : fontMetrics().height();
  return {width, height + margins.top() + margins.bottom()};
}

void PaletteLabel::paintEvent(QPaintEvent* event) {
  if (!wraps_ || text().isEmpty()) {
    ui::Label::paintEvent(event);
    return;
  }
  const QRect area = contentsRect();
  Wrapped& text = wrapped();
  text.laidOutWidth = area.width();
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QRectF exposed = QRectF(event->rect()).translated(-area.topLeft());
  qreal top = 0;
  for (const auto& piece : text.pieces) {
    if (top > exposed.bottom()) break;
    const qreal height = heightOf(*piece, area.width());
    if (top + height >= exposed.top()) {
      const QTextLayout& layout = laidOut(*piece, area.width());
      for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (top + line.rect().bottom() < exposed.top()) continue;
        if (top + line.rect().top() > exposed.bottom()) break;
        line.draw(&painter, QPointF(area.topLeft()) + QPointF(0, top));
      }
    }
    top += height;
  }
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
