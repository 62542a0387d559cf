#include <gtest/gtest.h>

#include <QJsonArray>

#include "PickersTestSupport.h"
#include "TestSupport.h"
#include "pickers/HeadingExtractor.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

using test::doc;
using test::heading;
using test::json;
using test::paragraph;

QString markdown(const QJsonObject& content) {
  const auto root = HeadingExtractor::parseNode(content);
  return root && root->content ? HeadingExtractor::convertToMarkdown(*root->content) : QString();
}

TEST(HeadingExtractor, BuildsTheOutlineWithNumberedIds) {
  const QJsonObject content = doc(heading(1, "A") + u',' + paragraph("a") + u',' + heading(2, "B") +
                                  u',' + heading(3, "C") + u',' + heading(2, "D"));
  const QList<HeadingNode> outline = HeadingExtractor::extractHeadings(content);
  ASSERT_EQ(outline.size(), 1);
  EXPECT_EQ(outline[0].text, QStringLiteral("A"));
  ASSERT_EQ(outline[0].children.size(), 2);
  EXPECT_EQ(outline[0].children[0].text, QStringLiteral("B"));
  EXPECT_EQ(outline[0].children[0].children[0].text, QStringLiteral("C"));
  EXPECT_EQ(outline[0].children[1].text, QStringLiteral("D"));

  QList<HeadingNode> flat;
  HeadingExtractor::flattenHeadings(outline, flat);
  QStringList ids;
  for (const HeadingNode& h : flat)
    ids.append(h.id);
  EXPECT_EQ(ids, (QStringList{"heading-0-a", "heading-1-b", "heading-2-c", "heading-3-d"}));

  // Levels 2 then 1: two top-level headings.
  EXPECT_EQ(HeadingExtractor::extractHeadings(doc(heading(2, "x") + u',' + heading(1, "y"))).size(),
            2);
}

TEST(HeadingExtractor, HeadingIdsSlugTheLowerCasedText) {
  const std::tuple<QString, qint64, const char*> cases[] = {
      {u"Hello, World!"_s, 0, "heading-0-hello-world"},
      {u"Q&A: Part 2"_s, 3, "heading-3-q-a-part-2"},
      {u"日本語"_s, 5, "heading-5-"},
      {u"İstanbul"_s, 1, "heading-1-i-stanbul"},  // full mapping: İ lowers to i and a combining dot
  };
  for (const auto& [text, counter, expected] : cases) {
    EXPECT_EQ(HeadingExtractor::headingId(text, counter), QString::fromLatin1(expected));
  }
}

TEST(HeadingExtractor, ReadsOnlyWhatIsANode) {
  EXPECT_TRUE(HeadingExtractor::extractHeadings(json(R"({"type":"doc"})")).isEmpty());
  EXPECT_FALSE(HeadingExtractor::extractContentUnderHeading(json(R"({"type":"doc"})"), "x"));
  EXPECT_FALSE(HeadingExtractor::parseNode(json(R"({"content":[]})")));
  EXPECT_FALSE(HeadingExtractor::parseNode(json(R"({"type":3})")));
  const auto root = HeadingExtractor::parseNode(
      json(R"({"type":"doc","content":[{"type":"a"},{"text":"no type"},{"type":"b"}]})"));
  ASSERT_TRUE(root && root->content);
  ASSERT_EQ(root->content->size(), 2);
  EXPECT_EQ(root->content->at(1).type, QStringLiteral("b"));
}

TEST(HeadingExtractor, SectionsAreTopLevelAndFirstMatchWins) {
  const QJsonObject content = doc(
      heading(1, "Same") + u',' + paragraph("first") + u',' + heading(3, "Deeper") + u',' +
      paragraph("deep") + u',' + heading(1, "Same") + u',' + paragraph("second") + u',' +
      R"({"type":"blockquote","content":[)" + heading(2, "Quoted") + u"]}"_s + u',' +
      R"({"type":"heading","attrs":{"level":"2"},"content":[{"type":"text","text":"Text level"}]})");
  const auto section = HeadingExtractor::extractContentUnderHeading(content, "Same");
  ASSERT_TRUE(section);
  EXPECT_EQ(HeadingExtractor::convertToMarkdown(*section),
            QStringLiteral("first\n### Deeper\ndeep"));

  const QList<HeadingNode> outline = HeadingExtractor::extractHeadings(content);
  QList<HeadingNode> flat;
  HeadingExtractor::flattenHeadings(outline, flat);
  QStringList ids;
  for (const HeadingNode& h : flat)
    ids.append(h.id);
  EXPECT_EQ(ids, (QStringList{"heading-0-same", "heading-1-deeper", "heading-2-same",
                              "heading-3-quoted"}))
      << "a heading inside a quote counts; one with a text level does not";
  EXPECT_FALSE(HeadingExtractor::extractContentUnderHeading(content, "Quoted"));
  EXPECT_FALSE(HeadingExtractor::extractContentUnderHeading(content, "Text level"));
  const auto last = HeadingExtractor::extractContentUnderHeading(doc(heading(2, "End")), "End");
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->isEmpty());
  // Canonically equivalent texts match.
  EXPECT_TRUE(HeadingExtractor::extractContentUnderHeading(doc(heading(1, "Caf\u00e9")),
                                                           QStringLiteral("Cafe\u0301")));
}

