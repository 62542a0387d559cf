/*
 * Tests EditReviewViewModel over a session holding three edits from the review fixture. Requests
 * go through the model to a PromptFlow, which changes the session's edit index and decisions, and
 * the model must then mirror what the session holds. A table test resets the session before each
 * case, applies the starting decisions and position, performs one action, and checks the session,
 * the model and the steps the flow reported. The other tests check that changes made directly on
 * the session reach the model, and that an empty edit list counts as complete and leaves the index
 * and the steps untouched.
 */
#include <functional>

#include "PublishedProperties.h"
#include "ReviewFixture.h"
#include "prompt/review/EditReviewViewModel.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using Decisions = QList<std::optional<bool>>;
using Action = PromptKeys::Action;
// Marks a pending edit in a Decisions list. For example, {true, _, _} means the first edit is
// accepted and the other two are still pending.
constexpr std::nullopt_t _ = std::nullopt;

class EditReviewViewModelTest : public test::ReviewFixture {
 protected:
  // The directions of the steps the flow told of since the start.
  QStringList navigations;
  // Records each reviewStepped signal as "next" or "previous". The flow itself is the connection's
  // context, so the lambda is disconnected when the flow is destroyed.
  void listen(PromptFlow& flow) {
    QObject::connect(&flow, &PromptFlow::reviewStepped, &flow, [this](PromptFlow::Step step) {
      navigations.append(step == PromptFlow::Step::next ? u"next"_s : u"previous"_s);
    });
  }
};

// Each case starts from three edits with the decisions and the position given, asks the flow
// (the one writer of the review position) once through the panel's view model, and checks where
// the review stands: in the session, in the view model, and the steps told.
TEST_F(EditReviewViewModelTest, MovesAndDecidesThroughThreeEdits) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  listen(makeFlow());
  // Each case starts from this copy, so decisions made in one case cannot leak into the next.
  const RedlineDocument pristine = *session->currentRedlineDocument();
  // The edits' ids, used to check the model's current edit by identity rather than by position
  // alone.
  const QList<QUuid> ids = {pristine.edits[0].id, pristine.edits[1].id, pristine.edits[2].id};
  const auto ask = [](Action action) {
    return [action](EditReviewViewModel& model) { model.request(action); };
  };
  // Index 3, one past the last edit, is the summary. When posted is left empty, the case expects
  // no reported step.
  struct Case {
    const char* name;
    Decisions before;
    qsizetype index;
    std::function<void(EditReviewViewModel&)> act;
    qsizetype expectedIndex;
    Decisions after;
    QStringList posted;
  };
  // Accepting moves to the next pending edit and wraps around: at index 2 with {_, true, _}, it
  // goes back to 0. With none pending, it goes to the summary. Only nextEdit and previousEdit
  // report a step, and neither reports one at an end (next at 3, previous at 0).
  const Case cases[] = {
      {"accept the first", {_, _, _}, 0, ask(Action::acceptEdit), 1, {true, _, _}},
      {"reject the second", {true, _, _}, 1, ask(Action::rejectEdit), 2, {true, false, _}},
      {"accept the last: the summary",
       {true, false, _},
       2,
       ask(Action::acceptEdit),
       3,
       {true, false, true}},
      {"accepting wraps around to a pending edit before",
       {_, true, _},
       2,
       ask(Action::acceptEdit),
       0,
       {_, true, true}},
      {"next from the last edit: the summary",
       {_, _, _},
       2,
       ask(Action::nextEdit),
       3,
       {_, _, _},
       {u"next"_s}},
      {"next at the summary", {_, _, _}, 3, ask(Action::nextEdit), 3, {_, _, _}},
      {"previous from the summary",
       {_, _, _},
       3,
       ask(Action::previousEdit),
       2,
       {_, _, _},
       {u"previous"_s}},
      {"previous at the first", {_, _, _}, 0, ask(Action::previousEdit), 0, {_, _, _}},
      {"undo the accepted current edit", {true, _, _}, 0, ask(Action::undoDecision), 0, {_, _, _}},
      {"undo at the summary: nothing", {true, _, _}, 3, ask(Action::undoDecision), 3, {true, _, _}},
      {"Backspace rejects a pending edit",
       {_, _, _},
       0,
       ask(Action::rejectOrUndoEdit),
       1,
       {false, _, _}},
      {"Backspace undoes a decided one",
       {false, _, _},
       0,
       ask(Action::rejectOrUndoEdit),
       0,
       {_, _, _}},
      {"accept all: the summary",
       {_, false, _},
       0,
       ask(Action::acceptAllToSummary),
       3,
       {true, true, true}},
      {"accept all in place: the position stays",
       {_, false, _},
       1,
       ask(Action::acceptAllInPlace),
       1,
       {true, true, true}},
      {"moved elsewhere",
       {_, _, _},
       0,
       [this](EditReviewViewModel&) { session->setCurrentEditIndex(2); },
       2,
       {_, _, _}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the three pending edits before the case's own decisions and position are set.
    session->setCurrentRedlineDocument(pristine);
    decide(c.before);
    session->setCurrentEditIndex(c.index);
    navigations.clear();
    // The model is built after the session's state is set, so its initial values come from the
    // case rather than from a change it observed.
    EditReviewViewModel model(session);
    follow(model);
    test::PublishedProperties published(model);

    c.act(model);

    EXPECT_TRUE(published.settled());
    EXPECT_EQ(session->currentEditIndex(), c.expectedIndex);
    EXPECT_EQ(decisions(), c.after) << "in the session's document";
    Decisions mirrored;
    for (const TextEdit& edit : model.edits())
      mirrored.append(edit.isAccepted);
    EXPECT_EQ(mirrored, c.after) << "in the view model";
    // currentPosition is one-based: index 1 gives position 2. At the summary there is no current
    // edit, and the position is the edit count plus one, which is 4 here.
    if (c.expectedIndex < 3) {
      ASSERT_TRUE(model.currentEdit());
      EXPECT_EQ(model.currentEdit()->id, ids[c.expectedIndex]);
      EXPECT_EQ(model.currentEdit()->isAccepted, c.after[c.expectedIndex]);
      EXPECT_EQ(model.currentPosition(), c.expectedIndex + 1);
    } else {
      EXPECT_EQ(model.currentEdit(), std::nullopt);
      EXPECT_TRUE(model.isComplete());
      EXPECT_EQ(model.currentPosition(), 4);
    }
    // Compares with the number of accepted entries: {true, false, true} gives 2.
    EXPECT_EQ(model.acceptedCount(), c.after.count(std::optional(true)));
    EXPECT_EQ(navigations, c.posted);
  }
}

