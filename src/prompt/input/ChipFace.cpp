/*
 * Builds the faces of the context row's chips and turns a face into a `ui::Button`'s look. The
 * static makers choose an icon, a caption, a key hint and colours from the screenshot, library and
 * voice state. `style()` and `parts()` split a face into the button's styling and content,
 * `makeChip` creates a button from them, and `showFace` gives an existing button a new face.
 */
#include "prompt/input/ChipFace.h"

#include <QCoreApplication>
#include <QFontMetrics>

#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::PaletteColor;

namespace {

// `ChipFace` is not a QObject, so its texts are looked up in the translation context "ChipFace".
QString tr(const char* text) {
  return QCoreApplication::translate("ChipFace", text);
}

// Exactly one takes the singular form: 1 gives "1 Voice", 2 gives "2 Voices", and 0 takes the
// plural.
QString countCaption(qsizetype count, const QString& one, const QString& many) {
  return (count == 1 ? one : many).arg(count);
}

}  // namespace

QString ChipFace::screenshotCaption(const QUrl& file) {
  return file.fileName().remove(u".png"_s, Qt::CaseSensitive);
}

ChipFace ChipFace::screenshot(const QUrl& file, bool isIncluded) {
  return {
      .icon = u"camera"_s,
      .caption = screenshotCaption(file),
      .hintKeys = {u"ctrl"_s, u"S"_s},
      .hintColor = isIncluded ? PaletteColor::secondaryForeground : PaletteColor::mutedForeground,
      .background = isIncluded ? std::optional(PaletteColor::secondaryBackground) : std::nullopt,
      .border = isIncluded ? PaletteColor::secondaryBackground : PaletteColor::borderOutline,
      .clipped = true,
      .spacing = 6,
  };
}

ChipFace ChipFace::screenshotNotSaved() {
  return {.icon = u"camera"_s, .caption = tr("Screenshot not saved"), .spacing = 6};
}

ChipFace ChipFace::library(bool hasSelectedContexts, qsizetype selectedCount) {
  return {
      .icon = u"text.document"_s,
      .caption = hasSelectedContexts
                     ? countCaption(selectedCount, tr("%1 Document"), tr("%1 Documents"))
                     : tr("Add Documents"),
      .hintKeys = hasSelectedContexts ? QStringList{} : QStringList{u"ctrl"_s, u"D"_s},
      .clipped = !hasSelectedContexts,
  };
}

ChipFace ChipFace::voices(bool hasSelectedVoices, qsizetype selectedCount) {
  return {
      .icon = u"waveform"_s,
      .caption = hasSelectedVoices ? countCaption(selectedCount, tr("%1 Voice"), tr("%1 Voices"))
                                   : tr("Add Voice"),
      .hintKeys = hasSelectedVoices ? QStringList{} : QStringList{u"ctrl"_s, u"F"_s},
      .clipped = !hasSelectedVoices,
  };
}

ui::Button::Style ChipFace::style() const {
  // The icon stands as tall as a caption line, as the key hints' icons do.
  const int iconSide = QFontMetrics(ui::font(ui::TextStyle::caption)).height();
  QFont medium = ui::font(ui::TextStyle::caption);
  medium.setWeight(QFont::Medium);
  // Every chip shares the fixed radius, padding, ink and arrow cursor; only the fill, stroke,
  // spacing, hint colour and clipping come from the face.
  return {.fill = background,
          .stroke = border,
          .radius = kRadius,
          .ink = PaletteColor::secondaryForeground,
          .padding = {kPadding, kPadding, kPadding, kPadding},
          .spacing = spacing,
          .cursor = Qt::ArrowCursor,
          .symbolSide = iconSide,
          .symbolInk = PaletteColor::iconForeground,
          .hintInk = hintColor,
          .captionFont = medium,
          .drawn = true,
          .clipped = clipped,
          .hoverScale = ui::Button::kHoverScale};
}

ui::Button::Parts ChipFace::parts() const {
  return {.symbol = icon, .caption = caption, .keys = hintKeys};
}

ui::Button* makeChip(const ChipFace& face, QWidget* parent) {
  auto* chip = new ui::Button(face.style(), face.parts(), parent);
  // A fixed vertical policy keeps the chip at its hinted height inside the row.
  chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return chip;
}

void showFace(ui::Button& chip, const ChipFace& face) {
  // The style and the parts are replaced together, so a new caption and its colours change at
  // once.
  chip.setLook(face.style(), face.parts());
}

}  // namespace velto
