/*
 * Builds the banner shown under a response whose edits were applied: a rounded, outlined frame
 * with a row that holds a status symbol, then a line of labels ending in a drawn Ctrl key cap. The
 * constructor picks the wording and symbol from the status once, so the banner never rebuilds.
 * keyCap composes the two key labels with no fill or border of their own.
 */
#include "prompt/transcript/AppliedEditsBanner.h"

#include <QCoreApplication>
#include <QHBoxLayout>

#include "ui/KeyboardShortcutIndicator.h"
#include "ui/TextStyles.h"

namespace velto {

namespace {

// Ctrl and the letter, as drawn on a key: no fill and no border of its own.
QWidget* keyCap(const QString& letter, QWidget* parent) {
  auto* cap = new QWidget(parent);
  auto* row = new QHBoxLayout(cap);
  row->setContentsMargins(4, 1, 4, 1);
  row->setSpacing(2);
  // keyCaps turns the names into drawn texts; the first (ctrl) is set smaller at Medium weight and
  // the letter larger at DemiBold, so the letter reads as the main key.
  const QList<ui::KeyCap> keys = ui::keyCaps({QStringLiteral("ctrl"), letter});
  row->addWidget(new PaletteLabel(keys[0].text, ui::fontOfSize(10, QFont::Medium),
                                  ui::PaletteColor::primaryLabel, cap));
  row->addWidget(new PaletteLabel(keys[1].text, ui::fontOfSize(11, QFont::DemiBold),
                                  ui::PaletteColor::primaryLabel, cap));
  return cap;
}

}  // namespace

AppliedEditsBanner::AppliedEditsBanner(const QString& appName, WriteBackStatus status,
                                       QWidget* parent)
    : RoundedFrame({.radius = 4, .stroke = ui::PaletteColor::borderOutline}, parent),
      status_(status) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(8);
  // Only written takes the checkmark and the undo wording; every other status gets the red cross
  // and the clipboard sentence.
  const bool written = status == WriteBackStatus::written;
  row->addWidget(
      written
          ? new SymbolLabel(QStringLiteral("checkmark"), 14, ui::PaletteColor::iconForeground, this)
          : new SymbolLabel(QStringLiteral("xmark"), 14, ui::PaletteColor::systemRed, this));

  auto* texts = new QHBoxLayout;
  texts->setSpacing(4);
  const QFont medium = ui::fontOfSize(11, QFont::Medium);
  // Each piece of the sentence is its own label in the texts row, so the application's name can
  // take a heavier font than the words around it.
  const auto text = [&](const QString& shown, const QFont& font) {
    texts->addWidget(new PaletteLabel(shown, font, ui::PaletteColor::primaryLabel, this));
  };
  if (written) {
    text(tr("Changes applied, undo in"), medium);
    // An empty name reads "the app" in the plain weight; only a real name is set in DemiBold.
    if (appName.isEmpty()) {
      text(tr("the app"), medium);
    } else {
      text(appName, ui::fontOfSize(11, QFont::DemiBold));
    }
    text(tr("with"), medium);
    texts->addWidget(keyCap(QStringLiteral("Z"), this));
  } else {
    text(tr("Couldn't write into %1; the changes are on the clipboard")
             .arg(appName.isEmpty() ? tr("the app") : appName),
         medium);
    texts->addWidget(keyCap(QStringLiteral("V"), this));
  }
  row->addLayout(texts);
  // Maximum width keeps the banner no wider than its contents, and the fixed height stops it from
  // stretching vertically in the transcript.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

}  // namespace velto
