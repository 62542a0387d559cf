// A browser's rich field rebuilt from the objects Firefox shows for its blocks, with the caret and
// selection as Firefox reported them (measured on Firefox ESR with the field below).
#include <gtest/gtest.h>

#include <QList>

#include "platform/x11/AtSpiBlocks.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using Node = AtSpiBlocks::Node;
using Place = AtSpiBlocks::Place;

const QChar kObject(0xFFFC);

// <p>Grüße <b>bold</b> 😀 and <i>italic</i> text</p><p><br></p><p>A <a>link</a> here</p>
// <ul><li>first item</li><li>second<ul><li>nested</li></ul></li></ul><p>last</p>
enum {
  kField,
  kFirst,
  kEmpty,
  kWithLink,
  kLink,
  kList,
  kItem,
  kSecondItem,
  kNested,
  kNestedItem,
  kLast
};
const QString kText = QStringLiteral(
    "Grüße bold \U0001F600 and italic text\n\nA link here\nfirst item\nsecond\nnested\nlast");
const qsizetype kWithLinkAt = kText.indexOf(u"A link");
const qsizetype kItemAt = kText.indexOf(u"first item");

QList<Node> field() {
  const QString o(kObject);
  QList<Node> nodes(kLast + 1);
  nodes[kField] = {o + o + o + o + o, true, 0, -1, {}, {kFirst, kEmpty, kWithLink, kList, kLast}};
  nodes[kFirst] = {QStringLiteral("Grüße bold \U0001F600 and italic text"), true};
  nodes[kEmpty] = {QStringLiteral("\n"), true};
  nodes[kWithLink] = {u"A "_s + o + u" here"_s, true, 0, -1, {}, {kLink}};
  nodes[kLink] = {QStringLiteral("link"), false};
  nodes[kList] = {o + o, true, 0, -1, {}, {kItem, kSecondItem}};
  nodes[kItem] = {QStringLiteral("• first item"), true, 2};
  nodes[kSecondItem] = {u"• second"_s + o, true, 2, -1, {}, {kNested}};
  nodes[kNested] = {o, true, 0, -1, {}, {kNestedItem}};
  nodes[kNestedItem] = {QStringLiteral("◦ nested"), true, 2};
  nodes[kLast] = {QStringLiteral("last"), true};
  for (const int child : {kFirst, kEmpty, kWithLink, kList, kLast})
    nodes[child].depth = 1;
  for (const int child : {kLink, kItem, kSecondItem})
    nodes[child].depth = 2;
  nodes[kNested].depth = 3;
  nodes[kNestedItem].depth = 4;
  return nodes;
}

struct Reported {
  int node;
  qsizetype caret;
  std::optional<std::pair<qsizetype, qsizetype>> selection;
};

TEST(AtSpiBlocks, RebuildsTheFieldsTextWithALineFeedBetweenBlocks) {
  const AtSpiBlocks blocks(field());
  ASSERT_TRUE(blocks.valid());
  EXPECT_EQ(blocks.text(), kText);
}

