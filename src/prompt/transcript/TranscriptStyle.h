#pragma once

#include <QLabel>
#include <QWidget>
#include <memory>
#include <optional>

#include "ui/Label.h"
#include "ui/Palette.h"

class QTextLayout;

namespace velto {

// The building blocks the transcript and the banner draw with. Each takes its colours from the
// palette when it paints or when the appearance changes, so it follows the desktop.

// A label of the kit that can also wrap a long, growing text cheaply.
class PaletteLabel : public ui::Label {
  Q_OBJECT

 public:
  PaletteLabel(const QString& text, const QFont& font, ui::PaletteColor color,
               QWidget* parent = nullptr, qreal opacity = 1.0);

  // A wrapped text's lines are laid out in pieces of whole lines, each piece closed at the first
  // line break after this many characters.
  static constexpr qsizetype kPieceCharacters = 2'000;

  ~PaletteLabel() override;

  // Wrapped lines, aligned to the leading edge, as wide as the row allows; a word wider than the
  // row breaks where it reaches the edge. A wrapped text is laid out in pieces of whole lines,
  // each once for a width, and painted only where exposed, so an answer of thousands of lines
  // costs the transcript nothing while another entry streams, and a text that grows at its end
  // lays out only its last piece and what was added; a line longer than kLongestShownLine shows
  // that much, then its length.
  void setWraps();

  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The text as a wrapped label draws it: each line cut after kLongestShownLine characters, with
  // its length said.
  QString shownText() const override;
  // Takes over what `other` laid out, when this label's text is the other's or continues it (a
  // message whose live entry becomes a completed one): a long text is not laid out again whole.
  void takeLayoutOf(PaletteLabel& other);
  // The characters laid out since the label was made: what showing its texts has cost.
  qsizetype laidOutCharacters() const { return laidOutCharacters_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Piece;
  struct Wrapped;
  // The wrapped text and what is known of it, brought up to the label's text: kept while the
  // text, font and direction stay, extended at its end when the text only grew there.
  Wrapped& wrapped() const;
  // The piece's height at the width, laid out only the first time that width is asked.
  qreal heightOf(Piece& piece, int width) const;
  // The piece laid out at the width, for painting.
  const QTextLayout& laidOut(Piece& piece, int width) const;

  bool wraps_ = false;
  mutable std::unique_ptr<Wrapped> wrapped_;
  mutable qsizetype laidOutCharacters_ = 0;
};

using ui::SymbolLabel;

// A rounded rectangle behind its children: a fill, a border, or both, in palette colours.
class RoundedFrame : public QWidget {
  Q_OBJECT

 public:
  struct Look {
    qreal radius = 4;
    std::optional<ui::PaletteColor> fill;
    qreal fillOpacity = 1.0;
    std::optional<ui::PaletteColor> stroke;
    qreal strokeWidth = 1.0;
    qreal strokeOpacity = 1.0;
  };

  explicit RoundedFrame(Look look, QWidget* parent = nullptr);

  const Look& look() const { return look_; }
  // Paints the look into the rectangle, the border inside its edge.
  static void paint(QPainter& painter, const QRectF& rect, const Look& look);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Look look_;
};

}  // namespace velto
