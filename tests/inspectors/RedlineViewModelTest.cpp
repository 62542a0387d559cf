#include <gtest/gtest.h>

#include <QSignalSpy>

#include "TestSupport.h"
#include "chat_model/LogLines.h"
#include "core/Log.h"
#include "inspectors/redline_editor/RedlineViewModel.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// Eleven characters; the last five are a word found nowhere else.
const QString kText = u"Hello world"_s;

TextEdit decided(std::optional<bool> decision, qsizetype location = 0) {
  TextEdit edit;
  edit.type = EditType::remove;
  edit.range = {location, 1};
  edit.originalText = u"H"_s;
  edit.isAccepted = decision;
  return edit;
}

RedlineDocument documentWith(const QString& text, QList<TextEdit> edits = {}) {
  RedlineDocument document{AttributedText(text)};
  document.edits = std::move(edits);
  return document;
}

TEST(RedlineViewModel, StartsClearedAndCountsNothingWithoutADocument) {
  RedlineViewModel model;
  EXPECT_EQ(model.editType(), EditType::remove);
  EXPECT_TRUE(model.searchText().isEmpty());
  EXPECT_TRUE(model.replacementText().isEmpty());
  EXPECT_EQ(model.insertPosition(), 0);
  EXPECT_TRUE(model.errorMessage().isEmpty());
  EXPECT_FALSE(model.showOriginal() || model.showFinal() || model.showEditCreator());

  EXPECT_EQ(model.acceptedCount() + model.rejectedCount() + model.pendingCount(), 0);
  EXPECT_TRUE(model.edits().isEmpty());
  EXPECT_FALSE(model.canUndo());
  EXPECT_EQ(model.maxInsertPosition(), 0);
  // Nothing to act on: no change, no message, the inputs stay.
  model.setSearchText(u"x"_s);
  model.acceptAll();
  model.rejectAll();
  model.createEdit();
  EXPECT_EQ(model.searchText(), u"x"_s);
  EXPECT_TRUE(model.errorMessage().isEmpty());
  EXPECT_FALSE(model.redlineDocument().has_value());
  // Insert: only position 0 passes without a document.
  model.setEditType(EditType::insert);
  model.setReplacementText(u"a"_s);
  EXPECT_TRUE(model.canCreateEdit());
  model.setInsertPosition(1);
  EXPECT_FALSE(model.canCreateEdit());
}

TEST(RedlineViewModel, CountsEachDecision) {
  struct Case {
    int accepted, rejected, pending;
  };
  for (const Case c : {Case{0, 0, 0}, Case{2, 1, 1}, Case{0, 3, 0}, Case{1, 0, 4}}) {
    QList<TextEdit> edits;
    for (int i = 0; i < c.pending; ++i)
      edits.append(decided(std::nullopt));
    for (int i = 0; i < c.accepted; ++i)
      edits.append(decided(true));
    for (int i = 0; i < c.rejected; ++i)
      edits.append(decided(false));
    RedlineViewModel model(documentWith(kText, edits));
    EXPECT_EQ(model.acceptedCount(), c.accepted);
    EXPECT_EQ(model.rejectedCount(), c.rejected);
    EXPECT_EQ(model.pendingCount(), c.pending);
    EXPECT_EQ(model.edits(), edits);
  }
}

// Accept All and Reject All record nothing: Undo keeps what it had and cannot take them back.
TEST(RedlineViewModel, AcceptAllAndRejectAllLeaveTheUndoHistoryAlone) {
  RedlineViewModel model(
      documentWith(kText, {decided(std::nullopt), decided(true), decided(false)}));
  model.toggleEdit(model.edits()[0].id);  // pending → accepted, one entry
  model.toggleEdit(model.edits()[0].id);  // accepted → rejected, two entries
  const auto history = model.redlineDocument()->undoStack;
  QSignalSpy changes(&model, &RedlineViewModel::redlineDocumentChanged);

  model.acceptAll();
  EXPECT_EQ(model.acceptedCount(), 3);
  EXPECT_EQ(changes.count(), 1) << "one announcement for the whole operation";
  EXPECT_EQ(model.redlineDocument()->undoStack, history);
  model.acceptAll();
  EXPECT_EQ(changes.count(), 1) << "nothing changed, nothing announced";

  model.rejectAll();
  EXPECT_EQ(model.rejectedCount(), 3);
  EXPECT_EQ(model.redlineDocument()->undoStack, history);
  model.undoLastToggle();
  EXPECT_EQ(model.rejectedCount(), 2) << "Undo restores the toggled edit only";
  EXPECT_EQ(model.acceptedCount(), 1);
  EXPECT_TRUE(model.canUndo());
}