// A decision taken elsewhere (the prompt window's own keys, accept all) reaches the view model,
// and the session's source names the application in the summary.
TEST_F(EditReviewViewModelTest, FollowsTheSessionAndNamesItsSource) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  EditReviewViewModel model(session);
  // With no source set, the model names "active document".
  EXPECT_EQ(model.sourceAppName(), u"active document"_s);
  session->setDocumentSource(u"Mousepad"_s, QDateTime::currentDateTime());
  EXPECT_EQ(model.sourceAppName(), u"Mousepad"_s);

  // Acts on the session directly, not through the model, to show that the model follows changes it
  // did not ask for.
  session->acceptAllEdits();
  EXPECT_EQ(model.acceptedCount(), 3);
  session->setCurrentEditIndex(1);
  ASSERT_TRUE(model.currentEdit());
  EXPECT_EQ(model.currentEdit()->id, session->currentRedlineDocument()->edits[1].id);
  EXPECT_TRUE(model.currentEdit()->accepted());
}

TEST_F(EditReviewViewModelTest, AnEmptyEditListIsComplete) {
  EditReviewViewModel model(session);  // the captured document, no edits
  EXPECT_TRUE(model.edits().isEmpty());
  EXPECT_TRUE(model.isComplete());
  EXPECT_FALSE(model.hasNext());
  EXPECT_EQ(model.currentEdit(), std::nullopt);
  // Even with no edits, the position reads 1, not 0.
  EXPECT_EQ(model.currentPosition(), 1);
  listen(makeFlow());
  follow(model);
  // Both requests must leave the index at 0 and report no step, since there is no edit to decide
  // or move to.
  model.request(Action::acceptEdit);
  model.request(Action::nextEdit);
  EXPECT_EQ(session->currentEditIndex(), 0);
  EXPECT_TRUE(navigations.isEmpty());
}

}  // namespace
}  // namespace velto
