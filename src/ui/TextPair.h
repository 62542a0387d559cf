#pragma once

#include <QList>

#include "ui/Palette.h"

namespace velto::ui {

// A text colour and the ground a view draws it on: the ground's layers from the bottom up (the
// first opaque, each next laid over those below at its own opacity), the text laid over them.
struct TextPair {
  const char* where;
  Tint text;
  QList<Tint> ground;

  // Every text the views draw on every ground they draw it on: the one table that the palette's
  // tests hold to WCAG AA (4.5:1) in both appearances. A view that lays a text on a ground not
  // listed adds the pair here; a ground built of layers is named below and drawn from there.
  static const QList<TextPair>& all();
};

// The wash over the current edit in the redline, laid over the card, and its underline; at full
// strength (a review step dims both for a moment).
inline const Tint kCurrentEditWash{PaletteColor::systemBlue, 0.15};
inline const Tint kCurrentEditLine{PaletteColor::systemBlue, 0.8};
// The permissions window's note that everything is granted, laid over the window.
inline const Tint kGrantedNoteTint{PaletteColor::systemGreen, 0.1};

}  // namespace velto::ui
