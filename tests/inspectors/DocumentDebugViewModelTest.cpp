#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "DocumentInspectorFixture.h"
#include "inspectors/document/DocumentDebugViewModel.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using test::idsOf;
using test::kLibraryOrder;
using test::kOutlineIds;

// Only the top level of the heading list is collected; children are checked through their own
// lists.
QStringList idsOf(const QList<HeadingNode>& headings) {
  QStringList ids;
  for (const HeadingNode& heading : headings)
    ids.append(heading.id);
  return ids;
}

// A set is used because expandedHeadings has no order to compare.
QSet<QString> setOf(const QStringList& ids) {
  return QSet<QString>(ids.begin(), ids.end());
}

// A heading of the selected document by its text, as the outline gives it.
HeadingNode heading(const QString& id, const QString& text) {
  // The level is fixed at 1 because lookup goes by text: "heading-4-intro" finds the first "Intro"
  // section below.
  return HeadingNode{.id = id, .level = 1, .text = text};
}

class DocumentDebugViewModelTest : public test::DocumentInspectorFixture {
 protected:
  void SetUp() override { launchLibrary(); }

  // Held answers are released first; otherwise waitForLoad could wait on a reply never sent.
  // Queued work then runs before the fixture is torn down.
  void TearDown() override {
    standIn.releaseHeld();
    if (model) waitForLoad(*model);
    test::runQueued();
  }

  // A model whose first load has ended.
  void makeLoadedModel() {
    model = std::make_unique<DocumentDebugViewModel>(*library, *account);
    // The load starts in the constructor, so the flag is already set before any wait.
    EXPECT_TRUE(model->isLoading()) << "the first load starts with the model";
    waitForLoad(*model);
  }

  void select(const QString& id) {
    model->setSelectedDocumentId(id);
    model->selectDocument();
  }

  std::unique_ptr<DocumentDebugViewModel> model;
};

// The first load lists the library and selects its first document. Every heading of that document
// is expanded, including nested ones such as heading-2-deep under heading-1-details.
TEST_F(DocumentDebugViewModelTest, TheFirstLoadSelectsTheFirstDocumentWithEveryHeadingExpanded) {
  makeLoadedModel();
  EXPECT_EQ(idsOf(model->documents()), kLibraryOrder);
  // The list is asked for as its first page of 20, most recent first.
  EXPECT_EQ(standIn.requests().back().target,
            "/api/v1/documents?limit=20&offset=0&order_by=recent");
  EXPECT_EQ(model->selectedDocumentId(), u"outline"_s);
  EXPECT_EQ(idsOf(model->parsedHeadings()),
            (QStringList{"heading-0-intro", "heading-4-intro", "heading-6-last"}));
  EXPECT_EQ(idsOf(model->parsedHeadings()[0].children),
            (QStringList{"heading-1-details", "heading-3-empty"}));
  EXPECT_EQ(idsOf(model->parsedHeadings()[1].children), (QStringList{"heading-5-quoted"}));
  EXPECT_EQ(model->expandedHeadings(), setOf(kOutlineIds)) << "nested ones too";
  EXPECT_FALSE(model->isLoading());
}

// A refresh selects the first document again, even when another one was selected. Its expansions
// return to the whole outline.
TEST_F(DocumentDebugViewModelTest, ARefreshReturnsToTheFirstDocument) {
  makeLoadedModel();
  select(u"second"_s);
  EXPECT_EQ(idsOf(model->parsedHeadings()), (QStringList{"heading-0-only"}));
  EXPECT_EQ(model->expandedHeadings(), (QSet<QString>{"heading-0-only"}));

  test::await(model->loadDocuments());
  EXPECT_EQ(model->selectedDocumentId(), u"outline"_s);
  EXPECT_EQ(model->expandedHeadings(), setOf(kOutlineIds));

  // A failed refresh keeps the manager's previous list and selects its first again.
  select(u"untyped"_s);
  // The next list request fails with status 500.
  standIn.scriptNext("GET", "/api/v1/documents", {.status = 500});
  test::await(model->loadDocuments());
  // The failure is recorded on the library, the list stays as before, and the selection still
  // moves to the first document.
  EXPECT_TRUE(library->error().has_value());
  EXPECT_EQ(idsOf(model->documents()), kLibraryOrder);
  EXPECT_EQ(model->selectedDocumentId(), u"outline"_s);
  EXPECT_EQ(idsOf(model->parsedHeadings()).size(), 3);
  EXPECT_FALSE(model->isLoading());
}

// An empty list changes neither the selection, the headings nor the expansions. The selected
// document is no longer listed, though, so there is no document to read and the full content is
// empty.
TEST_F(DocumentDebugViewModelTest, AnEmptyLibraryKeepsTheEarlierState) {
  makeLoadedModel();
  select(u"second"_s);
  const auto headings = idsOf(model->parsedHeadings());
  scriptPage({});
  test::await(model->loadDocuments());
  EXPECT_TRUE(model->documents().isEmpty());
  EXPECT_EQ(model->selectedDocumentId(), u"second"_s);
  EXPECT_EQ(idsOf(model->parsedHeadings()), headings);
  EXPECT_EQ(model->expandedHeadings(), (QSet<QString>{"heading-0-only"}));
  // The selected document is no longer listed: nothing to read.
  EXPECT_EQ(model->selectedDocument(), nullptr);
  EXPECT_EQ(model->fullDocumentContent(), QString());
}