TEST(AtSpiBlocks, ReadsTheCaretAndASelectionInOneObject) {
  struct Case {
    const char* name;
    QList<Reported> reported;
    qsizetype caret;
    std::optional<TextRange> selection;
    bool inOneObject = true;
  };
  const qsizetype firstEnd = kText.indexOf(u'\n');
  const QList<Case> cases{
      {"at a paragraph's end", {{kField, 0, {}}, {kFirst, firstEnd, {}}}, firstEnd, {}},
      {"in an empty paragraph", {{kField, 1, {}}, {kEmpty, 0, {}}}, firstEnd + 1, {}},
      {"inside a link", {{kField, 2, {}}, {kWithLink, 2, {}}, {kLink, 1, {}}}, kWithLinkAt + 3, {}},
      {"in a list item, after its bullet",
       {{kField, 3, {}}, {kList, 0, {}}, {kItem, 3, {}}},
       kItemAt + 1,
       {}},
      {"a selection in a paragraph",
       {{kField, 0, std::pair(0, 1)}, {kFirst, 4, std::pair(1, 4)}},
       4,
       TextRange{1, 3}},
      {"a collapsed range at the caret",
       {{kField, 0, std::pair(0, 1)}, {kFirst, 4, std::pair(4, 4)}},
       4,
       {}},
      {"a selection made leftwards",
       {{kField, 0, std::pair(0, 1)}, {kFirst, 3, std::pair(3, 9)}},
       3,
       TextRange{3, 6}},
      {"a selection over a link",
       {{kField, 2, std::pair(2, 3)},
        {kWithLink, 5, std::pair(1, 5)},
        {kLink, -1, std::pair(0, 4)}},
       kWithLinkAt + 8,
       TextRange{kWithLinkAt + 1, 7}},
      {"a selection across paragraphs",
       {{kField, 2, std::pair(0, 3)},
        {kFirst, -1, std::pair(1, firstEnd)},
        {kEmpty, -1, std::pair(0, 1)},
        {kWithLink, 2, std::pair(0, 2)},
        {kLink, 0, {}}},
       kWithLinkAt + 2,
       {},
       false},
      // Firefox shows the end of the first paragraph, and the caret in the next one.
      {"a selection of a paragraph break",
       {{kField, 1, std::pair(0, 1)}, {kFirst, -1, std::pair(firstEnd, firstEnd)}, {kEmpty, 0, {}}},
       firstEnd + 1,
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<Node> nodes = field();
    for (const Reported& r : c.reported) {
      nodes[r.node].caret = r.caret;
      nodes[r.node].selection = r.selection;
    }
    const AtSpiBlocks blocks(nodes);
    EXPECT_EQ(blocks.caret(), c.caret);
    EXPECT_EQ(blocks.selection(), c.selection);
    EXPECT_EQ(blocks.selectionInOneObject(), c.inOneObject);
  }
}

TEST(AtSpiBlocks, FindsTheObjectToPutACaretOrSelectionBackIn) {
  const AtSpiBlocks blocks(field());
  const qsizetype secondEnd = kText.indexOf(u"second") + 6;
  struct Case {
    const char* name;
    TextRange range;
    std::optional<std::pair<Place, Place>> place;
  };
  const QList<Case> cases{
      {"an empty paragraph", {kWithLinkAt - 1, 0}, std::pair(Place{kEmpty, 0}, Place{kEmpty, 0})},
      {"before a link: its paragraph",
       {kWithLinkAt + 2, 0},
       std::pair(Place{kWithLink, 2}, Place{kWithLink, 2})},
      {"inside a link", {kWithLinkAt + 3, 0}, std::pair(Place{kLink, 1}, Place{kLink, 1})},
      {"after a bullet", {kItemAt, 0}, std::pair(Place{kItem, 2}, Place{kItem, 2})},
      {"before a nested list",
       {secondEnd, 0},
       std::pair(Place{kSecondItem, 8}, Place{kSecondItem, 8})},
      {"over a link", {kWithLinkAt + 1, 7}, std::pair(Place{kWithLink, 1}, Place{kWithLink, 5})},
      {"across paragraphs", {1, kWithLinkAt}, std::nullopt},
      {"from a paragraph into a link", {kWithLinkAt, 4}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(blocks.placeOf(c.range), c.place);
  }
}

// Text of the field itself between its blocks, and an object whose children do not match its
// replacement characters (nothing to rebuild from).
TEST(AtSpiBlocks, KeepsTheFieldsOwnTextApartFromItsBlocks) {
  const QString o(kObject);
  QList<Node> nodes{{u"top"_s + o + u"tail"_s, true, 0, -1, {}, {1}}, {u"para"_s, true}};
  nodes[1].depth = 1;
  EXPECT_EQ(AtSpiBlocks(nodes).text(), u"top\npara\ntail"_s);
  nodes[0].children.clear();
  EXPECT_FALSE(AtSpiBlocks(nodes).valid());
}

}  // namespace
}  // namespace velto