// Remove and replace take the first occurrence of the search text, canonically equivalent text
// included; case counts, and a match never ends inside a character's combining marks.
TEST(RedlineViewModel, FindsTheSearchTextForRemoveAndReplace) {
  struct Case {
    QString text;
    QString search;
    std::optional<DocumentRange> range;
  };
  const Case cases[] = {
      {kText, u"world"_s, DocumentRange{6, 5}},
      {kText, u"World"_s, std::nullopt},
      {u"the cat and the dog"_s, u"the"_s, DocumentRange{0, 3}},
      {u"a café"_s, u"cafe\u0301"_s, DocumentRange{2, 4}},   // decomposed finds composed
      {u"a cafe\u0301!"_s, u"café"_s, DocumentRange{2, 5}},  // and the other way round
      {u"a cafe\u0301"_s, u"cafe"_s, std::nullopt},          // not half of "é"
      {u"a cafe\u0301"_s, u"\u0301"_s, std::nullopt},
      {u"😀 x 😀"_s, u"x 😀"_s, DocumentRange{3, 4}},
      {u"one\r\ntwo"_s, u"\r\ntwo"_s, DocumentRange{3, 5}},
      {kText, QString(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.text + u" / "_s + c.search).toStdString());
    EXPECT_EQ(findCanonical(c.text, c.search), c.range);
  }
}

TEST(RedlineViewModel, ARemoveFoundIsPendingAndClearsTheForm) {
  RedlineViewModel model(documentWith(kText));
  model.setShowEditCreator(true);
  model.setSearchText(u"world"_s);
  model.setInsertPosition(3);
  model.createEdit();

  ASSERT_EQ(model.edits().size(), 1);
  const TextEdit edit = model.edits().first();
  EXPECT_EQ(edit.type, EditType::remove);
  EXPECT_EQ(edit.range, (DocumentRange{6, 5}));
  EXPECT_EQ(edit.originalText, u"world"_s);
  EXPECT_FALSE(edit.replacementText.has_value());
  EXPECT_TRUE(edit.pending());
  EXPECT_EQ(edit.orderIndex, 0);
  EXPECT_FALSE(model.showEditCreator());
  EXPECT_TRUE(model.searchText().isEmpty());
  EXPECT_EQ(model.insertPosition(), 0);
  EXPECT_EQ(model.editType(), EditType::remove) << "the kind stays";
  EXPECT_FALSE(model.canUndo());
}

// Not found: no edit, the message, the inputs and the creator kept; a switch of kind keeps the
// message, the next createEdit or resetFields clears it.
TEST(RedlineViewModel, ASearchThatFailsKeepsTheInputsAndTheMessage) {
  RedlineViewModel model(documentWith(kText));
  model.setShowEditCreator(true);
  model.setEditType(EditType::replace);
  model.setSearchText(u"World"_s);
  model.setReplacementText(u"there"_s);
  model.createEdit();
  EXPECT_TRUE(model.edits().isEmpty());
  EXPECT_EQ(model.errorMessage(), u"Text not found in document"_s);
  EXPECT_EQ(model.searchText(), u"World"_s);
  EXPECT_EQ(model.replacementText(), u"there"_s);
  EXPECT_TRUE(model.showEditCreator());

  model.setEditType(EditType::insert);
  model.setEditType(EditType::replace);
  EXPECT_EQ(model.errorMessage(), u"Text not found in document"_s);
  model.setSearchText(u"world"_s);
  model.createEdit();
  EXPECT_TRUE(model.errorMessage().isEmpty());
  ASSERT_EQ(model.edits().size(), 1);
  EXPECT_EQ(model.edits().first().summary(), u"world → there"_s);
  EXPECT_TRUE(model.edits().first().pending());

  model.setSearchText(u"nowhere"_s);
  model.createEdit();
  model.resetFields();
  EXPECT_TRUE(model.errorMessage().isEmpty());
  EXPECT_TRUE(model.searchText().isEmpty());
}

TEST(RedlineViewModel, CanCreateEditNeedsTheInputsOfTheKind) {
  struct Case {
    EditType type;
    QString search;
    QString replacement;
    int position;
    bool can;
  };
  const Case cases[] = {
      {EditType::remove, u""_s, u"x"_s, 0, false},
      {EditType::remove, u" "_s, u""_s, 0, true},  // a blank counts
      {EditType::insert, u""_s, u"x"_s, 11, true},
      {EditType::insert, u""_s, u"x"_s, 12, false},
      {EditType::insert, u""_s, u"x"_s, -1, false},
      {EditType::insert, u"x"_s, u""_s, 0, false},
      {EditType::replace, u"Hello"_s, u""_s, 0, false},
      {EditType::replace, u""_s, u"Bye"_s, 0, false},
      {EditType::replace, u"Hello"_s, u"Bye"_s, 0, true},
  };
  RedlineViewModel model(documentWith(kText));
  for (const Case& c : cases) {
    model.setEditType(c.type);
    model.setSearchText(c.search);
    model.setReplacementText(c.replacement);
    model.setInsertPosition(c.position);
    EXPECT_EQ(model.canCreateEdit(), c.can)
        << enumName(c.type).toStdString() << " '" << c.search.toStdString() << "' '"
        << c.replacement.toStdString() << "' " << c.position;
  }
}

