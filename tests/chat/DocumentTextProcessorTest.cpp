/*
 * Checks two steps of the chat model against small tables of cases.
 * DocumentTextProcessor::makeTextBlocks numbers each non-empty line as a block, giving it an
 * <<id:N>> annotation and a UTF-16 range. test::convertStreamed turns streamed edits that name
 * those annotations into TextEdits with document ranges. Each conversion test first makes the
 * blocks from the same AttributedText it then passes in, so block ranges and document offsets
 * agree.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "StreamedEdits.h"
#include "TestSupport.h"
#include "chat_model/DocumentTextProcessor.h"

namespace velto {

// Lets GoogleTest print a TextBlock in failure messages as its id, its (location, length) range
// and its quoted text. GoogleTest finds it by argument-dependent lookup because it sits in the
// same namespace as the type.
inline void PrintTo(const DocumentTextProcessor::TextBlock& block, std::ostream* out) {
  *out << block.id.toStdString() << " (" << block.range.location << ", " << block.range.length
       << ") \"" << block.text.toStdString() << '"';
}

namespace {

using namespace Qt::StringLiterals;
using TextBlock = DocumentTextProcessor::TextBlock;

TEST(MakeTextBlocks, NumbersTheNonEmptyLines) {
  struct Case {
    QString document;
    QString annotated;
    QList<TextBlock> blocks;
  };
  // Worked example for the first case: "Hello" fills units 0 to 4 and the two line feeds sit at 5
  // and 6, so "World" starts at 7. The empty line gets no id but stays as an empty line in the
  // annotated text. In every row the annotated text ends each line with a line feed, so an empty
  // document gives a single line feed. In the last row U+2028, U+0085, U+000B and U+2029 each end
  // a line and take one unit, so the letters sit at 0, 2, 4 and 6.
  const Case cases[] = {
      {u"Hello\n\nWorld"_s,
       u"<<id:1>> Hello\n\n<<id:2>> World\n"_s,
       {{u"<<id:1>>"_s, {0, 5}, u"Hello"_s}, {u"<<id:2>>"_s, {7, 5}, u"World"_s}}},
      // CR LF ends a line at each character: an empty line between them.
      {u"a\r\nb"_s,
       u"<<id:1>> a\n\n<<id:2>> b\n"_s,
       {{u"<<id:1>>"_s, {0, 1}, u"a"_s}, {u"<<id:2>>"_s, {3, 1}, u"b"_s}}},
      {u"line\n"_s, u"<<id:1>> line\n\n"_s, {{u"<<id:1>>"_s, {0, 4}, u"line"_s}}},
      {u""_s, u"\n"_s, {}},
      {u"\n"_s, u"\n\n"_s, {}},
      // A line of blanks is a block; offsets count UTF-16 units (the emoji is two).
      {u" \t\n😀 x\ny"_s,
       u"<<id:1>>  \t\n<<id:2>> 😀 x\n<<id:3>> y\n"_s,
       {{u"<<id:1>>"_s, {0, 2}, u" \t"_s},
        {u"<<id:2>>"_s, {3, 4}, u"😀 x"_s},
        {u"<<id:3>>"_s, {8, 1}, u"y"_s}}},
      {u"a\u2028b\u0085c\u000Bd\u2029"_s,
       u"<<id:1>> a\n<<id:2>> b\n<<id:3>> c\n<<id:4>> d\n\n"_s,
       {{u"<<id:1>>"_s, {0, 1}, u"a"_s},
        {u"<<id:2>>"_s, {2, 1}, u"b"_s},
        {u"<<id:3>>"_s, {4, 1}, u"c"_s},
        {u"<<id:4>>"_s, {6, 1}, u"d"_s}}},
  };
  // Each failure reports the input document, so the broken row can be found in the table.
  for (const Case& c : cases) {
    const auto made = DocumentTextProcessor::makeTextBlocks(AttributedText(c.document));
    EXPECT_EQ(made.annotatedText, c.annotated) << c.document.toStdString();
    EXPECT_EQ(made.blocks, c.blocks) << c.document.toStdString();
  }
}

// Builds a StreamingEdit with a fixed reason so tests can check that reasoning is carried through.
// Position and text default to absent; the tests below show an absent position acting as "after"
// and an absent text dropping an insert or replace.
StreamingEdit streamed(QString operation, std::optional<QString> id,
                       std::optional<QString> text = std::nullopt,
                       std::optional<QString> position = std::nullopt) {
  return {.operation = std::move(operation),
          .position = std::move(position),
          .id = std::move(id),
          .text = std::move(text),
          .reason = u"because"_s};
}

TEST(ConvertStreamingEdits, InsertionsGoBeforeOrPastTheirBlock) {
  struct Case {
    QString document;
    std::optional<QString> id;
    std::optional<QString> position;
    qsizetype expected;
  };
  // Worked example: in "Hello\n\nWorld" block 1 is (0, 5). "before" gives its location, 0.
  // "after", an absent position or a word in another letter case ("Before") gives 6, just past the
  // line feed that ends the block and not past the empty line. Block 2 ends the text, so "after"
  // gives 12, or 13 when a closing line feed follows. With no block the insertion goes to the
  // document end. "after" passes both units of a CR LF, giving 3, even though numbering counts it
  // as two breaks; a lone CR gives 2.
  const Case cases[] = {
      {u"Hello\n\nWorld"_s, u"<<id:1>>"_s, u"before"_s, 0},
      {u"Hello\n\nWorld"_s, u"<<id:2>>"_s, u"before"_s, 7},
      {u"Hello\n\nWorld"_s, u"<<id:1>>"_s, u"after"_s, 6},
      {u"Hello\n\nWorld"_s, u"<<id:1>>"_s, std::nullopt, 6},
      {u"Hello\n\nWorld"_s, u"<<id:1>>"_s, u"Before"_s, 6},  // words compare with case
      {u"Hello\n\nWorld"_s, u"<<id:2>>"_s, u"after"_s, 12},  // the last block ends the document
      {u"Hello\n\nWorld\n"_s, u"<<id:2>>"_s, u"after"_s, 13},
      {u"Hello\n\nWorld"_s, std::nullopt, u"before"_s, 12},  // no block: at the end
      // Past both characters of a CR LF, never between them.
      {u"a\r\nb"_s, u"<<id:1>>"_s, u"after"_s, 3},
      {u"a\r\nb\r\n"_s, u"<<id:2>>"_s, u"after"_s, 6},
      {u"a\rb"_s, u"<<id:1>>"_s, u"after"_s, 2},
  };
  for (const Case& c : cases) {
    const AttributedText document(c.document);
    const auto blocks = DocumentTextProcessor::makeTextBlocks(document).blocks;
    // Order indexes start at 0 here; only the range of the single kept edit is checked.
    const auto converted = test::convertStreamed({streamed(u"insert"_s, c.id, u"X"_s, c.position)},
                                                 blocks, document, 0);
    ASSERT_EQ(converted.edits.size(), 1) << c.document.toStdString();
    EXPECT_EQ(converted.edits[0].range, (DocumentRange{c.expected, 0}))
        << (c.document + u" "_s + c.id.value_or(u"none"_s) + u" "_s +
            c.position.value_or(u"none"_s))
               .toStdString();
  }
}

TEST(ConvertStreamingEdits, DropsWhatCannotBePlacedWithoutUsingAnIndex) {
  const AttributedText document(u"Intro\nBody"_s);
  const auto blocks = DocumentTextProcessor::makeTextBlocks(document).blocks;
  StreamingEdit remove = streamed(u"remove"_s, u"<<id:1>>"_s, u"ignored"_s);
  remove.formatSameAs = u"<<id:2>>"_s;
  remove.dbId = u"db-7"_s;
  StreamingEdit replace = streamed(u"replace"_s, u"<<id:2>>"_s, u"Corpus"_s);
  replace.formatSameAs = u"<<id:1>>"_s;
  // Of these nine, only the named replace and remove survive. Each of the following drops its
  // edit: an unknown block, "id:2" without its brackets, the capitalised "Replace", a missing text
  // for insert or replace, and a missing block. A remove needs no text.
  const QList<StreamingEdit> batch{
      streamed(u"insert"_s, u"<<id:9>>"_s, u"X"_s),  // no such block
      streamed(u"insert"_s, u"<<id:1>>"_s),          // no text
      streamed(u"replace"_s, u"id:2"_s, u"X"_s),     // not the whole annotation
      replace,
      streamed(u"Replace"_s, u"<<id:2>>"_s, u"X"_s),  // unknown operation
      streamed(u"replace"_s, u"<<id:2>>"_s),          // no text
      streamed(u"replace"_s, std::nullopt, u"X"_s),   // no block
      streamed(u"remove"_s, std::nullopt),
      remove,
  };
  // Order indexes start at 4 and advance only for kept edits, so the two kept edits get 4 and 5
  // and the next free index is 6.
  const auto converted = test::convertStreamed(batch, blocks, document, 4);
  EXPECT_EQ(converted.nextOrderIndex, 6);
  ASSERT_EQ(converted.edits.size(), 2);

  const TextEdit& first = converted.edits[0];
  EXPECT_EQ(first.type, EditType::replace);
  // "Intro\n" takes six units, so block 2, "Body", is the range (6, 4).
  EXPECT_EQ(first.range, (DocumentRange{6, 4}));
  EXPECT_EQ(first.originalText, u"Body"_s);
  EXPECT_EQ(first.replacementText, u"Corpus"_s);
  EXPECT_EQ(first.formatSameAs, u"<<id:1>>"_s);
  EXPECT_EQ(first.reasoning, u"because"_s);
  EXPECT_EQ(first.dbId, std::nullopt);
  EXPECT_EQ(first.isAccepted, std::nullopt);
  EXPECT_EQ(first.orderIndex, 4);

  const TextEdit& second = converted.edits[1];
  EXPECT_EQ(second.type, EditType::remove);
  EXPECT_EQ(second.range, (DocumentRange{0, 5}));
  EXPECT_EQ(second.originalText, u"Intro"_s);
  EXPECT_EQ(second.replacementText, std::nullopt) << "a streamed text is ignored";
  // A remove keeps no formatSameAs even when one was streamed, but it does carry the streamed
  // dbId; the replace streamed no dbId, so its dbId is absent.
  EXPECT_EQ(second.formatSameAs, std::nullopt);
  EXPECT_EQ(second.dbId, u"db-7"_s);
  EXPECT_EQ(second.orderIndex, 5);
  // Each converted edit gets its own id.
  EXPECT_NE(first.id, second.id);
}

TEST(ConvertStreamingEdits, FindsBlocksByTheWholeAnnotationInAnyList) {
  // Blocks that are not in numbering order (an inspector's hand-made list) are still found.
  const AttributedText document(u"one\ntwo"_s);
  const QList<TextBlock> blocks{{u"<<id:2>>"_s, {4, 3}, u"two"_s},
                                {u"<<id:1>>"_s, {0, 3}, u"one"_s}};
  // Lookup compares the whole annotation string, so "<<id:02>>" does not match "<<id:2>>" and is
  // dropped. The one edit left takes its range from the block listed second.
  const auto converted = test::convertStreamed(
      {streamed(u"remove"_s, u"<<id:1>>"_s), streamed(u"remove"_s, u"<<id:02>>"_s)}, blocks,
      document, 0);
  ASSERT_EQ(converted.edits.size(), 1);
  EXPECT_EQ(converted.edits[0].range, (DocumentRange{0, 3}));
}

}  // namespace
}  // namespace velto
