#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <functional>

#include "ui/Palette.h"

namespace velto::ui {

// A colour looked up when it is drawn, so that it follows the appearance.
using ColorSource = std::function<QColor()>;

// The palette colour in the appearance the views follow, at an opacity.
ColorSource paletteSource(PaletteColor color, qreal opacity = 1.0);

// A text in a font and a colour that follows the appearance: the colour is looked up again on
// every change of the palette's appearance. The text is shown as plain text (what a user, a
// document or the backend wrote is never read as markup). An elided label keeps to one line,
// cut with an ellipsis at its end where it is narrower than its text; text() keeps the whole of
// it, and it asks for its whole width but takes any.
class Label : public QLabel {
  Q_OBJECT

 public:
  // In the font and the colour of the widget it is put in, until it is given its own.
  explicit Label(const QString& text = QString(), QWidget* parent = nullptr);
  Label(const QString& text, const QFont& font, ColorSource color, QWidget* parent = nullptr);
  Label(const QString& text, const QFont& font, PaletteColor color, QWidget* parent = nullptr,
        qreal opacity = 1.0);

  void setColor(ColorSource color);
  void setColor(PaletteColor color, qreal opacity = 1.0);
  QColor color() const;

  void setElided(bool elided);
  bool isElided() const { return elided_; }
  // What an elided label shows at its current width; the text otherwise.
  virtual QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyColor();

  ColorSource color_;
  bool elided_ = false;
};

// A symbol of the IconRegistry in one tint, re-tinted when the appearance changes.
class SymbolLabel : public QLabel {
  Q_OBJECT

 public:
  SymbolLabel(const QString& name, int side, Tint color, QWidget* parent = nullptr);

  const QString& name() const { return name_; }
  void setName(const QString& name);
  void setColor(Tint color);

 private:
  void render();

  QString name_;
  int side_;
  Tint color_;
};

}  // namespace velto::ui