TEST(HeadingExtractor, ConvertsToMarkdown) {
  const auto item = [](const QString& text) {
    return u"{\"type\":\"listItem\",\"content\":["_s + paragraph(text) + u"]}"_s;
  };
  const std::pair<QString, const char*> cases[] = {
      {heading(2, "Title") + u',' + paragraph("Body"), "## Title\nBody"},
      {u"{\"type\":\"bulletList\",\"content\":["_s + item("a") + u',' + item("b") + u"]}"_s,
       "• a\n• b"},
      {u"{\"type\":\"orderedList\",\"content\":["_s + item("a") + u',' + paragraph("p") + u',' +
           item("b") + u"]}"_s,
       "1. a\n3. b"},
      {R"({"type":"codeBlock","content":[{"type":"text","text":"let x = 1"}]})",
       "```\nlet x = 1```"},
      {u"{\"type\":\"blockquote\",\"content\":["_s + paragraph("a") + u',' + paragraph("b") +
           u"]}"_s,
       "> a\n> b"},
      {R"({"type":"blockquote","content":[]})", ">"},
      {R"({"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"x\r\ny"}]}]})",
       "> x\r\ny"},
      {paragraph("a") + R"(,{"type":"paragraph"},{"type":"paragraph"},)" + paragraph("b"),
       "a\n\nb"},
      {paragraph("a") + R"(,{"type":"paragraph"},{"type":"paragraph"},{"type":"paragraph"},)" +
           paragraph("b"),
       "a\n\n\nb"},
      {R"({"type":"heading","attrs":{"level":1}},)" + paragraph("after"), "after"},
      {R"({"type":"heading","attrs":{"level":0},"content":[{"type":"text","text":"zero"}]})",
       "zero"},
      {R"({"type":"heading","attrs":{"level":1000000000000},"content":[{"type":"text","text":"big"}]})",
       "###### big"},
      {R"({"type":"heading","attrs":{"level":-3},"content":[{"type":"text","text":"neg"}]})",
       "neg"},
      {R"({"type":"heading","attrs":{"level":"2"},"content":[{"type":"text","text":"text"}]})",
       "# text"},
      {R"({"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"hardBreak"},{"type":"text","text":"b"}]})",
       "ab"},
  };
  for (const auto& [nodes, expected] : cases) {
    EXPECT_EQ(markdown(doc(nodes)), QString::fromUtf8(expected)) << nodes.toStdString();
  }
}

TEST(HeadingExtractor, HostileDocumentsAreWalkedWithinBounds) {
  // Deep nesting: children below the limit are left out instead of exhausting the stack.
  QJsonObject nested{{"type", "text"}, {"text", "deep"}};
  for (int i = 0; i < 2000; ++i) {
    nested = QJsonObject{{"type", "blockquote"}, {"content", QJsonArray{nested}}};
  }
  EXPECT_TRUE(
      HeadingExtractor::parseNode(QJsonObject{{"type", "doc"}, {"content", QJsonArray{nested}}}));

  // Rising levels: a long chain of sub-headings.
  QStringList headings;
  for (int level = 1; level <= 5000; ++level)
    headings.append(heading(level, "h"));
  const QList<HeadingNode> outline = HeadingExtractor::extractHeadings(doc(headings.join(u',')));
  QList<HeadingNode> flat;
  HeadingExtractor::flattenHeadings(outline, flat);
  EXPECT_EQ(flat.size(), 5000);
}

}  // namespace
}  // namespace velto
