/*
 * Tests RedlineDocument's two outputs. finalAttributedText applies the accepted edits to the
 * original; renderRedline draws every edit with colours, line marks and the edit's canonical id.
 * Both outputs use InsertionSpacing to choose the line breaks placed around inserted text. Most
 * tests compare against hand-written tables. The last one builds random formatted documents, runs
 * them through makeTextBlocks and test::convertStreamed, and checks both outputs against
 * finalInPlace and redlineInPlace, which apply the same rules one edit at a time from the end of
 * the text.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <tuple>

#include "RedlineCases.h"
#include "StreamedEdits.h"
#include "TestSupport.h"
#include "chat_model/LogLines.h"
#include "chat_model/RedlineDocument.h"
#include "core/AttributedTextFormats.h"
#include "core/Log.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using TextRun = AttributedText::Run;

// Colour tokens rather than fixed values; a later test checks that a named token resolves
// differently in light and dark appearance.
const Color kText = Color::named(Color::Named::text);
const Color kRed = Color::named(Color::Named::red);
const Color kGreen = Color::named(Color::Named::green);

// Expected marks for removed text, including the old half of a pending replace. They are a red
// foreground blended with the text colour, a faint red background, a single red strikethrough and
// the edit's canonical id.
Attributes removal(const TextEdit& edit) {
  return {{attr::foreground, QVariant::fromValue(kRed.blended(0.3, kText))},
          {attr::background, QVariant::fromValue(kRed.withAlpha(0.1))},
          {attr::strikethrough, int(LineStyle::single)},
          {attr::strikethroughColor, QVariant::fromValue(kRed)},
          {attr::veltoEditId, edit.canonicalId()}};
}

// Expected marks for rejected removes and replaces: the same colours as a removal, but underlined
// instead of struck, so the text still reads as kept.
Attributes rejection(const TextEdit& edit) {
  return {{attr::foreground, QVariant::fromValue(kRed.blended(0.3, kText))},
          {attr::background, QVariant::fromValue(kRed.withAlpha(0.1))},
          {attr::underline, int(LineStyle::single)},
          {attr::underlineColor, QVariant::fromValue(kRed)},
          {attr::veltoEditId, edit.canonicalId()}};
}

// Expected marks for inserted text and the new half of a replace; drawn new text carries only
// these, not the original's formatting.
Attributes insertion(const TextEdit& edit) {
  return {{attr::foreground, QVariant::fromValue(kGreen.blended(0.3, kText))},
          {attr::background, QVariant::fromValue(kGreen.withAlpha(0.1))},
          {attr::underline, int(LineStyle::single)},
          {attr::underlineColor, QVariant::fromValue(kGreen)},
          {attr::veltoEditId, edit.canonicalId()}};
}

// Unchanged text in a redline carries the text colour in place of any foreground it had.
const Attributes kPlain{{attr::foreground, QVariant::fromValue(kText)}};

// Insertions default to accepted at order 0; tests pass a decision and an order where those
// matter.
TextEdit inserting(qsizetype at, const QString& text, std::optional<bool> accepted = true,
                   qint64 order = 0) {
  return {.type = EditType::insert,
          .range = {at, 0},
          .replacementText = text,
          .isAccepted = accepted,
          .orderIndex = order};
}

TextEdit ranged(EditType type, DocumentRange range, std::optional<QString> replacement,
                std::optional<bool> accepted = true, qint64 order = 0) {
  return {.type = type,
          .range = range,
          .replacementText = std::move(replacement),
          .isAccepted = accepted,
          .orderIndex = order};
}

// Blocks come from the same text, so formatSameAs names like "<<id:2>>" resolve. Edits are given
// directly, bypassing streamed conversion.
RedlineDocument documentWith(const AttributedText& text, QList<TextEdit> edits) {
  return RedlineDocument(text, std::move(edits),
                         DocumentTextProcessor::makeTextBlocks(text).blocks);
}

RedlineDocument documentWith(const QString& text, QList<TextEdit> edits) {
  return documentWith(AttributedText(text), std::move(edits));
}

QString repeated(const QString& unit, qsizetype times) {
  QString text;
  for (qsizetype i = 0; i < times; ++i)
    text += unit;
  return text;
}

// Thresholds on an insertion's length in user-visible characters; the tables test lengths at each
// one and one past it.
constexpr qsizetype kOpening = InsertionSpacing::kParagraphOpeningLength;
constexpr qsizetype kClosing = InsertionSpacing::kParagraphClosingLength;

// A few words take a line of their own; a passage stands as a paragraph of its own.
TEST(InsertionSpacing, ParagraphsByLinesLengthAndOpening) {
  struct Case {
    QString insertion;
    QString before;
    QString after;
    const char* why;
  };
  // Worked examples: "More." gets one line feed before and after. "The end" begins with an opener,
  // so it gets a blank line before and one break after. "two\nlines" spans lines, so it gets a
  // blank line on both sides. A length past kOpening only opens a paragraph, while a length past
  // kClosing also closes one. An opener counts only as a whole word at the start, in any letter
  // case.
  const Case cases[] = {
      {u"More."_s, u"\n"_s, u"\n"_s, "a few words"},
      {u"the"_s, u"\n"_s, u"\n"_s, "an opener without its blank is a word"},
      {u"Therefore so"_s, u"\n"_s, u"\n"_s, "an opener is a whole word"},
      {u"a the thing"_s, u"\n"_s, u"\n"_s, "an opener only at the start"},
      {u"The end"_s, u"\n\n"_s, u"\n"_s, "a new statement"},
      {u"THIS one"_s, u"\n\n"_s, u"\n"_s, "openers in any case"},
      {u"two\nlines"_s, u"\n\n"_s, u"\n\n"_s, "many lines"},
      {u"two\u2028lines"_s, u"\n\n"_s, u"\n\n"_s, "any line break"},
      {repeated(u"x"_s, kOpening), u"\n"_s, u"\n"_s, "at the opening length"},
      {repeated(u"x"_s, kOpening + 1), u"\n\n"_s, u"\n"_s, "longer opens a paragraph"},
      {repeated(u"x"_s, kClosing), u"\n\n"_s, u"\n"_s, "at the closing length"},
      {repeated(u"x"_s, kClosing + 1), u"\n\n"_s, u"\n\n"_s, "longer closes one too"},
      // Characters as the user sees them, not UTF-16 units.
      {repeated(u"😀"_s, kOpening), u"\n"_s, u"\n"_s, "emoji at the opening length"},
      {repeated(u"😀"_s, kOpening + 1), u"\n\n"_s, u"\n"_s, "emoji past it"},
      {repeated(u"e\u0301"_s, kClosing), u"\n\n"_s, u"\n"_s, "accents at the closing length"},
      {repeated(u"e\u0301"_s, kClosing + 1), u"\n\n"_s, u"\n\n"_s, "accents past it"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InsertionSpacing::before(c.insertion), c.before) << c.why;
    EXPECT_EQ(InsertionSpacing::after(c.insertion), c.after) << c.why;
  }
  // Each listed opener, followed by one more character, must open a paragraph.
  for (QLatin1StringView opener : InsertionSpacing::kParagraphOpeners) {
    EXPECT_EQ(InsertionSpacing::before(opener + u"x"_s), u"\n\n"_s) << opener.data();
  }
}

TEST(FinalAttributedText, SpacesInsertedTextOntoLinesOfItsOwn) {
  struct Case {
    QString document;
    qsizetype at;
    QString text;
    QString expected;
  };
  const QString opening = repeated(u"x"_s, kOpening + 1);
  const QString closing = repeated(u"x"_s, kClosing + 1);
  const QString fewEmoji = repeated(u"😀"_s, kOpening);
  const QString moreEmoji = repeated(u"😀"_s, kOpening + 1);
  const QString fewAccented = repeated(u"e\u0301"_s, kClosing);
  const QString moreAccented = repeated(u"e\u0301"_s, kClosing + 1);

  // Worked example for the first row: the unit before offset 6 is a line feed, so nothing goes
  // before "Added line". Text follows it, so one line feed goes after, giving "Intro\nAdded
  // line\nBody". At the very end a break goes after only when the text already ended with one, as
  // "Intro\n" shows. In a document containing CR LF the separators are CR LF; "a\r" contains none,
  // so a line feed follows its insertion.
  const Case cases[] = {
      {u"Intro\nBody"_s, 6, u"Added line"_s, u"Intro\nAdded line\nBody"_s},
      {u"Intro"_s, 0, u"Top"_s, u"Top\nIntro"_s},
      // At the end: on a line of its own, and no line break the text did not end with.
      {u"Intro"_s, 5, u"More."_s, u"Intro\nMore."_s},
      {u"Intro\n"_s, 6, u"More."_s, u"Intro\nMore.\n"_s},
      {u"Intro"_s, 5, opening, u"Intro\n\n"_s + opening},
      {u"Intro"_s, 5, closing, u"Intro\n\n"_s + closing},
      {u"Intro\n"_s, 6, closing, u"Intro\n"_s + closing + u"\n\n"_s},
      {u"Intro"_s, 5, u"The end"_s, u"Intro\n\nThe end"_s},
      {u"Intro"_s, 5, u"THIS one"_s, u"Intro\n\nTHIS one"_s},
      {u"Intro"_s, 5, u"Therefore"_s, u"Intro\nTherefore"_s},
      {u"Intro"_s, 5, u"two\nlines"_s, u"Intro\n\ntwo\nlines"_s},
      {u"Intro\nBody"_s, 6, u"two\nlines"_s, u"Intro\ntwo\nlines\n\nBody"_s},
      {u"Intro"_s, 5, u"More. "_s, u"Intro\nMore. "_s},
      {u"Intro"_s, 5, u"More.\t"_s, u"Intro\nMore.\t"_s},
      // Spacing of its own (or of the text's) takes the separator's place.
      {u"Intro"_s, 5, u" More."_s, u"Intro More."_s},
      {u"Intro "_s, 6, u"More."_s, u"Intro More."_s},
      // An empty field gets exactly the text.
      {QString(), 0, u"Thank you."_s, u"Thank you."_s},
      {QString(), 0, u" Thank you."_s, u" Thank you."_s},
      // Characters are counted as the user sees them, offsets in UTF-16 units.
      {u"Intro"_s, 5, fewEmoji, u"Intro\n"_s + fewEmoji},
      {u"Intro"_s, 5, moreEmoji, u"Intro\n\n"_s + moreEmoji},
      {u"Intro"_s, 5, fewAccented, u"Intro\n\n"_s + fewAccented},
      {u"Intro"_s, 5, moreAccented, u"Intro\n\n"_s + moreAccented},
      {u"Hi 😀"_s, 5, u"X"_s, u"Hi 😀\nX"_s},
      {u"Cafe\u0301"_s, 5, u"X"_s, u"Cafe\u0301\nX"_s},
      // Carriage returns and separators are line breaks: none is added after them. A CR LF
      // document gets CR LF separators.
      {u"a\r\nb"_s, 3, u"X"_s, u"a\r\nX\r\nb"_s},
      {u"a\r\nb"_s, 4, u"X"_s, u"a\r\nb\r\nX"_s},
      {u"a\r\nb"_s, 4, u"The end"_s, u"a\r\nb\r\n\r\nThe end"_s},
      {u"a\r"_s, 2, u"X"_s, u"a\rX\n"_s},
      {u"a\u2028b"_s, 2, u"X"_s, u"a\u2028X\nb"_s},
      {u"a"_s, 1, u"X\r"_s, u"a\n\nX\r"_s},
  };
  for (const Case& c : cases) {
    const auto document = documentWith(c.document, {inserting(c.at, c.text)});
    // Each row is a single accepted insertion, so only spacing and placement are under test.
    EXPECT_EQ(document.finalAttributedText().text(), c.expected)
        << (c.document + u" + "_s + c.text).toStdString();
  }
}

TEST(FinalAttributedText, NewTextTakesTheFormatItContinuesOrNames) {
  // "Intro\n" is bold and "Body" italic, so blocks 1 and 2 carry distinct formats.
  AttributedText text(u"Intro\n"_s, {{attr::bold, true}});
  text.append(AttributedText(u"Body"_s, {{attr::italic, true}}));
  const Attributes bold{{attr::bold, true}};
  const Attributes italic{{attr::italic, true}};

  struct Case {
    TextEdit edit;
    QString expected;
    qsizetype newTextAt;
    Attributes format;
  };
  const auto named = [](TextEdit edit, const QString& block) {
    edit.formatSameAs = block;
    return edit;
  };
  // An insertion without formatSameAs takes the format of the unit before it: at 6 that is the
  // bold line feed, and at 0 there is none. Naming a block takes that block's format; naming a
  // block that does not exist gives kPlain. A replace takes the format of the text it replaces
  // unless it names a block.
  const Case cases[] = {
      {inserting(0, u"Top"_s), u"Top\nIntro\nBody"_s, 0, {}},
      {named(inserting(0, u"Top"_s), u"<<id:2>>"_s), u"Top\nIntro\nBody"_s, 0, italic},
      {inserting(6, u"Mid"_s), u"Intro\nMid\nBody"_s, 6, bold},
      {named(inserting(6, u"Mid"_s), u"<<id:9>>"_s), u"Intro\nMid\nBody"_s, 6, kPlain},
      {ranged(EditType::replace, {6, 4}, u"Corpus"_s), u"Intro\nCorpus"_s, 6, italic},
      {named(ranged(EditType::replace, {6, 4}, u"Corpus"_s), u"<<id:1>>"_s), u"Intro\nCorpus"_s, 6,
       bold},
  };
  for (const Case& c : cases) {
    const AttributedText result = documentWith(text, {c.edit}).finalAttributedText();
    EXPECT_EQ(result.text(), c.expected);
    EXPECT_EQ(result.attributesAt(c.newTextAt), c.format) << c.expected.toStdString();
  }

  const auto document = documentWith(text, {});
  // The document has only two blocks, so <<id:3>> falls back to kPlain.
  EXPECT_EQ(document.formatAttributes(u"<<id:2>>"_s), italic);
  EXPECT_EQ(document.formatAttributes(u"<<id:3>>"_s), kPlain);
}

// A line an answer rewrites keeps the formatting of the characters it keeps; only the characters
// put in take their neighbour's.
TEST(FinalAttributedText, AReplacedLineKeepsTheFormatOfTheCharactersItKeeps) {
  const Attributes bold{{attr::bold, true}};
  const Attributes italic{{attr::italic, true}};
  const Attributes link{{attr::link, u"https://example.com/"_s}};
  const Attributes heading{{attr::bold, true}, {attr::fontSize, 18.0}};
  struct Piece {
    QString text;
    Attributes format;
  };
  struct Case {
    const char* name;
    QList<Piece> line;   // the line as read, in pieces of one format
    QString rewritten;   // the answer's line
    QList<Piece> final;  // the line written back
  };
  const Case cases[] = {
      {"a word corrected inside bold",
       {{u"We will recieve the "_s, {}}, {u"new desks"_s, bold}, {u" on Monday."_s, italic}},
       u"We will receive the new desks on Monday."_s,
       {{u"We will receive the "_s, {}}, {u"new desks"_s, bold}, {u" on Monday."_s, italic}}},
      {"a word changed inside a link and one before it",
       {{u"Teh notes are "_s, {}}, {u"on teh wiki"_s, link}, {u"."_s, {}}},
       u"The notes are on the wiki."_s,
       {{u"The notes are "_s, {}}, {u"on the wiki"_s, link}, {u"."_s, {}}}},
      {"a bold word replaced by another",
       {{u"Call "_s, {}}, {u"Ann"_s, bold}, {u" today"_s, {}}},
       u"Call Bob today"_s,
       {{u"Call "_s, {}}, {u"Bob"_s, bold}, {u" today"_s, {}}}},
      {"words put in at the start take the first kept character's format",
       {{u"notes"_s, heading}},
       u"Project notes"_s,
       {{u"Project notes"_s, heading}}},
      {"an emoji changed keeps both halves of its pair in one format",
       {{u"ok "_s, {}}, {u"😀"_s, bold}},
       u"ok 😃"_s,
       {{u"ok "_s, {}}, {u"😃"_s, bold}}},
      {"a line that keeps nothing takes its first character's format",
       {{u"abc"_s, italic}, {u"def"_s, bold}},
       u"xyz"_s,
       {{u"xyz"_s, italic}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttributedText text(u"Title\n"_s);
    for (const Piece& piece : c.line)
      text.append(AttributedText(piece.text, piece.format));
    text.append(AttributedText(u"\nEnd"_s));
    // "Title\n" takes six units and "\nEnd" four, so the replaced range covers only the middle
    // line, starting at offset 6.
    const qsizetype length = text.length() - 10;
    AttributedText expected(u"Title\n"_s);
    for (const Piece& piece : c.final)
      expected.append(AttributedText(piece.text, piece.format));
    expected.append(AttributedText(u"\nEnd"_s));

    const auto document =
        documentWith(text, {ranged(EditType::replace, {6, length}, c.rewritten, true)});
    const AttributedText result = document.finalAttributedText();
    EXPECT_EQ(result.text(), expected.text());
    EXPECT_EQ(result.runs(), expected.runs());
  }
}

// A long line rewritten as a whole: the characters at either end it keeps keep their format, and
// a changed middle too long to align takes its first replaced character's.
TEST(FinalAttributedText, ALongRewriteKeepsItsEndsFormat) {
  const Attributes bold{{attr::bold, true}};
  AttributedText text(u"Start "_s, bold);
  text.append(AttributedText(QString(3000, u'a'), {}));
  text.append(AttributedText(u" end"_s, bold));
  const QString rewritten = u"Start "_s + QString(3000, u'b') + u" end"_s;
  const auto document =
      documentWith(text, {ranged(EditType::replace, {0, text.length()}, rewritten, true)});
  const AttributedText result = document.finalAttributedText();
  EXPECT_EQ(result.text(), rewritten);
  EXPECT_EQ(result.runs(), (QList<TextRun>{{0, 6, bold}, {6, 3000, {}}, {3006, 4, bold}}));
}

TEST(FinalAttributedText, OnlyAcceptedEditsApply) {
  AttributedText text(u"Intro\n"_s, {{attr::bold, true}});
  text.append(AttributedText(u"Body"_s));
  // None of these changes the text: an undecided remove, a rejected replace, a rejected insertion,
  // and an accepted replace with no replacement text.
  const auto undecided = documentWith(
      text, {ranged(EditType::remove, {0, 5}, std::nullopt, std::nullopt),
             ranged(EditType::replace, {6, 4}, u"X"_s, false), inserting(6, u"Y"_s, false),
             ranged(EditType::replace, {0, 5}, std::nullopt, true)});  // nothing to put in
  EXPECT_EQ(undecided.finalAttributedText(), text);

  // Removing "Intro" leaves "\nBody": the bold line feed as one unit, then four plain units. The
  // rejected insertion at the end adds nothing.
  const auto removed = documentWith(
      text, {ranged(EditType::remove, {0, 5}, std::nullopt, true), inserting(10, u"Z"_s, false)});
  EXPECT_EQ(removed.finalAttributedText().runs(),
            (QList<TextRun>{{0, 1, {{attr::bold, true}}}, {1, 4, {}}}));
}

TEST(FinalAttributedText, ARangedEditAndAnInsertionShareAnOffsetInEitherOrder) {
  for (const bool replaceFirst : {true, false}) {
    // Both arrival orders must give the same text. At one offset the ranged edit is applied first
    // and the insertion then goes in at that same offset, before the replacement.
    const TextEdit replace =
        ranged(EditType::replace, {6, 4}, u"Corpus"_s, true, replaceFirst ? 0 : 1);
    const TextEdit insert = inserting(6, u"Added line"_s, true, replaceFirst ? 1 : 0);
    const auto accepted = documentWith(u"Intro\nBody"_s, {replace, insert});
    EXPECT_EQ(accepted.finalAttributedText().text(), u"Intro\nAdded line\nCorpus"_s);

    auto pending = accepted;
    for (TextEdit& edit : pending.edits)
      edit.isAccepted.reset();
    // Pending: the insertion with its line feed takes 11 units from 6, the struck "Body" takes 4
    // units from 17, and the replacement, drawn after it with a leading blank, takes 7 units from
    // 21.
    const AttributedText drawn = pending.renderRedline();
    EXPECT_EQ(drawn.text(), u"Intro\nAdded line\nBody Corpus"_s);
    EXPECT_EQ(drawn.runs(), (QList<TextRun>{{0, 6, kPlain},
                                            {6, 11, insertion(insert)},
                                            {17, 4, removal(replace)},
                                            {21, 7, insertion(replace)}}));
  }
}

TEST(FinalAttributedText, TwoInsertionsAtOneOffsetKeepTheirArrivalOrder) {
  const auto document = documentWith(
      u"Intro\nBody"_s, {inserting(6, u"Second"_s, true, 3), inserting(6, u"First"_s, true, 2)});
  // The lower orderIndex comes first whatever the list order: "First" (order 2) precedes "Second"
  // (order 3).
  EXPECT_EQ(document.finalAttributedText().text(), u"Intro\nFirst\nSecond\nBody"_s);
}

// Each edit lands where the original had its offset, whatever order the edits arrive in: at one
// offset the ranged edit goes in before the insertions, which keep their arrival order.
TEST(FinalAttributedText, EditsLandAtTheirOriginalOffsetsInAnyArrivalOrder) {
  // Worked example on "aa bb cc dd ": "bb " at (3, 3) becomes "2 " with "X " before it, and "W "
  // goes before "cc " at 6. "dd " at (9, 3) is removed, with "Y " and "Z " in its place in that
  // order. Each insertion ends in a blank, so no separator is added. All 720 arrival orders are
  // tried.
  const QList<TextEdit> edits{inserting(3, u"X "_s, true, 0),
                              inserting(9, u"Y "_s, true, 1),
                              inserting(9, u"Z "_s, true, 2),
                              inserting(6, u"W "_s, true, 3),
                              ranged(EditType::remove, {9, 3}, std::nullopt, true, 4),
                              ranged(EditType::replace, {3, 3}, u"2 "_s, true, 5)};
  QList<qsizetype> order{0, 1, 2, 3, 4, 5};
  do {
    QList<TextEdit> arrived;
    for (const qsizetype i : order)
      arrived.append(edits[i]);
    // ASSERT stops at the first failing order, which the message prints.
    ASSERT_EQ(documentWith(u"aa bb cc dd "_s, arrived).finalAttributedText().text(),
              u"aa X 2 W cc Y Z "_s)
        << testing::PrintToString(order);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(FinalAttributedText, SkipsEditsThatNoLongerFitAndSaysSo) {
  struct Case {
    QString document;
    QList<TextEdit> edits;
    QString expected;
    qsizetype skipped;  // index into edits
    QString reason;
  };
  // The skipped edit is the one applied second: edits go from the furthest offset back and, at one
  // offset, the later arrival first. Of two removes of (6, 4), order 1 applies and order 0 is
  // skipped. A replace at 6 applies before the remove at (4, 4), which then overlaps it. (8, 4)
  // runs past length 10, and -1 lies before the start. In "a😀b" the emoji takes units 1 and 2, so
  // both (1, 1) and an insertion at 2 would split it.
  const Case cases[] = {
      {u"Intro\nBody\nEnd"_s,
       {ranged(EditType::remove, {6, 4}, std::nullopt, true, 0),
        ranged(EditType::remove, {6, 4}, std::nullopt, true, 1)},
       u"Intro\n\nEnd"_s,
       0,
       u"its range overlaps a range already changed"_s},
      {u"Intro\nBody"_s,
       {ranged(EditType::replace, {6, 4}, u"Corpus"_s, true, 0),
        ranged(EditType::remove, {4, 4}, std::nullopt, true, 1)},
       u"Intro\nCorpus"_s,
       1,
       u"its range overlaps a range already changed"_s},
      {u"Intro\nBody"_s,
       {ranged(EditType::replace, {8, 4}, u"X"_s)},
       u"Intro\nBody"_s,
       0,
       u"its range lies outside the text (length 10)"_s},
      {u"Intro"_s,
       {inserting(-1, u"X"_s)},
       u"Intro"_s,
       0,
       u"its range lies outside the text (length 5)"_s},
      {u"a😀b"_s,
       {ranged(EditType::remove, {1, 1}, std::nullopt)},
       u"a😀b"_s,
       0,
       u"its range splits a surrogate pair"_s},
      {u"a😀b"_s, {inserting(2, u"X"_s)}, u"a😀b"_s, 0, u"its range splits a surrogate pair"_s},
  };
  for (const Case& c : cases) {
    const auto document = documentWith(c.document, c.edits);
    // The capture starts after the document is built, so only what finalAttributedText logs is
    // checked: one editSkipped entry tagged "final text" with the reason.
    Log::Capture log;
    EXPECT_EQ(document.finalAttributedText().text(), c.expected) << c.document.toStdString();
    EXPECT_EQ(log.entries(),
              QList{chat_model_log::editSkipped(c.edits[c.skipped], u"final text"_s, c.reason)});
  }
}

TEST(RenderRedline, DrawsEveryDecision) {
  // A coloured original is drawn in the text colour.
  const AttributedText text(
      u"Intro\nBody"_s,
      {{attr::foreground, QVariant::fromValue(Color::rgba(Qt::blue))}, {attr::bold, true}});
  // Drawn kept text carries the text colour in place of blue but keeps bold; over merges an edit's
  // marks on top of that.
  Attributes plain = kPlain;
  plain.insert(attr::bold, true);
  const auto over = [&](const Attributes& set) {
    Attributes merged = plain;
    merged.insert(set);
    return merged;
  };

  const auto drawn = [&](const TextEdit& edit) {
    return documentWith(text, {edit}).renderRedline();
  };
  {
    // Pending replace: the old text stays struck, and " Corpus" (a blank and six letters, seven
    // units) follows it as new text.
    const TextEdit edit = ranged(EditType::replace, {6, 4}, u"Corpus"_s, std::nullopt);
    const AttributedText result = drawn(edit);
    EXPECT_EQ(result.text(), u"Intro\nBody Corpus"_s);
    EXPECT_EQ(
        result.runs(),
        (QList<TextRun>{{0, 6, plain}, {6, 4, over(removal(edit))}, {10, 7, insertion(edit)}}));
  }
  {
    // Accepted: only the six units of "Corpus" show, as new text without bold.
    const TextEdit edit = ranged(EditType::replace, {6, 4}, u"Corpus"_s, true);
    EXPECT_EQ(drawn(edit).runs(), (QList<TextRun>{{0, 6, plain}, {6, 6, insertion(edit)}}));
  }
  {
    // Rejected: the old text stays, underlined.
    const TextEdit edit = ranged(EditType::replace, {6, 4}, u"Corpus"_s, false);
    EXPECT_EQ(drawn(edit).runs(), (QList<TextRun>{{0, 6, plain}, {6, 4, over(rejection(edit))}}));
  }
  // A remove is drawn struck whether it is undecided or accepted.
  for (const std::optional<bool> decision : {std::optional<bool>(), std::optional<bool>(true)}) {
    const TextEdit edit = ranged(EditType::remove, {0, 5}, std::nullopt, decision);
    EXPECT_EQ(drawn(edit).runs(), (QList<TextRun>{{0, 5, over(removal(edit))}, {5, 5, plain}}));
  }
  {
    const TextEdit edit = ranged(EditType::remove, {0, 5}, std::nullopt, false);
    EXPECT_EQ(drawn(edit).runs(), (QList<TextRun>{{0, 5, over(rejection(edit))}, {5, 5, plain}}));
  }
  for (const std::optional<bool> decision : {std::optional<bool>(), std::optional<bool>(true)}) {
    // A pending or accepted insertion shows with its separating line feed as two units of new
    // text; a rejected one is not drawn, as the last check shows.
    const TextEdit edit = inserting(6, u"X"_s, decision);
    const AttributedText result = drawn(edit);
    EXPECT_EQ(result.text(), u"Intro\nX\nBody"_s);
    EXPECT_EQ(result.runs(),
              (QList<TextRun>{{0, 6, plain}, {6, 2, insertion(edit)}, {8, 4, plain}}));
  }
  EXPECT_EQ(drawn(inserting(6, u"X"_s, false)).runs(), (QList<TextRun>{{0, 10, plain}}));
}

TEST(RenderRedline, InsertionsShowOnLinesOfTheirOwn) {
  struct Case {
    QString document;
    qsizetype at;
    QString text;
    QString expected;
  };
  // At offset 2 neither neighbour is spacing, so line feeds go on both sides, splitting "Intro".
  // "X\n" at 0 needs no break before or after. A CR LF document gets CR LF separators. U+2029
  // counts as a break, but its document contains no CR LF, so a line feed follows the insertion.
  const Case cases[] = {
      {u"Intro\nBody"_s, 6, u"X"_s, u"Intro\nX\nBody"_s},
      {u"Intro\nBody"_s, 10, u"X"_s, u"Intro\nBody\nX"_s},
      {u"Intro\nBody"_s, 2, u"X"_s, u"In\nX\ntro\nBody"_s},
      {u"Intro\nBody"_s, 0, u"X\n"_s, u"X\nIntro\nBody"_s},
      {u"a\r\nb"_s, 3, u"X"_s, u"a\r\nX\r\nb"_s},
      {u"a\u2029b"_s, 2, u"X"_s, u"a\u2029X\nb"_s},
  };
  for (const Case& c : cases) {
    const auto document = documentWith(c.document, {inserting(c.at, c.text, std::nullopt)});
    EXPECT_EQ(document.renderRedline().text(), c.expected) << c.document.toStdString();
  }
}

// Apply writes what the review showed, character for character, wherever an edit lands.
TEST(RenderRedline, ApplyWritesWhatTheReviewShows) {
  for (const test::RedlineCase& c : test::redlineCases()) {
    // Rejected marks are underlined, not struck, so reviewedText keeps rejected text just as
    // finalAttributedText does.
    const RedlineDocument document = c.redline();
    EXPECT_EQ(document.finalAttributedText().text(), test::reviewedText(document)) << c.name;
  }
  // Beside a removal that takes the rest of the text, the insertion is drawn before the struck
  // text and keeps the line break that ended it.
  const auto removedAndAdded = documentWith(
      u"Intro\nBody"_s,
      {ranged(EditType::remove, {6, 4}, std::nullopt, true, 0), inserting(6, u"New"_s, true, 1)});
  EXPECT_EQ(removedAndAdded.finalAttributedText().text(), test::reviewedText(removedAndAdded));
}

TEST(RenderRedline, ColoursAreTokensThatFollowTheAppearance) {
  const TextEdit edit = inserting(0, u"X"_s, std::nullopt);
  // The insertion at 0 takes units 0 and 1 ("X" and its line feed); offset 2 is original text.
  const AttributedText drawn = documentWith(u"Intro"_s, {edit}).renderRedline();
  const auto colour = [&](qsizetype at) {
    return drawn.attributesAt(at).value(attr::foreground).value<Color>();
  };
  // The foreground is a named token whose light and dark values differ; kept text uses the text
  // token.
  EXPECT_TRUE(colour(0).name());
  EXPECT_NE(colour(0).resolve(Appearance::light), colour(0).resolve(Appearance::dark));
  EXPECT_EQ(colour(2), kText);
  EXPECT_EQ(QUuid::fromString(drawn.attributesAt(0).value(attr::veltoEditId).toString()), edit.id);
}

// A preview shows the redline as a QTextDocument; a click there must find its edit.
TEST(RenderRedline, ItsTextDocumentNamesEachCharactersEdit) {
  const TextEdit replace = ranged(EditType::replace, {6, 4}, u"Corpus"_s, std::nullopt);
  const TextEdit insert = inserting(0, u"New"_s, std::nullopt);
  const AttributedText drawn = documentWith(u"Intro\nBody"_s, {replace, insert}).renderRedline();
  // The drawn AttributedText is converted for display into a QTextDocument, where each character
  // format should carry the edit id as the kEditIdProperty string.
  const auto shown = formats::toTextDocument(drawn, formats::ColorUse::display);
  const auto editAt = [&](qsizetype at) {
    QTextCursor cursor(shown.get());
    cursor.setPosition(int(at) + 1);  // the format of the character before the cursor
    return cursor.charFormat().stringProperty(formats::kEditIdProperty);
  };
  const QString& text = drawn.text();
  EXPECT_EQ(editAt(text.indexOf(u"New"_s)), insert.canonicalId());
  EXPECT_EQ(editAt(text.indexOf(u"Body"_s)), replace.canonicalId()) << "the removed text";
  EXPECT_EQ(editAt(text.indexOf(u"Corpus"_s)), replace.canonicalId());
  EXPECT_EQ(editAt(text.indexOf(u"Intro"_s)), QString()) << "unchanged text names no edit";
  // Converting back from the QTextDocument must keep the edit id attribute.
  EXPECT_EQ(formats::fromTextDocument(*shown)
                .attributesAt(text.indexOf(u"Corpus"_s))
                .value(attr::veltoEditId),
            replace.canonicalId());
}

TEST(RenderRedline, SkipsAnEditOverTextAlreadyReplaced) {
  // Order 1 goes first at a shared offset, so the accepted replace takes "Body" and the pending
  // remove then overlaps replaced text. The remove is skipped and logged under "redline".
  const TextEdit replace = ranged(EditType::replace, {6, 4}, u"Corpus"_s, true, 1);
  const TextEdit remove = ranged(EditType::remove, {6, 4}, std::nullopt, std::nullopt, 0);
  const auto document = documentWith(u"Intro\nBody"_s, {remove, replace});
  Log::Capture log;
  EXPECT_EQ(document.renderRedline().runs(),
            (QList<TextRun>{{0, 6, kPlain}, {6, 6, insertion(replace)}}));
  EXPECT_EQ(log.entries(),
            QList{chat_model_log::editSkipped(remove, u"redline"_s,
                                              u"its range overlaps a range already changed"_s)});

  // Marks alone change no text: two pending removes of one block are both drawn.
  const auto twice = documentWith(
      u"Intro\nBody"_s, {ranged(EditType::remove, {6, 4}, std::nullopt, std::nullopt, 0),
                         ranged(EditType::remove, {6, 4}, std::nullopt, std::nullopt, 1)});
  Log::Capture quiet;
  // Both marks cover the same four units. The run carries the id of edits[0], which has the lower
  // order and so is applied last.
  EXPECT_EQ(twice.renderRedline().runs(),
            (QList<TextRun>{{0, 6, kPlain}, {6, 4, removal(twice.edits[0])}}));
  EXPECT_TRUE(quiet.lines().isEmpty());
}

TEST(RedlinePipeline, EmojiAndCombiningMarksKeepTheirUnits) {
  const AttributedText text(u"Cafe\u0301 😀\nnaïve 👍🏽\nend"_s);
  const auto made = DocumentTextProcessor::makeTextBlocks(text);
  const auto converted = test::convertStreamed(
      {{.operation = u"replace"_s, .id = u"<<id:2>>"_s, .text = u"👍"_s, .reason = u"r"_s},
       {.operation = u"insert"_s,
        .position = u"after"_s,
        .id = u"<<id:1>>"_s,
        .text = u"é"_s,
        .reason = u"r"_s},
       {.operation = u"remove"_s, .id = u"<<id:3>>"_s, .reason = u"r"_s}},
      made.blocks, text, 0);
  ASSERT_EQ(converted.edits.size(), 3);
  EXPECT_EQ(converted.edits[0].range, (DocumentRange{9, 10}))
      << "six units of letters and a blank, two emoji of two units each";
  EXPECT_EQ(converted.edits[1].range, (DocumentRange{9, 0}));

  RedlineDocument document(text, converted.edits, made.blocks);
  // Pending: "é" and its line feed go in at 9, the old block 2 stays struck with " 👍" after it,
  // and "end" stays struck.
  EXPECT_EQ(document.renderRedline().text(), u"Cafe\u0301 😀\né\nnaïve 👍🏽 👍\nend"_s);
  for (TextEdit& edit : document.edits)
    edit.isAccepted = true;
  const AttributedText final = document.finalAttributedText();
  // Accepted: "end" is removed but the line feed before it stays. isValidUtf16 confirms that no
  // surrogate pair was split.
  EXPECT_EQ(final.text(), u"Cafe\u0301 😀\né\n👍\n"_s);
  EXPECT_TRUE(final.text().isValidUtf16());
}

// The rules as the text changes, one edit at a time in place: slow, but plainly right.
bool isBreak(QChar c) {
  // Uses the same break test as the code under test, so carriage returns and Unicode separators
  // count.
  return DocumentTextProcessor::isLineBreak(c);
}
// Spacing that makes a separator unnecessary: a blank, a tab or any line break.
bool isSpacing(QChar c) {
  return c == u' ' || c == u'\t' || isBreak(c);
}

// Furthest into the text first; at one offset the ranged edit before the insertions, and the
// later arrival first (so insertions end up in arrival order).
QList<TextEdit> inApplicationOrder(QList<TextEdit> edits) {
  // Sorting key, smallest first. A larger location gives a smaller first element, ranged edits
  // (false) come before insertions (true), and a larger orderIndex comes first. Example: of two
  // insertions at 9, order 2 applies first, then order 1 goes in at 9 ahead of it, leaving them in
  // arrival order. Each change touches only text at or after its own offset, so the offsets still
  // to come refer to the original.
  const auto key = [](const TextEdit& edit) {
    return std::tuple(-edit.range.location, edit.type == EditType::insert, -edit.orderIndex);
  };
  std::stable_sort(edits.begin(), edits.end(),
                   [&](const TextEdit& a, const TextEdit& b) { return key(a) < key(b); });
  return edits;
}

// An insertion with its separators, judged on the text as changed so far; the separators' line
// break is the document's.
QString spacedInPlace(const RedlineDocument& document, const QString& text, qsizetype p,
                      const QString& t) {
  // The separator's line break is CR LF when the original contains one anywhere, otherwise a line
  // feed.
  const QString lineBreak = document.originalText.contains(u"\r\n"_s) ? u"\r\n"_s : u"\n"_s;
  const auto separator = [&lineBreak](QString spacing) {
    return spacing.replace(u"\n"_s, lineBreak);
  };
  QString built = t;
  // A separator goes before t only when the unit before p is not spacing and t does not start with
  // spacing; an empty t gets one too. Example: "Intro" at 5 with "More." gets
  // InsertionSpacing::before, a line feed.
  if (p > 0 && !isSpacing(text[p - 1]) && (t.isEmpty() || !isSpacing(t.front()))) {
    built.prepend(separator(InsertionSpacing::before(t)));
  }
  // At the end of the text, a separator goes after only when the unit before p is a line break, so
  // the text's closing break is kept. Elsewhere one goes after unless the built text already ends
  // in spacing. Example: "Intro\n" at 6 gives "More.\n".
  const bool endsText = p >= text.size();
  const bool keepsClosingBreak = endsText && p > 0 && isBreak(text[p - 1]);
  if ((!endsText || keepsClosingBreak) && (built.isEmpty() || !isSpacing(built.back()))) {
    built += separator(InsertionSpacing::after(t));
  }
  return built;
}

AttributedText finalInPlace(const RedlineDocument& document) {
  // Starts from the original with its formatting and applies only accepted edits, in application
  // order.
  AttributedText result = document.originalAttributedString;
  QList<TextEdit> accepted;
  for (const TextEdit& edit : document.edits) {
    if (edit.isAccepted == true) accepted.append(edit);
  }
  for (const TextEdit& edit : inApplicationOrder(accepted)) {
    const qsizetype p = edit.range.location;
    // A remove deletes its range; its text is not consulted.
    if (edit.type == EditType::remove) {
      result.remove(p, edit.range.length);
      continue;
    }
    // A replace or insertion without text changes nothing.
    if (!edit.replacementText) continue;
    const QString t = *edit.replacementText;
    if (edit.type == EditType::replace) {
      // A replace that names a block takes that block's format for all of t. Otherwise
      // keepingFormat gets the replaced substring, t and the format at p, or none when p is at the
      // end.
      const Attributes a = edit.formatSameAs     ? document.formatAttributes(*edit.formatSameAs)
                           : p < result.length() ? result.attributesAt(p)
                                                 : Attributes{};
      result.replace(p, edit.range.length,
                     edit.formatSameAs
                         ? AttributedText(t, a)
                         : keepingFormat(result.substring(p, edit.range.length), t, a));
      continue;
    }
    // An insertion takes the named block's format, else the format of the unit before p, else none
    // at offset 0.
    const Attributes a = edit.formatSameAs ? document.formatAttributes(*edit.formatSameAs)
                         : p < 1           ? Attributes{}
                                           : result.attributesAt(p - 1);
    // Spacing is judged on result.text(), the text as changed so far, so text already put in at
    // later offsets counts as a neighbour.
    result.insert(p, AttributedText(spacedInPlace(document, result.text(), p, t), a));
  }
  return result;
}

AttributedText redlineInPlace(const RedlineDocument& document) {
  // Starts from the original with every foreground replaced by the text colour, then draws each
  // edit, decided or not, in application order.
  AttributedText drawn = document.originalAttributedString;
  drawn.removeAttribute(attr::foreground, 0, drawn.length());
  drawn.addAttribute(attr::foreground, QVariant::fromValue(kText), 0, drawn.length());
  for (const TextEdit& edit : inApplicationOrder(document.edits)) {
    const qsizetype p = edit.range.location;
    const qsizetype length = edit.range.length;
    const QString t = edit.replacementText.value_or(QString());
    const bool rejected = edit.isAccepted == false;
    switch (edit.type) {
      case EditType::remove:
        // Removal and rejection marks are added over the existing formatting rather than replacing
        // it.
        drawn.addAttributes(rejected ? rejection(edit) : removal(edit), p, length);
        break;
      case EditType::insert: {
        // Rejected insertions are not drawn; the others are spaced by spacedInPlace against the
        // drawn text so far.
        if (rejected) break;
        drawn.insert(p,
                     AttributedText(spacedInPlace(document, drawn.text(), p, t), insertion(edit)));
        break;
      }
      case EditType::replace:
        // A rejected replace is only marked, and an accepted one shows only its new text. A
        // pending one keeps the old text struck and puts a blank and the new text right after it,
        // with no line-break spacing.
        if (rejected) {
          drawn.addAttributes(rejection(edit), p, length);
        } else if (edit.isAccepted == true) {
          drawn.replace(p, length, AttributedText(t, insertion(edit)));
        } else {
          drawn.addAttributes(removal(edit), p, length);
          drawn.insert(p + length, AttributedText(u' ' + t, insertion(edit)));
        }
        break;
    }
  }
  return drawn;
}

// Documents with formatting runs across lines, and streamed edits of every kind and decision,
// several on one block and at one offset.
TEST(RedlinePipeline, MatchesApplyingEachEditInPlace) {
  // The seed is fixed, so the 300 rounds are the same on every run and a failing round can be
  // reproduced. The word list mixes blanks, tabs, each kind of break, a doubled break, emoji with
  // and without a modifier, and a combining accent.
  QRandomGenerator random(12);
  const QStringList words{u"The"_s, u"cat"_s, u"this"_s, u"😀"_s,    u"e\u0301"_s, u" "_s,
                          u"\t"_s,  u"\n"_s,  u"\r\n"_s, u"\n\n"_s, u"👍🏽"_s};
  const QList<Attributes> formats{{},
                                  {{attr::bold, true}},
                                  {{attr::italic, true}},
                                  {{attr::foreground, QVariant::fromValue(Color::rgba(Qt::blue))}}};
  const QList<std::optional<bool>> decisions{std::nullopt, true, false};
  const auto pick = [&random](const auto& list) { return list[random.bounded(int(list.size()))]; };

  for (int round = 0; round < 300; ++round) {
    AttributedText text;
    // Up to 29 chunks of two words each, each chunk in one of four formats, so format runs cross
    // lines; zero chunks gives an empty document.
    const int chunks = random.bounded(30);
    for (int i = 0; i < chunks; ++i)
      text.append(AttributedText(pick(words) + pick(words), pick(formats)));
    const auto made = DocumentTextProcessor::makeTextBlocks(text);

    QList<StreamingEdit> streamed;
    for (qsizetype b = 0; b < made.blocks.size(); ++b) {
      const QString id = made.blocks[b].id;
      // The block number ranges from 0 to the block count plus one, so formatSameAs sometimes
      // names no block and falls back to kPlain.
      const QString other = u"<<id:%1>>"_s.arg(random.bounded(int(made.blocks.size()) + 2));
      const QString newText = pick(words) + u"new"_s + pick(words);
      // Now and then a block gets two of them, which overlap.
      for (int ranged = random.bounded(4) == 0 ? 2 : 1; ranged > 0; --ranged) {
        // Each pass picks a remove, a replace naming a format, a plain replace, or nothing.
        switch (random.bounded(4)) {
          case 0:
            streamed.append({.operation = u"remove"_s, .id = id, .reason = u"r"_s});
            break;
          case 1:
            streamed.append({.operation = u"replace"_s,
                             .id = id,
                             .formatSameAs = other,
                             .text = newText,
                             .reason = u"r"_s});
            break;
          case 2:
            streamed.append(
                {.operation = u"replace"_s, .id = id, .text = newText, .reason = u"r"_s});
            break;
          default:
            break;
        }
      }
      // Zero to two insertions per block, before or after it, some naming a format.
      for (int n = random.bounded(3); n > 0; --n) {
        streamed.append({.operation = u"insert"_s,
                         .position = random.bounded(2) ? u"before"_s : u"after"_s,
                         .id = id,
                         .formatSameAs = random.bounded(2) ? std::optional(other) : std::nullopt,
                         .text = newText,
                         .reason = u"r"_s});
      }
    }
    if (random.bounded(2)) {
      // With no block, the insertion is converted to go at the document's end.
      streamed.append({.operation = u"insert"_s, .text = u"tail"_s, .reason = u"r"_s});
    }
    // Edits arrive in any order.
    std::shuffle(streamed.begin(), streamed.end(), random);
    auto edits = test::convertStreamed(streamed, made.blocks, text, 0).edits;
    // Overlapping edits stay undecided or rejected: accepted, one of them is skipped.
    QHash<qsizetype, int> rangedAt;
    for (const TextEdit& edit : edits) {
      if (edit.type != EditType::insert) ++rangedAt[edit.range.location];
    }
    for (TextEdit& edit : edits) {
      const bool overlaps = edit.type != EditType::insert && rangedAt[edit.range.location] > 1;
      // Edits without an overlap take any decision. Overlapping ones are only undecided or
      // rejected, which neither output skips, so the log stays empty.
      edit.isAccepted =
          overlaps ? pick(QList<std::optional<bool>>{std::nullopt, false}) : pick(decisions);
    }
    const RedlineDocument document(text, edits, made.blocks);

    Log::Capture log;
    // ASSERT stops at the first round that differs, so one failure is reported per run.
    ASSERT_EQ(document.finalAttributedText(), finalInPlace(document)) << "round " << round;
    ASSERT_EQ(document.renderRedline(), redlineInPlace(document)) << "round " << round;
    // Any skip that was logged shows in the failure message.
    ASSERT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
  }
}

}  // namespace
}  // namespace velto
