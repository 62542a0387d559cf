/*
 * Checks the attributed-string inspector's text views one at a time, mostly through their static
 * helpers over case tables and then through the widgets that wrap them. PlainTextView and
 * FormattedTextView mark a caret given as a UTF-16 offset, AttributedTextView redraws named
 * colours when the Palette appearance changes, RTFSourceView shows what the RTF writer produces,
 * and extractAttributes with attributeValueText turn attribute runs into list rows. Any test that
 * changes Palette::setCurrent sets it back to light before it ends, so the next test starts in the
 * light appearance. The last test puts every view into one developer window and saves a light and
 * a dark picture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include "Artifacts.h"
#include "core/AttributedTextFormats.h"
#include "core/Log.h"
#include "core/Rtf.h"
#include "inspectors/attributed_string/AttributeInfo.h"
#include "inspectors/attributed_string/AttributesListView.h"
#include "inspectors/attributed_string/CaptureShortcut.h"
#include "inspectors/attributed_string/FormattedTextView.h"
#include "inspectors/attributed_string/PlainTextView.h"
#include "inspectors/attributed_string/RTFSourceView.h"
#include "inspectors/host/AttributedTextView.h"
#include "inspectors/host/DeveloperWindowHost.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using ui::Palette;

// Length 4 in UTF-16: offset 1 falls between the two halves of the emoji, and offset 2 is the
// first offset after it.
const QString kEmojiFirst = u"😀ab"_s;  // the emoji is two UTF-16 units

// Where "<cursor>" goes, in UTF-16 units: inside a user-perceived character it moves to the
// character's start; outside the text it is left out.
TEST(InspectorTextViews, PlainTextMarksTheCaret) {
  // One caret case: the input text, the caret offset (nullopt for none) and the exact string
  // displayText must return.
  struct Case {
    QString text;
    std::optional<qsizetype> caret;
    QString shown;
  };
  // Offsets 0 and 5 on "Hello" are both inside the text, because the end counts as a caret
  // position. Offset 6 and offset -1 fall outside and give the text unchanged. Offset 1 in
  // kEmojiFirst and offset 1 in "e" plus a combining accent each move back to 0. On an empty
  // string, offset 0 is the end, so the marker alone is shown.
  const Case cases[] = {
      {u"Hello"_s, 0, u"<cursor>Hello"_s},
      {u"Hello"_s, 5, u"Hello<cursor>"_s},
      {u"Hello"_s, 6, u"Hello"_s},
      {u"Hello"_s, -1, u"Hello"_s},
      {u"Hello"_s, std::nullopt, u"Hello"_s},
      {kEmojiFirst, 2, u"😀<cursor>ab"_s},
      {kEmojiFirst, 1, u"<cursor>😀ab"_s},
      {u"e\u0301x"_s, 1, u"<cursor>e\u0301x"_s},
      {QString(), 0, u"<cursor>"_s},
  };
  for (const Case& c : cases) {
    // value_or(-99) gives the nullopt case a number to print in the trace.
    SCOPED_TRACE(c.text.toStdString() + " @ " + std::to_string(c.caret.value_or(-99)));
    EXPECT_EQ(PlainTextView::displayText(c.text, c.caret), c.shown);
  }
  // The widget shows the result of displayText: caret 2 on "Hello" gives "He<cursor>llo" in a view
  // the user cannot edit.
  PlainTextView view;
  view.setContent(u"Hello"_s, 2);
  EXPECT_EQ(view.toPlainText(), u"He<cursor>llo"_s);
  EXPECT_TRUE(view.isReadOnly());
}

// The formatted view's marker: a red "|" on red at 20 %, with the attributes of the character
// before it, at the same offsets as the plain view; none outside the text.
TEST(InspectorTextViews, FormattedTextMarksTheCaretInRed) {
  Log::Capture log;
  Attributes bold;
  bold.insert(attr::bold, true);
  const AttributedText hello(u"Hello"_s, bold);
  struct Case {
    AttributedText text;
    std::optional<qsizetype> caret;
    // -1 means displayedText must return the input unchanged.
    qsizetype markedAt;  // -1: no marker
  };
  // The same offsets as the plain table, except that the emoji case at offset 1 expects the marker
  // at 0, before the whole emoji.
  const Case cases[] = {
      {hello, 0, 0},
      {hello, 5, 5},
      {hello, 6, -1},
      {hello, -1, -1},
      {hello, std::nullopt, -1},
      {AttributedText(kEmojiFirst), 2, 2},
      {AttributedText(kEmojiFirst), 1, 0},
      {AttributedText(), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.text().toStdString() + " @ " + std::to_string(c.caret.value_or(-99)));
    const AttributedText shown = FormattedTextView::displayedText(c.text, c.caret);
    // With no marker, the whole AttributedText must compare equal, attributes included, not only
    // its characters.
    if (c.markedAt < 0) {
      EXPECT_EQ(shown, c.text);
      continue;
    }
    // The marker adds exactly one UTF-16 unit, the "|".
    ASSERT_EQ(shown.length(), c.text.length() + 1);
    EXPECT_EQ(shown.text()[c.markedAt], u'|');
    const Attributes marker = shown.attributesAt(c.markedAt);
    EXPECT_EQ(marker.value(attr::foreground).value<Color>(), Color::named(Color::Named::red));
    EXPECT_EQ(marker.value(attr::background).value<Color>(),
              Color::named(Color::Named::red).withAlpha(0.2));
    // "Hello" is bold all through, so comparing against the attributes at offset 0 works for every
    // offset. For the emoji and empty cases, both sides read as not bold.
    EXPECT_EQ(marker.value(attr::bold).toBool(), c.text.attributesAt(0).value(attr::bold).toBool());
  }
}

// Without a text the placeholder shows and the hint names the keys as the desktop writes them;
// with one, its text view shows the marked text and replaces its whole document on each set.
TEST(InspectorTextViews, FormattedViewSwitchesBetweenTextAndPlaceholder) {
  // The hint spells the shortcut in the desktop's key names, and the placeholder must show this
  // same string.
  EXPECT_EQ(captureHintText(),
            u"Press Ctrl+Shift+I to capture text from the focused application"_s);
  FormattedTextView view;
  view.resize(400, 200);
  // With no text, the caret argument has no effect and the placeholder shows instead of the text
  // view.
  view.setContent(std::nullopt, std::nullopt);
  EXPECT_FALSE(view.showsText());
  QStringList texts;
  // The placeholder and the hint are found by their label text, whatever widgets hold them.
  for (QLabel* label : view.findChildren<QLabel*>())
    texts.append(label->text());
  EXPECT_TRUE(texts.contains(u"No content to display"_s));
  EXPECT_TRUE(texts.contains(captureHintText()));

  // Caret 5 on "Hello world" puts the red "|" between "Hello" and " world".
  view.setContent(AttributedText(u"Hello world"_s), 5);
  EXPECT_TRUE(view.showsText());
  AttributedTextView& text = view.textView();
  EXPECT_EQ(text.toPlainText(), u"Hello| world"_s);
  EXPECT_TRUE(text.isReadOnly());
  EXPECT_EQ(text.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(text.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(text.lineWrapMode(), QTextEdit::WidgetWidth);
  EXPECT_EQ(text.document()->documentMargin(), AttributedTextView::kDocumentMargin);

  // Two blocks and no "|" show that the second set replaced the whole document rather than adding
  // to it, and that nullopt leaves out the marker.
  view.setContent(AttributedText(u"Second\nline"_s), std::nullopt);
  EXPECT_EQ(text.toPlainText(), u"Second\nline"_s);
  EXPECT_EQ(text.document()->blockCount(), 2);
  // Going back to no text shows the placeholder again, even when a caret is given.
  view.setContent(std::nullopt, 0);
  EXPECT_FALSE(view.showsText());
}

// A named colour in the text view follows the appearance.
TEST(InspectorTextViews, TextViewRedrawsNamedColoursOnAppearanceChange) {
  Attributes red;
  red.insert(attr::foreground, QVariant::fromValue(Color::named(Color::Named::red)));
  AttributedTextView view;
  view.setAttributedText(AttributedText(u"Red"_s, red));
  // Reads the foreground of the first fragment of the first block, which is where "Red" sits.
  const auto colourShown = [&view] {
    return view.document()->begin().begin().fragment().charFormat().foreground().color();
  };
  EXPECT_EQ(colourShown(), Color::named(Color::Named::red).resolve(Appearance::light));
  // Only the palette changes here, so the view must re-resolve the colour by itself, with no new
  // setAttributedText.
  Palette::setCurrent(Appearance::dark);
  EXPECT_EQ(colourShown(), Color::named(Color::Named::red).resolve(Appearance::dark));
  // Puts the appearance back to light for the tests that follow.
  Palette::setCurrent(Appearance::light);
}

TEST(InspectorTextViews, RtfSourceIsTheWritersText) {
  Attributes italic;
  italic.insert(attr::italic, true);
  const AttributedText text(u"Grüße"_s, italic);
  // Without a text, rtfSource returns a fixed message instead of RTF.
  EXPECT_EQ(RTFSourceView::rtfSource(std::nullopt), u"No RTF content available"_s);
  // With a text, the shown source is the rtf::write output for it, read as UTF-8, so "Grüße" must
  // come through unchanged.
  EXPECT_EQ(RTFSourceView::rtfSource(text), QString::fromUtf8(rtf::write(text)));
  // For these bytes, decodedRtf gives a fixed failure message instead of text.
  EXPECT_EQ(RTFSourceView::decodedRtf(QByteArray("{\\rtf1 \xff}")), u"Failed to decode RTF"_s);

  RTFSourceView view;
  view.setAttributedText(text);
  EXPECT_TRUE(view.toPlainText().startsWith(u"{\\rtf1"_s));
  EXPECT_TRUE(view.isReadOnly());
  // Setting nullopt on the widget replaces the earlier RTF with the same message rtfSource gives.
  view.setAttributedText(std::nullopt);
  EXPECT_EQ(view.toPlainText(), u"No RTF content available"_s);
}

// One row per key of each run, in the engine's key order, values as the inspector writes them.
TEST(InspectorTextViews, AttributeExtraction) {
  Attributes first;
  first.insert(attr::fontFamily, u"Serif"_s);
  first.insert(attr::fontSize, 13.0);
  first.insert(attr::foreground, QVariant::fromValue(Color::rgba(QColor::fromRgbF(1, 0.5, 0))));
  // The second run differs from the first only in fontSize, so the two runs stay separate rows.
  Attributes second = first;
  second.insert(attr::fontSize, 12.5);
  AttributedText text(u"Hello"_s, first);
  text.append(AttributedText(u" world"_s, second));
  // A run with no attributes adds no rows, so 2 runs × 3 keys gives the 6 rows below.
  text.append(AttributedText(u"!"_s));  // a run without attributes

  const QList<AttributeInfo> rows = extractAttributes(text);
  ASSERT_EQ(rows.size(), 6);
  const QStringList names = {attr::fontFamily, attr::fontSize, attr::foreground};
  // Sizes are written with one decimal and "pt". A green of 0.5 is written as 127.
  const QStringList values = {u"Serif"_s, u"13.0pt"_s, u"R:255 G:127 B:0"_s,
                              u"Serif"_s, u"12.5pt"_s, u"R:255 G:127 B:0"_s};
  for (qsizetype i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    // Ranges are start and length: "Hello" is {0, 5}, and " world" starts at 5 and is 6 units
    // long.
    EXPECT_EQ(rows[i].range, (i < 3 ? DocumentRange{0, 5} : DocumentRange{5, 6}));
    // Each run lists the same three keys in the same order, so i % 3 picks the expected name.
    EXPECT_EQ(rows[i].attributeName, names[i % 3]);
    EXPECT_EQ(rows[i].value, values[i]);
  }
  // Rows for the same key in different runs still get different ids.
  EXPECT_NE(rows[0].id, rows[3].id);

  // The other kinds of value.
  struct Value {
    QString key;
    QVariant value;
    QString text;
  };
  // Line spacing has no unit, enum values show as their integer, booleans as "true", a link as
  // itself, and a named colour shows its name and then its resolved RGB.
  const Value others[] = {
      {attr::lineSpacing, 13.0, u"13.0"_s},
      {attr::lineSpacing, 12.5, u"12.5"_s},
      {attr::underline, int(LineStyle::doubled), u"3"_s},
      {attr::alignment, int(Alignment::center), u"2"_s},
      {attr::bold, true, u"true"_s},
      {attr::link, u"https://example.com"_s, u"https://example.com"_s},
      {attr::foreground, QVariant::fromValue(Color::rgba(QColor(127, 0, 255))),
       u"R:127 G:0 B:255"_s},
      {attr::foreground, QVariant::fromValue(Color::named(Color::Named::red)),
       u"red R:255 G:59 B:48"_s},
  };
  for (const Value& other : others) {
    EXPECT_EQ(attributeValueText(other.key, other.value), other.text) << other.text.toStdString();
  }
  // An empty text has no runs and so no rows.
  EXPECT_TRUE(extractAttributes(AttributedText()).isEmpty());
}

// The views drawn light and dark, for a person to look at.
TEST(InspectorTextViews, SavesPictures) {
  Attributes heading;
  heading.insert(attr::fontSize, 18.0);
  heading.insert(attr::bold, true);
  Attributes body;
  body.insert(attr::foreground, QVariant::fromValue(Color::rgba(QColor(30, 90, 200))));
  AttributedText text(u"A heading\n"_s, heading);
  text.append(AttributedText(u"Some text in blue, with the caret here and more after it."_s, body));

  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  auto* formatted = new FormattedTextView;
  // Offset 40 lands in the body: "A heading\n" is 10 units, so the caret is 30 units into the blue
  // sentence.
  formatted->setContent(text, 40);
  auto* plain = new PlainTextView;
  plain->setContent(text.text(), 40);
  auto* list = new AttributesListView;
  list->setAttributes(extractAttributes(text));
  auto* rtf = new RTFSourceView;
  rtf->setAttributedText(text);
  auto* empty = new FormattedTextView;
  empty->setContent(std::nullopt, std::nullopt);
  column->addWidget(formatted);
  column->addWidget(plain);
  column->addWidget(list);
  column->addWidget(rtf);
  column->addWidget(empty);
  // In a developer window, as the inspector shows them.
  std::unique_ptr<QWidget> window(makeDeveloperWindow(page, u"Views"_s, QSize(560, 900)));
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Three entries: the heading run has fontSize and bold, and the body run has foreground.
  EXPECT_EQ(list->findChildren<QWidget*>(u"attributeEntry"_s).size(), 3);
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    Palette::setCurrent(appearance);
    // Lets the views repaint in the new appearance before the window is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        test::saveArtifact(window->grab().toImage(), appearance == Appearance::dark
                                                         ? u"inspector-text-views-dark"_s
                                                         : u"inspector-text-views-light"_s));
  }
  // Puts the appearance back to light for the tests that follow.
  Palette::setCurrent(Appearance::light);
}

}  // namespace
}  // namespace velto