// Positions count user-perceived characters and become UTF-16 offsets at their start; an insert
// starts accepted; out of range nothing is made, even when called directly.
TEST(RedlineViewModel, AnInsertGoesInAtTheTypedCharacter) {
  struct Case {
    QString text;
    int position;
    std::optional<qsizetype> location;
  };
  const Case cases[] = {
      {kText, 11, 11},           {kText, 0, 0},       {u"😀a"_s, 1, 2},
      {u"e\u0301x"_s, 1, 2},     {u"a\r\nb"_s, 2, 3}, {kText, 12, std::nullopt},
      {kText, -1, std::nullopt}, {QString(), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.text + u" @ "_s + QString::number(c.position)).toStdString());
    RedlineViewModel model(documentWith(c.text));
    model.setShowEditCreator(true);
    model.setEditType(EditType::insert);
    model.setReplacementText(u"!"_s);
    model.setInsertPosition(c.position);
    model.createEdit();
    if (!c.location) {
      EXPECT_TRUE(model.edits().isEmpty());
      EXPECT_EQ(model.replacementText(), u"!"_s) << "nothing made, nothing cleared";
      continue;
    }
    ASSERT_EQ(model.edits().size(), 1);
    const TextEdit edit = model.edits().first();
    EXPECT_EQ(edit.range, (DocumentRange{*c.location, 0}));
    EXPECT_EQ(edit.replacementText, u"!"_s);
    EXPECT_FALSE(edit.originalText.has_value());
    EXPECT_TRUE(edit.accepted());
    EXPECT_FALSE(model.showEditCreator());
  }
}

// Rows name their edit by id: after a delete, an id finds its edit wherever it moved, and an id
// no longer there changes nothing. A delete keeps the undo history; undoing a deleted edit's
// entry only drops it.
TEST(RedlineViewModel, TogglesAndDeletesByIdAndUndoesInOrder) {
  RedlineViewModel model(documentWith(
      kText, {decided(std::nullopt, 0), decided(std::nullopt, 1), decided(std::nullopt, 2)}));
  const QList<TextEdit> edits = model.edits();
  model.toggleEdit(edits[1].id);
  model.deleteEdit(edits[1].id);
  ASSERT_EQ(model.edits().size(), 2);
  EXPECT_EQ(model.edits()[1].id, edits[2].id);
  EXPECT_EQ(model.redlineDocument()->undoStack.size(), 1);

  model.deleteEdit(edits[1].id);
  model.toggleEdit(edits[1].id);
  EXPECT_EQ(model.edits().size(), 2);
  EXPECT_EQ(model.redlineDocument()->undoStack.size(), 1);

  for (int i = 0; i < 3; ++i)
    model.toggleEdit(edits[2].id);
  EXPECT_TRUE(model.edits()[1].pending()) << "three steps come back to pending";
  EXPECT_EQ(model.redlineDocument()->undoStack.size(), 4);
  model.undoLastToggle();
  EXPECT_TRUE(model.edits()[1].rejected());
  model.undoLastToggle();
  model.undoLastToggle();
  EXPECT_TRUE(model.edits()[1].pending());
  EXPECT_TRUE(model.canUndo());
  model.undoLastToggle();  // the deleted edit's entry
  EXPECT_FALSE(model.canUndo());
  EXPECT_TRUE(model.edits()[0].pending() && model.edits()[1].pending());
}

// The same word removed twice and both accepted: the final text loses it once; the engine skips
// the overlapping edit and says so.
TEST(RedlineViewModel, TheSameRemoveTwiceAcceptedRemovesTheWordOnce) {
  RedlineViewModel model(documentWith(kText));
  for (int i = 0; i < 2; ++i) {
    model.setSearchText(u" world"_s);
    model.createEdit();
  }
  ASSERT_EQ(model.edits().size(), 2);
  EXPECT_EQ(model.edits()[0].range, model.edits()[1].range);
  model.acceptAll();
  Log::Capture log;
  EXPECT_EQ(model.redlineDocument()->finalAttributedText().text(), u"Hello"_s);
  EXPECT_FALSE(model.redlineDocument()->renderRedline().text().isEmpty());
  EXPECT_TRUE(log.contains(chat_model_log::editSkipped(
      model.edits()[1], u"final text"_s, u"its range overlaps a range already changed"_s)))
      << log.lines().join(u'\n').toStdString();
}

}  // namespace
}  // namespace velto
