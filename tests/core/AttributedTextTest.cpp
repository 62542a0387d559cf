/*
 * Tests AttributedText, a string with runs of attributes, by editing it and comparing a compact
 * rendering of its runs with expected strings. describe prints each run's text followed by its
 * attribute keys in brackets. A single bracket spanning text from several edits therefore shows
 * that equal neighbouring runs were merged. Later tests cover appending and the Builder, clamping
 * of out-of-range offsets counted in UTF-16 units, copies behaving as values, and Color resolving
 * by appearance.
 */
#include <gtest/gtest.h>

#include "core/AttributedText.h"

namespace velto {
namespace {

const Attributes kBold{{attr::bold, true}};
const Attributes kItalic{{attr::italic, true}};

// "text[keys]" for every run, so a test reads the runs at a glance.
QString describe(const AttributedText& text) {
  QString out;
  for (const auto& run : text.runs()) {
    // A run with no attributes prints as "[]", so plain text stays visible as its own run.
    out += text.text().mid(run.start, run.length) + u'[' + run.attributes.keys().join(u',') + u']';
  }
  return out;
}

TEST(AttributedText, EditsKeepRunsInPlaceAndCoalesced) {
  AttributedText text(QStringLiteral("Hello "));
  text.append(AttributedText(QStringLiteral("world"), kBold));
  EXPECT_EQ(describe(text), QStringLiteral("Hello []world[bold]"));

  text.insert(6, AttributedText(QStringLiteral("big "), kBold));
  EXPECT_EQ(describe(text), QStringLiteral("Hello []big world[bold]"));

  // Afterwards the plain run ends at "Hell", the italic replacement takes offsets 4 to 7, and the
  // bold run starts again at "g world".
  text.replace(4, 4, AttributedText(QStringLiteral("O, b"), kItalic));  // "o bi", across both runs
  EXPECT_EQ(describe(text), QStringLiteral("Hell[]O, b[italic]g world[bold]"));

  // Offsets 4 to 6 are "O, ", so the italic run shrinks to the single "b" rather than
  // disappearing.
  text.remove(4, 3);
  EXPECT_EQ(describe(text), QStringLiteral("Hell[]b[italic]g world[bold]"));

  // The steps bold "Hell", strip italic from "b", then bold "b". All three runs then carry equal
  // attributes, and the expected one run shows they coalesce.
  text.addAttribute(attr::bold, true, 0, 4);
  text.removeAttribute(attr::italic, 4, 1);
  text.addAttribute(attr::bold, true, 4, 1);
  EXPECT_EQ(describe(text), QStringLiteral("Hellbg world[bold]"));

  EXPECT_EQ(describe(text.substring(2, 5)), QStringLiteral("llbg [bold]"));
  // Offset 20 lies past the 12 units of text and yields empty attributes rather than failing.
  EXPECT_EQ(text.attributesAt(20), Attributes());
}

TEST(AttributedText, AppendsAndBuildsWithRunsJoinedAtTheSeams) {
  AttributedText text(QStringLiteral("ab"), kBold);
  text.append(AttributedText(QStringLiteral("cd"), kBold));
  // Appending the text to itself doubles "abcd" into one bold run, and the empty append that
  // follows adds nothing.
  text.append(text);
  text.append(AttributedText());
  text.append(AttributedText(QStringLiteral("e"), kItalic));
  EXPECT_EQ(describe(text), QStringLiteral("abcdabcd[bold]e[italic]"));

  AttributedText::Builder builder;
  builder.append(QStringLiteral("x"), kBold);
  builder.append(QString(), kItalic);  // adds no run and keeps "x" joinable
  builder.append(text);
  builder.append(QStringLiteral("😀"), kItalic);
  builder.append(QStringLiteral("f"), {});
  // The expected value is built through insert at the end instead of append, so the Builder's
  // result is checked against a second path.
  AttributedText expected(QStringLiteral("xabcdabcd"), kBold);
  expected.insert(expected.length(), AttributedText(QStringLiteral("e😀"), kItalic));
  expected.insert(expected.length(), AttributedText(QStringLiteral("f")));
  EXPECT_EQ(builder.take(), expected);  // the same text, run offsets and lengths
  // take leaves the builder empty, so a second take gives an empty text.
  EXPECT_EQ(builder.take(), AttributedText());
}

TEST(AttributedText, ClampsRangesAndKeepsOffsetsInUtf16) {
  AttributedText text(QStringLiteral("a😀b"));  // the emoji is two UTF-16 units
  EXPECT_EQ(text.length(), 4);
  // Offsets 1 and 2 are exactly the two halves of the emoji, so the colour covers it whole.
  text.addAttribute(attr::foreground, QVariant::fromValue(Color::named(Color::Named::red)), 1, 2);
  EXPECT_EQ(describe(text), QStringLiteral("a[]😀[foreground]b[]"));
  // Removing 100 units from offset 3 clamps to the end and drops only "b"; inserting at -5 clamps
  // to offset 0.
  text.remove(3, 100);
  text.insert(-5, AttributedText(QStringLiteral(">")));
  EXPECT_EQ(describe(text), QStringLiteral(">a[]😀[foreground]"));
  // A start beyond the length gives an empty substring.
  EXPECT_EQ(text.substring(10, 2), AttributedText());
}

TEST(AttributedText, CopiesAreValuesThatShareUntilChanged) {
  AttributedText original(QStringLiteral("same"), kBold);
  AttributedText copy = original;
  EXPECT_EQ(copy, original);
  // Changing the copy must leave the original's single bold run untouched.
  copy.addAttribute(attr::italic, true, 0, 2);
  EXPECT_NE(copy, original);
  EXPECT_EQ(describe(original), QStringLiteral("same[bold]"));
  // Two separately built rgba colours compare equal, so equality compares attribute values rather
  // than identity.
  EXPECT_EQ(AttributedText(QStringLiteral("x"),
                           {{attr::foreground, QVariant::fromValue(Color::rgba(Qt::red))}}),
            AttributedText(QStringLiteral("x"),
                           {{attr::foreground, QVariant::fromValue(Color::rgba(Qt::red))}}));
}

TEST(Color, ResolvesNamedColoursByAppearanceWithOpacityAndBlend) {
  const Color red = Color::named(Color::Named::red);
  EXPECT_NE(red.resolve(Appearance::light), red.resolve(Appearance::dark));
  EXPECT_NEAR(red.withAlpha(0.1).resolve(Appearance::light).alphaF(), 0.1, 0.01);
  const QColor green = Color::named(Color::Named::green).resolve(Appearance::light);
  const QColor darker = Color::named(Color::Named::green)
                            .blended(0.3, Color::named(Color::Named::black))
                            .resolve(Appearance::light);
  // The test expects a 30% blend toward black to scale green by 0.7; for instance, a green channel
  // of 0.5 would become 0.35.
  EXPECT_NEAR(darker.greenF(), green.greenF() * 0.7, 0.01);
  // An rgba colour resolves to itself whatever the appearance.
  EXPECT_EQ(Color::rgba(QColor(1, 2, 3)).resolve(Appearance::dark), QColor(1, 2, 3));
}

}  // namespace
}  // namespace velto
