#pragma once

#include <QLabel>
#include <QWidget>
#include <memory>
#include <optional>

#include "ui/Palette.h"

class QTextLayout;

namespace velto {

// The building blocks the transcript and the banner draw with. Each takes its colours from the
// palette when it paints or when the appearance changes, so it follows the desktop.

// A text in one palette colour, shown as plain text: what the backend or the user wrote is never
// read as markup.
class PaletteLabel : public QLabel {
  Q_OBJECT

 public:
  PaletteLabel(const QString& text, const QFont& font, ui::PaletteColor color,
               QWidget* parent = nullptr, qreal opacity = 1.0);

  ~PaletteLabel() override;

  void setColor(ui::PaletteColor color, qreal opacity = 1.0);
  // Wrapped lines, aligned to the leading edge, as wide as the row allows. A wrapped text is
  // laid out once for a width and painted only where exposed, so an answer of thousands of
  // lines costs the transcript nothing while another entry streams; a line longer than
  // kLongestShownLine shows that much, then its length.
  void setWraps();

  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The text as a wrapped label draws it: each line cut after kLongestShownLine characters, with
  // its length said.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Wrapped;
  void applyColor();
  // The wrapped text and what is known of it, kept until the text, font or direction changes.
  Wrapped& wrapped() const;
  // The wrapped text laid out for the width (its height then known for that width).
  const QTextLayout& laidOut(int width) const;

  ui::PaletteColor color_;
  qreal opacity_;
  bool wraps_ = false;
  mutable std::unique_ptr<Wrapped> wrapped_;
};

// A symbol of the IconRegistry in one palette colour.
class SymbolLabel : public QLabel {
  Q_OBJECT

 public:
  SymbolLabel(const QString& name, int side, ui::PaletteColor color, QWidget* parent = nullptr);

  const QString& name() const { return name_; }
  void setName(const QString& name);
  void setColor(ui::PaletteColor color);

 private:
  void render();

  QString name_;
  int side_;
  ui::PaletteColor color_;
};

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
