/*
 * Checks TextEdit's summary, equality and identifiers, and RedlineDocument's toggling of an edit's
 * decision with its undo stack. The Toggling fixture gives each of its tests a fresh document with
 * two pending removes. The last test shows that a copied RedlineDocument shares no edits or
 * history with the one it came from.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "chat_model/RedlineDocument.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

TEST(TextEdit, SummaryNamesTheChange) {
  struct Case {
    EditType type;
    std::optional<QString> original;
    std::optional<QString> replacement;
    QString expected;
  };
  // A summary names the removed text for a remove, the added text for an insert, and "original →
  // replacement" for a replace; the arrow stays even when the replacement is absent.
  const Case cases[] = {
      {EditType::remove, u"Body"_s, std::nullopt, u"Body"_s},
      {EditType::insert, std::nullopt, u"Added"_s, u"Added"_s},
      {EditType::replace, u"Body"_s, u"Corpus"_s, u"Body → Corpus"_s},
      {EditType::replace, u"Body"_s, std::nullopt, u"Body → "_s},
  };
  for (const Case& c : cases) {
    const TextEdit edit{
        .type = c.type, .originalText = c.original, .replacementText = c.replacement};
    EXPECT_EQ(edit.summary(), c.expected);
  }
}

TEST(TextEdit, IdentityAndEquality) {
  const TextEdit pending{.type = EditType::remove, .range = {6, 4}};
  TextEdit rejected = pending;
  rejected.isAccepted = false;
  EXPECT_NE(pending, rejected) << "absent equals only absent";
  EXPECT_NE(pending.id, TextEdit{}.id) << "every edit gets a fresh id";

  const QString canonical = pending.canonicalId();
  // canonicalId is the edit's UUID written as 36 upper-case characters, which QUuid::fromString
  // reads back to the same id.
  EXPECT_EQ(canonical.size(), 36);
  EXPECT_EQ(canonical, canonical.toUpper());
  EXPECT_EQ(QUuid::fromString(canonical), pending.id);
}

class Toggling : public ::testing::Test {
 protected:
  // Two pending removes: "Intro" at (0, 5) and "Body" at (6, 4).
  Toggling() : document(AttributedText(u"Intro\nBody"_s)) {
    document.edits = {TextEdit{.type = EditType::remove, .range = {0, 5}},
                      TextEdit{.type = EditType::remove, .range = {6, 4}}};
  }
  std::optional<bool> decision(qsizetype index) const { return document.edits[index].isAccepted; }
  RedlineDocument document;
};

TEST_F(Toggling, CyclesThroughTheDecisionsAndUndoesInReverse) {
  // Each toggle pushes the state it leaves. Undecided becomes accepted, then rejected, then
  // undecided again, so three toggles return to the start with three entries stacked.
  // undoLastToggle pops the newest entry and restores the state it holds.
  for (int i = 0; i < 3; ++i)
    document.toggleEdit(1);
  EXPECT_EQ(decision(1), std::nullopt);
  EXPECT_EQ(document.undoStack, (QList<EditState>{{document.edits[1].id, std::nullopt},
                                                  {document.edits[1].id, true},
                                                  {document.edits[1].id, false}}));

  document.undoLastToggle();
  EXPECT_EQ(decision(1), false);
  document.undoLastToggle();
  EXPECT_EQ(decision(1), true);
  document.undoLastToggle();
  EXPECT_EQ(decision(1), std::nullopt);
  EXPECT_TRUE(document.undoStack.isEmpty());
  EXPECT_EQ(decision(0), std::nullopt) << "the other edit was never touched";
}

TEST_F(Toggling, OutOfRangeIndexesAndAnEmptyHistoryChangeNothing) {
  const RedlineDocument before = document;
  // Indexes 2 and -1 lie outside the two edits, and undo on an empty stack has nothing to pop, so
  // the whole document, history included, must still equal the copy.
  document.toggleEdit(2);
  document.toggleEdit(-1);
  document.undoLastToggle();
  EXPECT_EQ(document, before);
}

TEST_F(Toggling, AnEntryForAVanishedEditIsDropped) {
  document.toggleEdit(0);
  document.toggleEdit(1);
  // After the removal, the newest stack entry names an edit that no longer exists. Undo discards
  // that entry without touching edit 0, so one entry is left and edit 0 stays accepted until the
  // next undo.
  document.edits.removeLast();
  document.undoLastToggle();
  EXPECT_EQ(document.undoStack.size(), 1);
  EXPECT_EQ(decision(0), true);
  document.undoLastToggle();
  EXPECT_EQ(decision(0), std::nullopt);
}

TEST(RedlineDocument, CopiesAreIndependentValues) {
  const RedlineDocument captured(AttributedText(u"Hello"_s, {{attr::bold, true}}));
  EXPECT_EQ(captured.originalText, u"Hello"_s);
  EXPECT_TRUE(captured.edits.isEmpty() && captured.undoStack.isEmpty() &&
              captured.textBlocks.isEmpty());

  RedlineDocument copy = captured;
  // The edit appended and toggled on the copy leaves the captured document with no edits, and the
  // two compare unequal.
  copy.edits.append(TextEdit{.range = {5, 0}, .replacementText = u"!"_s});
  copy.toggleEdit(0);
  EXPECT_TRUE(captured.edits.isEmpty());
  EXPECT_NE(copy, captured);
}

}  // namespace
}  // namespace velto
