#pragma once

#include <QStringList>
#include <QUrl>
#include <optional>

#include "ui/Button.h"
#include "ui/Palette.h"

namespace velto {

// What one chip of the context row shows: an icon, a caption and, where there is one, a key
// hint, on a background inside a 1 px border. A chip is a drawn `ui::Button` that grows on hover
// (`style()`, `parts()`).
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

  // The button's look for this face, and what it shows.
  ui::Button::Style style() const;
  ui::Button::Parts parts() const;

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

  static constexpr int kPadding = 6;
  static constexpr int kRadius = 4;
};

// A chip of the context row showing the face, and the chip shown with another.
ui::Button* makeChip(const ChipFace& face, QWidget* parent);
void showFace(ui::Button& chip, const ChipFace& face);

}  // namespace velto
