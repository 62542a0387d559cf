#include "ui/TextPair.h"

#include "core/Color.h"
#include "core/EditColors.h"

namespace velto::ui {

namespace {

using P = PaletteColor;

// A colour of attributed text, resolved in each appearance.
Tint tintOf(const Color& color) {
  return {color.resolve(Appearance::light), color.resolve(Appearance::dark)};
}

QList<TextPair> pairs() {
  QList<TextPair> all{
      // the prompt window, on its card and in its input row
      {"the prompt window: the user's prompt", P::baseForeground, {P::cardBackground}},
      {"the prompt window: messages", P::primaryLabel, {P::cardBackground}},
      {"the prompt window: secondary texts", P::secondaryForeground, {P::cardBackground}},
      {"the prompt window: captions and badges", P::secondaryLabel, {P::cardBackground}},
      {"the prompt window: muted texts", P::mutedForeground, {P::cardBackground}},
      {"the prompt window's input row: the text", P::textColor, {P::baseBackground}},
      {"the prompt window's input row: the placeholder",
       P::secondaryForeground,
       {P::baseBackground}},
      {"the prompt window's input row: muted texts", P::mutedForeground, {P::baseBackground}},
      // buttons, banners and chips
      {"primary buttons", P::primaryForeground, {P::primaryBackground}},
      {"white captions on the accent colour", Tint::fixed(Qt::white), {P::accentColor}},
      {"banners, chips and secondary buttons", P::secondaryForeground, {P::secondaryBackground}},
      {"chips and disabled buttons", P::mutedForeground, {P::secondaryBackground}},
      // the review panel and the pickers, on the popover
      {"the review panel: texts", P::baseForeground, {P::popoverBackground}},
      {"the review panel: secondary texts", P::secondaryForeground, {P::popoverBackground}},
      {"the review panel and the pickers: muted texts", P::mutedForeground, {P::popoverBackground}},
      {"the review panel: key caps", P::iconForeground, {P::popoverBackground}},
      {"the review panel and the pickers: captions", P::secondaryLabel, {P::popoverBackground}},
      {"the pickers: rows", P::textColor, {P::popoverBackground}},
      {"the pickers: a hovered row's details", P::mutedForeground, {P::voicePopupHover}},
      // the sign-in, onboarding and permissions views, on the window's background
      {"the shell's views: titles and texts", P::primaryLabel, {P::appBackgroundColor}},
      {"the shell's views: subtitles and hints", P::secondaryLabel, {P::appBackgroundColor}},
      {"the sign-in view: the welcome line and where the sign-in stands",
       P::mutedForeground,
       {P::appBackgroundColor}},
      {"the sign-in view: why the session ended or the sign-in failed",
       P::systemRed,
       {P::appBackgroundColor}},
      {"the sign-in view: the page's address", P::primaryLabel, {P::controlBackground}},
      {"the permissions window's cards: titles", P::primaryLabel, {P::controlBackground}},
      {"the permissions window's cards: descriptions and details",
       P::secondaryLabel,
       {P::controlBackground}},
      {"the permissions window's cards: Granted", P::systemGreen, {P::controlBackground}},
      {"the permissions window's cards: Required", P::systemOrange, {P::controlBackground}},
      {"the permissions window's cards: Open Settings", P::primaryLabel, {P::secondaryBackground}},
      {"the permissions window: all permissions granted",
       P::systemGreen,
       {P::appBackgroundColor, kGrantedNoteTint}},
      {"the permissions window: ready to use",
       P::secondaryLabel,
       {P::appBackgroundColor, kGrantedNoteTint}},
      // the notifications
      {"the notifications: texts", P::primaryLabel, {P::inputWindow}},
      // the inspectors
      {"the inspectors: state badges", P::systemPurple, {P::baseBackground}},
      {"the redline editor: captions and counts", P::secondaryLabel, {P::baseBackground}},
      {"the redline editor: the error line", P::systemRed, {P::baseBackground}},
      {"the redline editor: Copied!", P::systemGreen, {P::baseBackground}},
      {"the inspectors: texts on cards", P::textColor, {P::cardBackground}},
      {"the inspectors: texts in boxes", P::textColor, {P::controlBackground}},
      {"the inspectors: texts in input boxes", P::textColor, {P::inputWindow}},
  };
  // The redline: the prompt window's preview on its card, the inspectors' in their boxes. An
  // edit's text lies on its tint, and the current edit's on the highlight, which takes the tint's
  // place.
  const Tint text = tintOf(Color::named(Color::Named::text));
  const EditColors removal = EditColors::removal();
  const EditColors insertion = EditColors::insertion();
  for (const P ground : {P::cardBackground, P::baseBackground, P::inputWindow}) {
    all.append({"the redline: unchanged text", text, {ground}});
    all.append({"the redline: a removal", tintOf(removal.text), {ground, tintOf(removal.tint)}});
    all.append(
        {"the redline: an insertion", tintOf(insertion.text), {ground, tintOf(insertion.tint)}});
  }
  all.append({"the redline: a removal of the current edit",
              tintOf(removal.text),
              {P::cardBackground, kCurrentEditWash}});
  all.append({"the redline: an insertion of the current edit",
              tintOf(insertion.text),
              {P::cardBackground, kCurrentEditWash}});
  return all;
}

}  // namespace

const QList<TextPair>& TextPair::all() {
  static const QList<TextPair> table = pairs();
  return table;
}

}  // namespace velto::ui
