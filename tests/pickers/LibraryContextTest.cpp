#include <gtest/gtest.h>

#include "PickersTestSupport.h"
#include "TestSupport.h"
#include "pickers/LibraryContextExtractor.h"
#include "pickers/LibraryContextNode.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

using Selection = LibrarySelection::DocumentSelection;
using test::doc;
using test::document;
using test::heading;
using test::paragraph;

QString headingNodeId(const QString& documentId, const QString& text) {
  return QStringLiteral("library:heading:") + documentId + u':' +
         QString::fromLatin1(text.toUtf8().toBase64());
}

QStringList idsOf(const std::optional<QList<LibraryContextNode>>& nodes) {
  QStringList ids;
  if (nodes)
    for (const auto& node : *nodes)
      ids.append(node.id);
  return ids;
}

TEST(LibraryContextNode, BuildsFoldersThenRootDocumentsWithTheirHeadings) {
  Folder empty{.id = "f0", .name = "Empty"};
  Folder notes{.id = "f1", .name = "Notes"};
  const QList<Document> documents{
      document("d1", "Titled",
               doc(heading(1, "Title") + u',' + heading(2, "One") + u',' + heading(2, "Two") +
                   u',' + heading(2, "Three")),
               "f1"),
      document("d2", "Root", doc(heading(2, "First") + u',' + heading(1, "Later")), QString()),
      document("d3", "Orphan", doc(paragraph("x")), "gone"),
      document("d4", "Plain", doc(paragraph("x"))),
      document("d5", "Only title", doc(heading(1, "Title"))),
  };
  const QList<LibraryContextNode> tree = LibraryContextNode::buildTree({empty, notes}, documents);
  QStringList roots;
  for (const auto& node : tree)
    roots.append(node.id);
  EXPECT_EQ(roots, (QStringList{"library:folder:f1", "library:doc:d2", "library:doc:d4",
                                "library:doc:d5"}));
  const LibraryContextNode& titled = tree[0].children->at(0);
  EXPECT_EQ(idsOf(titled.children),
            (QStringList{headingNodeId("d1", "One"), headingNodeId("d1", "Two"),
                         headingNodeId("d1", "Three")}));
  EXPECT_EQ(titled.children->at(0).icon, QStringLiteral("text.justify"));
  EXPECT_EQ(titled.children->at(0).type, LibraryContextNodeType::heading(2));
  EXPECT_EQ(idsOf(tree[1].children),
            (QStringList{headingNodeId("d2", "First"), headingNodeId("d2", "Later")}));
  EXPECT_EQ(tree[1].children->at(1).icon, QStringLiteral("text.justify.left"));
  EXPECT_FALSE(tree[2].children) << "no headings";
  EXPECT_FALSE(tree[3].children) << "a title alone is no node";
  EXPECT_EQ(tree[0].icon, QStringLiteral("folder.fill"));
}

TEST(LibraryContextNode, NamesAreCutAtThirtyUserPerceivedCharacters) {
  const QString family = QStringLiteral("👨\u200D👩\u200D👧");
  const QString thirty = family + QString(29, u'a');
  const QString thirtyOne = family + QString(30, u'a');
  EXPECT_EQ(LibraryContextNode::displayName(thirty), thirty);
  EXPECT_EQ(LibraryContextNode::displayName(thirtyOne),
            family + QString(26, u'a') + QStringLiteral("..."));

  const LibraryContextNode node = LibraryContextNode::documentNode(
      document("d", "Doc", doc(heading(2, thirtyOne) + u',' + heading(2, ""))));
  EXPECT_EQ(node.children->at(0).headingText, thirtyOne) << "the full text stays in the node";
  EXPECT_EQ(node.children->at(0).id, headingNodeId("d", thirtyOne));
  EXPECT_TRUE(node.children->at(1).id.endsWith(u':'));
  EXPECT_EQ(node.children->at(1).name, QString());
}

TEST(LibraryContextNode, FindsTheFirstHeadingWithTheFullTextInPreOrder) {
  const LibraryContextNode node = LibraryContextNode::documentNode(document(
      "d", "Doc", doc(heading(2, "A") + u',' + heading(3, "Twin") + u',' + heading(2, "Twin"))));
  const auto found = node.findHeadingNode("Twin");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->type, LibraryContextNodeType::heading(3));
  EXPECT_FALSE(node.findHeadingNode("Missing"));
}

class LibraryContextExtractorTest : public testing::Test {
 protected:
  QList<Document> documents{
      document("b-doc", "Second & <more> \"quoted\" 'it'", doc(paragraph("Body < raw"))),
      document("a-doc", "Guide",
               doc(heading(1, "Intro") + u',' + paragraph("Welcome.") + u',' + heading(1, "Usage") +
                   u',' + paragraph("Run it.") + u',' + heading(1, "End"))),
  };
};

