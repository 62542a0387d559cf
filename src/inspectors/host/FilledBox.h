#pragma once

#include <QWidget>
#include <optional>
#include <utility>

#include "ui/Palette.h"

namespace velto {

// A rounded area filled with a palette colour (read when painted, so it follows the
// appearance), optionally outlined, around its layout.
class FilledBox : public QWidget {
 public:
  FilledBox(ui::PaletteColor fill, qreal alpha, qreal radius, QWidget* parent = nullptr);

  void setOutline(ui::PaletteColor color, qreal alpha);
  void setFill(ui::PaletteColor fill, qreal alpha);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ui::PaletteColor fill_;
  qreal alpha_;
  qreal radius_;
  std::optional<std::pair<ui::PaletteColor, qreal>> outline_;
};

// A one-pixel line across its parent in the palette's border colour.
class Divider : public QWidget {
 public:
  explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace velto
