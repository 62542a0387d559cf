#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "ui/Palette.h"

class QVariantAnimation;

namespace velto {

// What one chip of the context row shows: an icon, a caption and, where there is one, a key
// hint, on a background inside a 1 px border.
struct ChipFace {
  QString icon;
  QString caption;
  QStringList hintKeys;  // empty: no hint
  ui::PaletteColor hintColor = ui::PaletteColor::mutedForeground;
  std::optional<ui::PaletteColor> background;  // none: clear
  ui::PaletteColor border = ui::PaletteColor::borderOutline;
  bool clipped = true;  // the content is clipped to the rounded outline
  int spacing = 4;

  bool operator==(const ChipFace&) const = default;

  // The screenshot taken as the window opened: its file name, the hint Ctrl S, filled while it
  // goes with the request.
  static ChipFace screenshot(const QUrl& file, bool isIncluded);
  // A screenshot was taken but could not be saved: "Screenshot not saved", no hint.
  static ChipFace screenshotNotSaved();
  // The library and voice buttons: "Add Documents" / "Add Voice" with the key that opens their
  // picker, or, once something is chosen, the count ("1 Document", "2 Voices") without a hint.
  static ChipFace library(bool hasSelectedContexts, qsizetype selectedCount);
  static ChipFace voices(bool hasSelectedVoices, qsizetype selectedCount);

  // The file's name with every ".png" in it removed (case-sensitive: "X.PNG" stays whole).
  static QString screenshotCaption(const QUrl& file);
};

// A chip of the context row, drawn by itself (a caption is shown as it is: "R&D" is no
// mnemonic). Hovered, it grows to 1.05 of its size about its centre over 0.2 s, and back;
// its own rectangle keeps room for that, so the layout around it never moves. A caption that
// does not fit the width it is given is shortened in the middle.
class ChipButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ChipButton(ChipFace face, QWidget* parent = nullptr);

  const ChipFace& face() const { return face_; }
  void setFace(ChipFace face);

  bool isHovered() const { return isHovered_; }
  // The scale it is drawn at now (between 1.0 and kHoverScale while the animation runs).
  qreal scale() const { return scale_; }
  // The chip inside the widget's rectangle, unscaled; the rest is room for the hover scale.
  QRect chipRect() const;
  // The caption as drawn at the current width.
  QString shownCaption() const;
  // The room around the chip that the hover scale draws into.
  QMargins hoverRoom() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static constexpr qreal kHoverScale = 1.05;
  static constexpr int kHoverMs = 200;
  static constexpr int kPadding = 6;
  static constexpr int kRadius = 4;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Metrics;
  Metrics metrics() const;
  QSize chipSize(int captionWidth) const;
  QMargins hoverMargins(QSize chip) const;
  void setHovered(bool hovered);

  ChipFace face_;
  bool isHovered_ = false;
  qreal scale_ = 1.0;
  QVariantAnimation* hover_;
};

}  // namespace velto