TEST_F(LibraryContextExtractorTest, WritesOneWholeDocumentExactly) {
  LibrarySelection selection;
  selection.selections["b-doc"] = Selection::full();
  EXPECT_EQ(LibraryContextExtractor::extractContext(selection, documents),
            QStringLiteral(
                "<library_context>\n<document name=\"Second &amp; &lt;more&gt; &quot;quoted&quot; "
                "&apos;it&apos;\">\nBody < raw\n</document>\n</library_context>"));
}

TEST_F(LibraryContextExtractorTest, WritesChosenHeadingsInIdOrderAndSkipsWhatIsMissing) {
  LibrarySelection selection;
  selection.selections["b-doc"] = Selection::full();
  selection.selections["a-doc"] =
      Selection::partial({headingNodeId("a-doc", "Usage"), headingNodeId("a-doc", "Intro"),
                          headingNodeId("a-doc", "Gone")});
  selection.selections["0-missing"] = Selection::full();
  const auto block = LibraryContextExtractor::extractContext(selection, documents);
  ASSERT_TRUE(block);
  EXPECT_TRUE(block->startsWith(
      QStringLiteral("<library_context>\n<document name=\"Guide\">\n<heading name=\"")));
  EXPECT_TRUE(block->contains(QStringLiteral("<heading name=\"Intro\">\nWelcome.\n</heading>\n\n"
                                             "<heading name=\"Usage\">\nRun it.\n</heading>")) ||
              block->contains(QStringLiteral("<heading name=\"Usage\">\nRun it.\n</heading>\n\n"
                                             "<heading name=\"Intro\">\nWelcome.\n</heading>")));
  EXPECT_TRUE(block->contains(QStringLiteral("</document>\n\n<document name=\"Second")));
  EXPECT_EQ(block->count(QStringLiteral("<document ")), 2) << "the missing document is skipped";
}

TEST_F(LibraryContextExtractorTest, EmptySelectionsAndIllFormedIds) {
  EXPECT_FALSE(LibraryContextExtractor::extractContext({}, documents));

  const std::pair<QString, std::optional<QString>> ids[] = {
      {headingNodeId("a-doc", "Usage"), QStringLiteral("Usage")},
      {headingNodeId("a-doc", "Usage") + QStringLiteral(":extra:pieces"), QStringLiteral("Usage")},
      {QStringLiteral("library:heading:a-doc:"), std::nullopt},
      {QStringLiteral("library:doc:a-doc:VXNhZ2U="), std::nullopt},
      {QStringLiteral("library:heading:a-doc:VXNhZ2U"), std::nullopt},  // no padding
      {QStringLiteral("library:heading:a-doc:!!!!"), std::nullopt},
      {QStringLiteral("library:heading:a-doc:") +
           QString::fromLatin1(QByteArray("\xff\xfe").toBase64()),
       std::nullopt},
  };
  for (const auto& [id, text] : ids) {
    EXPECT_EQ(LibraryContextExtractor::headingTextOf(id), text) << id.toStdString();
  }

  LibrarySelection onlyBad;
  onlyBad.selections["a-doc"] = Selection::partial({QStringLiteral("library:heading:a-doc:")});
  EXPECT_FALSE(LibraryContextExtractor::extractContext(onlyBad, documents));

  LibrarySelection emptyPartial;
  emptyPartial.selections["a-doc"] = Selection::partial({});
  const auto whole = LibraryContextExtractor::extractContext(emptyPartial, documents);
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->contains(QStringLiteral("# Intro\nWelcome.")));
  EXPECT_FALSE(LibraryContextExtractor::primaryNode(emptyPartial, documents));
}

TEST_F(LibraryContextExtractorTest, PrimaryNodeAndNodeContent) {
  LibrarySelection selection;
  selection.selections["a-doc"] = Selection::partial({headingNodeId("a-doc", "Usage")});
  selection.selections["b-doc"] = Selection::full();
  const auto primary = LibraryContextExtractor::primaryNode(selection, documents);
  ASSERT_TRUE(primary);
  EXPECT_EQ(primary->id, headingNodeId("a-doc", "Usage"));
  EXPECT_EQ(LibraryContextExtractor::extractNodeContent(*primary, documents),
            QStringLiteral("Run it."));

  selection.selections["a-doc"] =
      Selection::partial({QStringLiteral("library:heading:a-doc:!!!!")});
  EXPECT_EQ(LibraryContextExtractor::primaryNode(selection, documents)->id,
            QStringLiteral("library:doc:a-doc"));
  selection.selections["a-doc"] = Selection::full();
  const auto documentNode = LibraryContextExtractor::primaryNode(selection, documents);
  EXPECT_EQ(LibraryContextExtractor::extractNodeContent(*documentNode, documents),
            QStringLiteral("# Intro\nWelcome.\n# Usage\nRun it.\n# End"));

  const LibraryContextNode folder =
      LibraryContextNode::folderNode(Folder{.id = "f", .name = "F"}, {});
  EXPECT_FALSE(LibraryContextExtractor::extractNodeContent(folder, documents));
  LibrarySelection missing;
  missing.selections["0-missing"] = Selection::full();
  EXPECT_FALSE(LibraryContextExtractor::primaryNode(missing, documents));
}

}  // namespace
}  // namespace velto
