/*
 * Checks the chip faces that ChipFace's screenshot, library and voices factories build, and how a
 * ui::Button made from a face's style and parts shows its caption and reacts to hover. One table
 * test compares each face's caption, hint keys, colours and clipping with expected values. A
 * second sizes buttons to their size hint and then narrower. A third sends enter and leave events
 * to chips in a horizontal layout and waits for the hover animation. The tests share no state:
 * each builds its own faces and widgets.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include "TestSupport.h"
#include "prompt/input/ChipFace.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using ui::PaletteColor;

// Gives the screenshot factory a local file URL, whose file name becomes the caption. The table
// expects "a.png.png" to become "a", so each trailing lowercase ".png" goes, while "X.PNG" keeps
// its upper-case extension.
QUrl screenshot(const QString& name) {
  return QUrl::fromLocalFile(u"/home/user/.local/share/velto/screenshots/"_s + name);
}

// The Boolean picks the state. A screenshot passed true is filled with the secondary colours, and
// one passed false gets no fill and the outline border. Library and voices passed false offer "Add
// …" with a key hint; passed true, they show a count with no hint and no clipping.
TEST(ChipFace, FacesByStateAndCount) {
  constexpr auto muted = PaletteColor::mutedForeground;
  constexpr auto outline = PaletteColor::borderOutline;
  constexpr auto secondary = PaletteColor::secondaryBackground;
  const QStringList ctrlS{u"ctrl"_s, u"S"_s};
  const QStringList ctrlD{u"ctrl"_s, u"D"_s};
  const QStringList ctrlF{u"ctrl"_s, u"F"_s};
  // One row per face. An empty background means that the face is expected to have no fill.
  struct Case {
    ChipFace face;
    QString caption;
    QStringList hint;
    PaletteColor hintColor;
    std::optional<PaletteColor> background;
    PaletteColor border;
    bool clipped;
  };
  // Counts follow the noun: 0 and 2 take the plural and 1 the singular, as in "0 Documents", "1
  // Document" and "2 Documents".
  const Case cases[] = {
      {ChipFace::screenshot(screenshot(u"Screen at 9:05 am.png"_s), true), u"Screen at 9:05 am"_s,
       ctrlS, PaletteColor::secondaryForeground, secondary, secondary, true},
      {ChipFace::screenshot(screenshot(u"a.png.png"_s), false),
       u"a"_s,
       ctrlS,
       muted,
       {},
       outline,
       true},
      {ChipFace::screenshot(screenshot(u"X.PNG"_s), false),
       u"X.PNG"_s,
       ctrlS,
       muted,
       {},
       outline,
       true},
      {ChipFace::screenshot(screenshot(u"R&D.png"_s), true), u"R&D"_s, ctrlS,
       PaletteColor::secondaryForeground, secondary, secondary, true},
      {ChipFace::library(false, 0), u"Add Documents"_s, ctrlD, muted, {}, outline, true},
      {ChipFace::library(true, 0), u"0 Documents"_s, {}, muted, {}, outline, false},
      {ChipFace::library(true, 1), u"1 Document"_s, {}, muted, {}, outline, false},
      {ChipFace::library(true, 2), u"2 Documents"_s, {}, muted, {}, outline, false},
      {ChipFace::voices(false, 0), u"Add Voice"_s, ctrlF, muted, {}, outline, true},
      {ChipFace::voices(true, 1), u"1 Voice"_s, {}, muted, {}, outline, false},
      {ChipFace::voices(true, 2), u"2 Voices"_s, {}, muted, {}, outline, false},
  };
  for (const Case& c : cases) {
    // Labels any failure with the row's caption, so that the failing row can be told apart from
    // the others.
    SCOPED_TRACE(c.caption.toStdString());
    EXPECT_EQ(c.face.caption, c.caption);
    EXPECT_EQ(c.face.hintKeys, c.hint);
    EXPECT_EQ(c.face.hintColor, c.hintColor);
    EXPECT_EQ(c.face.background, c.background);
    EXPECT_EQ(c.face.border, c.border);
    EXPECT_EQ(c.face.clipped, c.clipped);
  }
  // The icon comes from the factory alone, so one check for each factory covers it, whatever the
  // state or count.
  EXPECT_EQ(ChipFace::screenshot(screenshot(u"s.png"_s), true).icon, u"camera"_s);
  EXPECT_EQ(ChipFace::library(false, 0).icon, u"text.document"_s);
  EXPECT_EQ(ChipFace::voices(true, 3).icon, u"waveform"_s);
}

// The caption is drawn as it is ("&" makes no mnemonic) and gives way in the middle.
TEST(ChipFace, ShowsItsCaptionWholeOrShortenedInTheMiddle) {
  // In Qt button text, "&" would normally mark a mnemonic and be hidden; the test expects the
  // caption to keep it.
  const ChipFace ampersandFace = ChipFace::screenshot(screenshot(u"R&D.png"_s), true);
  ui::Button ampersand(ampersandFace.style(), ampersandFace.parts());
  ampersand.resize(ampersand.sizeHint());
  EXPECT_EQ(ampersand.shownCaption(), u"R&D"_s);

  const ChipFace chipFace = ChipFace::screenshot(screenshot(u"Screen at 9:05 am.png"_s), true);
  ui::Button chip(chipFace.style(), chipFace.parts());
  chip.resize(chip.sizeHint());
  EXPECT_EQ(chip.shownCaption(), u"Screen at 9:05 am"_s);
  // Forty pixels narrower than its hint, the button must elide. It is expected to keep the start
  // ("Scr") and the end ("am") and put the ellipsis between them.
  chip.resize(chip.sizeHint().width() - 40, chip.sizeHint().height());
  const QString shortened = chip.shownCaption();
  EXPECT_TRUE(shortened.startsWith(u"Scr"_s) && shortened.contains(u'…') &&
              shortened.endsWith(u"am"_s))
      << shortened.toStdString();
}

// Hovered, the chip grows to 1.05 about its centre over an animation and shrinks back; the
// grown chip stays inside the widget, whose place in the layout never changes.
TEST(ChipFace, HoverScalesTheChipWithoutMovingTheLayout) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* chip = makeChip(ChipFace::library(false, 0), nullptr);
  auto* after = makeChip(ChipFace::voices(false, 0), nullptr);
  layout->addWidget(chip);
  layout->addWidget(after);
  // The stretch keeps both chips at their size hints, so any change in their geometry would come
  // from the hover.
  layout->addStretch(1);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect place = chip->geometry();
  const QRect next = after->geometry();

  // The enter event goes straight to the chip instead of moving a real pointer, so the test does
  // not depend on where the pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), chip->mapToGlobal(QPointF(5, 5)));
  QCoreApplication::sendEvent(chip, &enter);
  EXPECT_TRUE(chip->isHovered());
  EXPECT_EQ(chip->scale(), 1.0) << "it grows over time, not at once";
  ASSERT_TRUE(QTest::qWaitFor([&] { return chip->scale() == ui::Button::kHoverScale; }, 5000));
  // Scales the face rectangle by kHoverScale about its centre and checks that it still fits inside
  // the widget. The widget must already reserve the room for the grown face.
  const QRectF chipRect = chip->faceRect();
  QRectF grown(QPointF(0, 0), chipRect.size() * ui::Button::kHoverScale);
  grown.moveCenter(chipRect.center());
  EXPECT_TRUE(QRectF(chip->rect()).contains(grown));
  // Forces the layout to recompute. Unchanged geometries show that the hover leaves the size hint,
  // and so the neighbour's place, alone.
  layout->activate();
  EXPECT_EQ(chip->geometry(), place);
  EXPECT_EQ(after->geometry(), next);

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(chip, &leave);
  EXPECT_FALSE(chip->isHovered());
  ASSERT_TRUE(QTest::qWaitFor([&] { return chip->scale() == 1.0; }, 5000));
}

}  // namespace
}  // namespace velto
