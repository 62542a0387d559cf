#include <functional>

#include "PublishedProperties.h"
#include "ReviewFixture.h"
#include "prompt/EditReviewViewModel.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using Decisions = QList<std::optional<bool>>;
constexpr std::nullopt_t _ = std::nullopt;

class EditReviewViewModelTest : public test::ReviewFixture {
 protected:
  // The directions of the steps the view model told of since the start.
  QStringList navigations;
  void listen(EditReviewViewModel& model) {
    QObject::connect(&model, &EditReviewViewModel::stepped, &model, [this](bool next) {
      navigations.append(next ? u"next"_s : u"previous"_s);
    });
  }
};

// Each case starts from three edits with the decisions and the position given, acts once, and
// checks where the review stands: in the session, in the view model, and what it announced.
TEST_F(EditReviewViewModelTest, MovesAndDecidesThroughThreeEdits) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  const RedlineDocument pristine = *session->currentRedlineDocument();
  const QList<QUuid> ids = {pristine.edits[0].id, pristine.edits[1].id, pristine.edits[2].id};
  struct Case {
    const char* name;
    Decisions before;
    qsizetype index;
    std::function<void(EditReviewViewModel&)> act;
    qsizetype expectedIndex;
    Decisions after;
    QStringList posted;
  };
  const Case cases[] = {
      {"accept the first", {_, _, _}, 0, &EditReviewViewModel::acceptCurrentEdit, 1, {true, _, _}},
      {"reject the second",
       {true, _, _},
       1,
       &EditReviewViewModel::rejectCurrentEdit,
       2,
       {true, false, _}},
      {"accept the last: the summary",
       {true, false, _},
       2,
       &EditReviewViewModel::acceptCurrentEdit,
       3,
       {true, false, true}},
      {"accepting wraps around to a pending edit before",
       {_, true, _},
       2,
       &EditReviewViewModel::acceptCurrentEdit,
       0,
       {_, true, true}},
      {"next from the last edit: the summary",
       {_, _, _},
       2,
       &EditReviewViewModel::nextEdit,
       3,
       {_, _, _},
       {u"next"_s}},
      {"next at the summary", {_, _, _}, 3, &EditReviewViewModel::nextEdit, 3, {_, _, _}},
      {"previous from the summary",
       {_, _, _},
       3,
       &EditReviewViewModel::previousEdit,
       2,
       {_, _, _},
       {u"previous"_s}},
      {"previous at the first", {_, _, _}, 0, &EditReviewViewModel::previousEdit, 0, {_, _, _}},
      {"undo the accepted current edit",
       {true, _, _},
       0,
       [&](EditReviewViewModel& m) { m.undoDecision(ids[0]); },
       0,
       {_, _, _}},
      {"undo an unknown id",
       {true, _, _},
       0,
       [](EditReviewViewModel& m) { m.undoDecision(QUuid::createUuid()); },
       0,
       {true, _, _}},
      {"moved elsewhere",
       {_, _, _},
       0,
       [this](EditReviewViewModel&) { session->setCurrentEditIndex(2); },
       2,
       {_, _, _}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session->setCurrentRedlineDocument(pristine);
    decide(c.before);
    session->setCurrentEditIndex(c.index);
    navigations.clear();
    EditReviewViewModel model(session);
    listen(model);
    test::PublishedProperties published(model);

    c.act(model);

    EXPECT_TRUE(published.settled());
    EXPECT_EQ(session->currentEditIndex(), c.expectedIndex);
    EXPECT_EQ(decisions(), c.after) << "in the session's document";
    Decisions mirrored;
    for (const TextEdit& edit : model.edits())
      mirrored.append(edit.isAccepted);
    EXPECT_EQ(mirrored, c.after) << "in the view model";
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
    EXPECT_EQ(model.acceptedCount(), c.after.count(std::optional(true)));
    EXPECT_EQ(navigations, c.posted);
  }
}

// A decision taken elsewhere (the prompt window's own keys, accept all) reaches the view model,
// and the session's source names the application in the summary.
TEST_F(EditReviewViewModelTest, FollowsTheSessionAndNamesItsSource) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  EditReviewViewModel model(session);
  EXPECT_EQ(model.sourceAppName(), u"active document"_s);
  session->setDocumentSource(u"Mousepad"_s, QDateTime::currentDateTime());
  EXPECT_EQ(model.sourceAppName(), u"Mousepad"_s);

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
  EXPECT_EQ(model.currentPosition(), 1);
  model.acceptCurrentEdit();
  model.nextEdit();
  EXPECT_EQ(session->currentEditIndex(), 0);
  EXPECT_TRUE(navigations.isEmpty());
}

}  // namespace
}  // namespace velto