// An unknown id empties the headings but keeps the expansions. A document without an outline, by
// contrast, empties both.
TEST_F(DocumentDebugViewModelTest, AnUnknownIdEmptiesTheHeadingsAndKeepsTheExpansions) {
  makeLoadedModel();
  select(u"no-such-document"_s);
  EXPECT_TRUE(model->parsedHeadings().isEmpty());
  EXPECT_EQ(model->expandedHeadings(), setOf(kOutlineIds));

  // A document whose top has no "type" has no outline; its expansions become empty.
  select(u"untyped"_s);
  EXPECT_TRUE(model->parsedHeadings().isEmpty());
  EXPECT_TRUE(model->expandedHeadings().isEmpty());
}

// The first load's answer (only "second") is held back while a second load gets the full library.
// The flag clears when the second load ends. The held answer, applied last, then replaces the list
// and selects its first document.
TEST_F(DocumentDebugViewModelTest, LoadsOverlapAndTheLastToEndDecides) {
  makeLoadedModel();
  // The first refresh's answer (only "second") is held back; a second refresh ends before it.
  scriptPage({u"second"_s}, 0);
  // The request count is taken before the first load so the wait below can see that load's request
  // arrive. Only then can the held answer be bound to it.
  const size_t asked = requestsTo("GET", "/api/v1/documents");
  auto first = model->loadDocuments();
  // The held answer is for the request that arrives first: the second load starts only then.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return requestsTo("GET", "/api/v1/documents") == asked + 1; }, 10000));
  auto second = model->loadDocuments();
  test::await(std::move(second));
  EXPECT_FALSE(model->isLoading()) << "the first load to end clears the flag";
  EXPECT_EQ(idsOf(model->documents()), kLibraryOrder);

  standIn.releaseHeld();
  test::await(std::move(first));
  EXPECT_EQ(idsOf(model->documents()), (QStringList{"second"}));
  EXPECT_EQ(model->selectedDocumentId(), u"second"_s);
}

TEST_F(DocumentDebugViewModelTest, HeadingContentIsFoundByTheHeadingsText) {
  makeLoadedModel();
  struct Case {
    const char* what;
    QString id;
    QString text;
    QString content;
  };
  // A section runs from its heading to the next heading of the same or higher rank. For example,
  // "Details" (##) takes in "### Deep" and stops at "## Empty". A heading followed at once by a
  // higher one and the last heading both give an empty string. The heading inside a quote gives
  // the fixed "No content found".
  const Case cases[] = {
      {"a section with sub-headings", "heading-0-intro", "Intro",
       "Welcome.\n## Details\nFine print.\n### Deep\nDeeper text.\n## Empty"},
      {"a section that ends at a heading of its rank", "heading-1-details", "Details",
       "Fine print.\n### Deep\nDeeper text."},
      {"a heading followed at once by a higher one", "heading-3-empty", "Empty", ""},
      {"a repeated text finds the earlier heading", "heading-4-intro", "Intro",
       "Welcome.\n## Details\nFine print.\n### Deep\nDeeper text.\n## Empty"},
      {"a heading inside a quote", "heading-5-quoted", "Quoted", "No content found"},
      {"the last heading", "heading-6-last", "Last", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model->headingContent(heading(c.id, c.text)), c.content) << c.what;
  }

  // Without a selected document, any heading gives an empty string.
  select(u"no-such-document"_s);
  EXPECT_EQ(model->headingContent(heading(u"heading-0-intro"_s, u"Intro"_s)), QString())
      << "no selected document";
}

TEST_F(DocumentDebugViewModelTest, FullContentRendersWhatTheExtractionAccepts) {
  makeLoadedModel();
  struct Case {
    QString id;
    QString content;
  };
  // The outline is rendered in Markdown form, quotes included. Content that the extraction refuses
  // gives the fixed failure text, and an unknown id gives an empty string.
  const Case cases[] = {
      {"outline",
       "# Intro\nWelcome.\n## Details\nFine print.\n### Deep\nDeeper text.\n## Empty\n# Intro\n"
       "Second intro.\n> ## Quoted\n> In a quote.\n\n# Last"},
      // No "type" at the top is no obstacle here; the untyped object is left out.
      {"untyped", "Kept.\n# Kept too"},
      {"bare", "Failed to parse document content"},
      {"mixed", "Failed to parse document content"},
      {"no-such-document", ""},
  };
  for (const Case& c : cases) {
    select(c.id);
    EXPECT_EQ(model->fullDocumentContent(), c.content) << c.id.toStdString();
  }
}

// Signing out clears the list, the selection, the headings and the expansions.
TEST_F(DocumentDebugViewModelTest, SigningOutForgetsTheUsersDocuments) {
  makeLoadedModel();
  ASSERT_FALSE(model->documents().isEmpty());
  signOut();
  EXPECT_TRUE(model->documents().isEmpty());
  EXPECT_EQ(model->selectedDocumentId(), std::nullopt);
  EXPECT_TRUE(model->parsedHeadings().isEmpty());
  EXPECT_TRUE(model->expandedHeadings().isEmpty());
}

}  // namespace
}  // namespace velto
