/*
 * Tests the EditReviewView panel, built over an EditReviewViewModel for a session from the review
 * fixture. It checks which named child widgets the panel shows at each edit and at the summary,
 * that the backend's reason and the application's name appear as plain text, and that over-long
 * reasons are cut. It also checks that the buttons drive the review through the flow, and that the
 * panel's edge and its Apply caption stand out in the light and dark appearances. Children are
 * found by object name, so those names tie the tests to the view. Some tests save images as
 * artifacts, and the tests that switch the palette set it back to light at the end.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "Artifacts.h"
#include "Contrast.h"
#include "ReviewFixture.h"
#include "TranscriptTestSupport.h"
#include "platform/sim/RecordingWindowPlacement.h"
#include "prompt/review/EditReviewView.h"
#include "prompt/review/EditReviewViewModel.h"
#include "prompt/review/EditReviewWindow.h"
#include "prompt/transcript/TranscriptText.h"
#include "ui/Button.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using Decisions = QList<std::optional<bool>>;
constexpr std::nullopt_t _ = std::nullopt;

class EditReviewViewTest : public test::ReviewFixture {
 protected:
  // Finds a child of type T by its object name. If none exists, the failure message names the part
  // that was asked for.
  template <class T = QWidget>
  static T* part(const EditReviewView& view, const char* name) {
    T* found = view.findChild<T*>(QLatin1StringView(name));
    EXPECT_TRUE(found) << name;
    return found;
  }
  static QString text(const EditReviewView& view, const char* name) {
    return part<QLabel>(view, name)->text();
  }
  // Visibility is judged relative to the view, so the check works even when the view has never
  // been shown on screen.
  static bool shown(const EditReviewView& view, const char* name) {
    return part(view, name)->isVisibleTo(const_cast<EditReviewView*>(&view));
  }

  // Copies the session's document, changes one edit's reason and sets the copy back. A nullopt
  // reason means the edit has none.
  void setReason(qsizetype index, std::optional<QString> reason) {
    RedlineDocument document = *session->currentRedlineDocument();
    document.edits[index].reasoning = std::move(reason);
    session->setCurrentRedlineDocument(document);
  }
};

// What the panel shows at each point of a review of three edits.
TEST_F(EditReviewViewTest, ShowsTheReasonTheDecisionThePositionAndTheSummary) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  const RedlineDocument pristine = *session->currentRedlineDocument();
  struct Case {
    const char* name;
    Decisions decisions;
    qsizetype index;
    QString source;
    QString position;
    QString reason;    // empty: no reason shown
    QString decision;  // empty: Reject and Accept instead
    QString summary;   // empty: no summary
  };
  // At the summary, the position reads "Review" when nothing is accepted and "Complete" once at
  // least one edit is. An empty source makes the summary name "active document".
  const Case cases[] = {
      {"first, pending", {_, _, _}, 0, {}, u"1 of 3"_s, u"Spelling."_s, {}, {}},
      {"first, accepted", {true, _, _}, 0, {}, u"1 of 3"_s, u"Spelling."_s, u"Accepted"_s, {}},
      {"last, rejected", {true, _, false}, 2, {}, u"3 of 3"_s, u"Grammar."_s, u"Rejected"_s, {}},
      {"summary, nothing accepted",
       {false, false, false},
       3,
       {},
       u"Review"_s,
       {},
       {},
       u"Accept at least 1 suggestion to apply changes"_s},
      {"summary, one accepted: still plural",
       {true, false, false},
       3,
       {},
       u"Complete"_s,
       {},
       {},
       u"Apply 1 change directly to active document"_s},
      {"summary, two accepted, named source",
       {true, true, false},
       3,
       u"Mousepad"_s,
       u"Complete"_s,
       {},
       {},
       u"Apply 2 changes directly to Mousepad"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session->setCurrentRedlineDocument(pristine);
    decide(c.decisions);
    session->setCurrentEditIndex(c.index);
    // Set on every case, including the empty ones, so that a source named in an earlier case does
    // not carry over.
    session->setDocumentSource(c.source, QDateTime::currentDateTime());
    EditReviewViewModel model(session);
    EditReviewView view(model);

    EXPECT_EQ(text(view, "position"), c.position);
    EXPECT_EQ(shown(view, "reason"), !c.reason.isEmpty());
    if (!c.reason.isEmpty()) {
      EXPECT_EQ(text(view, "reason"), c.reason);
      EXPECT_FALSE(part(view, "reason")->font().italic());
    }
    // A decided edit shows its decision and Undo. Accept and Reject show only for a pending edit
    // and never at the summary.
    const bool decided = !c.decision.isEmpty();
    EXPECT_EQ(shown(view, "decision"), decided);
    EXPECT_EQ(shown(view, "undo"), decided);
    EXPECT_EQ(shown(view, "accept"), !decided && c.summary.isEmpty());
    EXPECT_EQ(shown(view, "reject"), !decided && c.summary.isEmpty());
    if (decided) {
      EXPECT_EQ(text(view, "decision"), c.decision);
    }
    EXPECT_EQ(shown(view, "summary"), !c.summary.isEmpty());
    if (!c.summary.isEmpty()) {
      EXPECT_EQ(text(view, "summary"), c.summary);
      // Apply is enabled only when at least one edit is accepted.
      EXPECT_EQ(part(view, "apply")->isEnabled(), model.acceptedCount() >= 1);
    }
  }
}

// The backend's reason and the application's name are shown as they are, never as markup; an
// edit without a reason says so in italics.
TEST_F(EditReviewViewTest, ReasonAndApplicationNameArePlainText) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  // A reason that looks like markup. In plain-text format it must appear character for character,
  // tags and entity included.
  setReason(0, u"<b>Bold</b> &amp; <img src=x>"_s);
  setReason(1, std::nullopt);
  session->setDocumentSource(u"<i>Editor</i>"_s, QDateTime::currentDateTime());
  EditReviewViewModel model(session);
  EditReviewView view(model);
  auto* reason = part<QLabel>(view, "reason");
  EXPECT_EQ(reason->textFormat(), Qt::PlainText);
  EXPECT_EQ(reason->text(), u"<b>Bold</b> &amp; <img src=x>"_s);

  // The view follows the index change, and the edit without a reason shows an italic placeholder
  // in the same label.
  session->setCurrentEditIndex(1);
  EXPECT_EQ(reason->text(), u"No reasoning provided for this edit."_s);
  EXPECT_TRUE(reason->font().italic());

  decide({true, _, _});
  session->setCurrentEditIndex(3);
  EXPECT_EQ(part<QLabel>(view, "summary")->textFormat(), Qt::PlainText);
  EXPECT_EQ(text(view, "summary"), u"Apply 1 change directly to <i>Editor</i>"_s);
}

// A reason no real backend writes, longer than kLongestShownLine characters, is cut there with
// its length said, so the panel lays out no more than that whatever the answer holds.
TEST_F(EditReviewViewTest, AReasonTooLongToLayOutIsCutWithItsLength) {
  // The English locale fixes the digit grouping in the expected "30,000".
  const test::EnglishLocale english;
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  // The text "why " (four characters) is repeated 3·kLongestShownLine/4 times, which makes the
  // reason about three times the limit. The expected text keeps the first kLongestShownLine
  // characters and appends the full length.
  const QString reason = u"why "_s.repeated(3 * kLongestShownLine / 4);
  setReason(0, reason);
  EditReviewViewModel model(session);
  EditReviewView view(model);
  EXPECT_EQ(text(view, "reason"), reason.first(kLongestShownLine) + u" … (30,000 characters)"_s);
}

// The buttons do what the keys do, through the prompt window's flow: Accept decides and moves
// on, Undo makes the shown decision pending again, Apply applies; a disabled Apply does nothing.
TEST_F(EditReviewViewTest, ButtonsActOnTheReview) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  EditReviewViewModel model(session);
  EditReviewView view(model);
  makeFlow();
  follow(model);
  view.show();

  // Accept decides edit 0 and moves to index 1, so the Reject that follows acts on the second
  // edit.
  part<QAbstractButton>(view, "accept")->click();
  EXPECT_EQ(decisions(), (Decisions{true, _, _}));
  EXPECT_EQ(session->currentEditIndex(), 1);
  part<QAbstractButton>(view, "reject")->click();
  EXPECT_EQ(decisions(), (Decisions{true, false, _}));

  // Reject moved the review on, so the index is set back to the rejected edit to bring up its
  // Undo.
  session->setCurrentEditIndex(1);
  ASSERT_TRUE(shown(view, "undo"));
  part<QAbstractButton>(view, "undo")->click();
  EXPECT_EQ(decisions(), (Decisions{true, _, _}));
  EXPECT_TRUE(shown(view, "accept"));
  EXPECT_EQ(session->currentEditIndex(), 1);

  decide({false, false, false});
  session->setCurrentEditIndex(3);
  // With nothing accepted, Apply is disabled, and the click must not add a document version.
  part<QAbstractButton>(view, "apply")->click();
  EXPECT_TRUE(session->documentVersions().isEmpty()) << "nothing accepted, nothing applied";
  decide({true, false, false});
  part<QAbstractButton>(view, "apply")->click();
  EXPECT_EQ(session->documentVersions().size(), 1);
}

// Over a plain window of its appearance (white in light), the panel's edge stands out on every
// side: a card of the window's own colour would read as loose text. Saved as the user sees it.
TEST_F(EditReviewViewTest, ItsEdgeStandsOutFromTheWindowBehind) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  RecordingWindowPlacement placement;
  placement.setCompositor(true);
  EditReviewWindow window(placement);
  EditReviewViewModel model(session);
  window.setContent(new EditReviewView(model));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // A 24-pixel margin of the window colour around the grabbed panel. Edge pixels are read in place
  // over that colour, as the user would see them over a window.
  constexpr int kAround = 24;
  const int width = window.width();
  const int height = window.height();
  const QPoint edges[] = {
      {width / 2, 0}, {0, height / 2}, {width - 1, height / 2}, {width / 2, height - 1}};
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    const QString name = appearance == Appearance::dark ? u"dark"_s : u"light"_s;
    SCOPED_TRACE(name.toStdString());
    ui::Palette::setCurrent(appearance);
    // Lets the palette change reach the widgets before the grab.
    QCoreApplication::processEvents();
    const QColor behind = ui::Palette::color(ui::PaletteColor::baseBackground);
    QImage screen(width + 2 * kAround, height + 2 * kAround, QImage::Format_ARGB32_Premultiplied);
    screen.fill(behind);
    {
      QPainter painter(&screen);
      // Transparent parts of the grab let the background colour behind them show through.
      painter.drawImage(kAround, kAround, window.grab().toImage());
    }
    for (const QPoint& edge : edges) {
      const QColor pixel = screen.pixelColor(edge + QPoint(kAround, kAround));
      // The largest difference in any one channel. Over white (255), at least one channel of the
      // edge pixel must be 230 or lower to pass the threshold of 25.
      const int difference =
          std::max({std::abs(pixel.red() - behind.red()), std::abs(pixel.green() - behind.green()),
                    std::abs(pixel.blue() - behind.blue())});
      EXPECT_GE(difference, 25) << "at " << edge.x() << "," << edge.y() << ": "
                                << pixel.name().toStdString() << " over "
                                << behind.name().toStdString();
    }
    EXPECT_TRUE(test::saveArtifact(screen, u"edit-review-panel-over-window-"_s + name));
  }
  ui::Palette::setCurrent(Appearance::light);
}

// Apply's caption reads on its face in both appearances (WCAG AA, 4.5:1), also while it cannot
// be clicked.
TEST_F(EditReviewViewTest, ApplyIsReadableEnabledAndDisabled) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  // false leaves nothing accepted, so Apply is disabled, and that state is checked too.
  for (const bool accepted : {false, true}) {
    decide({accepted, false, false});
    session->setCurrentEditIndex(3);
    EditReviewViewModel model(session);
    EditReviewView view(model);
    const auto* apply = part<ui::Button>(view, "apply");
    ASSERT_EQ(apply->isEnabled(), accepted);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      ASSERT_TRUE(apply->look().fill);
      const QColor face = apply->look().fill->value(appearance);
      const QColor ground = ui::Palette::color(ui::PaletteColor::popoverBackground, appearance);
      // Composites the face over the popover background, then the ink over that, and requires a
      // contrast of at least 4.5 between the two.
      EXPECT_GE(
          test::contrast(test::over(apply->look().ink.value(appearance), test::over(face, ground)),
                         test::over(face, ground)),
          4.5)
          << (accepted ? "enabled, " : "disabled, ")
          << (appearance == Appearance::dark ? "dark" : "light");
    }
  }
}

// The panel with a pending edit, a decided one and the summary, light and dark, for a person to
// look at; its footer's position and key hints stand apart, inside the panel.
TEST_F(EditReviewViewTest, SavesItsPicturesLightAndDark) {
  // A long reason for the first edit, so the pictures show wrapped text.
  ASSERT_NO_FATAL_FAILURE(review(
      {replaceBlock(1, u"One the"_s,
                    u"Corrects the spelling of \"the\", which reads as a typo in an otherwise "
                    u"formal sentence."_s),
       replaceBlock(2, u"Two world"_s), replaceBlock(3, u"Three ends"_s)}));
  session->setDocumentSource(u"Mousepad"_s, QDateTime::currentDateTime());
  RecordingWindowPlacement placement;
  placement.setCompositor(true);
  EditReviewWindow window(placement);
  EditReviewViewModel model(session);
  window.setContent(new EditReviewView(model));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  const struct {
    const char* name;
    Decisions decisions;
    qsizetype index;
  } states[] = {{"pending", {_, _, _}, 0},
                {"decided", {_, true, _}, 1},
                {"summary", {true, true, false}, 3},
                {"summary-none-accepted", {false, false, false}, 3}};
  for (const auto& state : states) {
    decide(state.decisions);
    session->setCurrentEditIndex(state.index);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      ui::Palette::setCurrent(appearance);
      QCoreApplication::processEvents();
      // The width is fixed, while the height may grow with the content above its minimum.
      EXPECT_GE(window.height(), EditReviewWindow::kMinimumHeight);
      EXPECT_EQ(window.width(), EditReviewWindow::kWidth);
      const auto* view = window.findChild<EditReviewView*>();
      ASSERT_TRUE(view);
      const auto at = [&](const char* name) {
        const QWidget* shown = part(*view, name);
        return QRect(shown->mapTo(view, QPoint(0, 0)), shown->size());
      };
      const QRect position = at("position");
      const QRect navigate = at("nextEditHint");
      const QRect acceptAll = at("acceptAllToSummaryHint");
      EXPECT_LT(position.right(), navigate.left());
      // QRect::right() is left + width − 1, so the extra −1 gives the pixels between the hints.
      // For example, a right edge at 100 and a left edge at 113 leave 12 pixels.
      EXPECT_GE(acceptAll.left() - navigate.right() - 1, EditReviewView::kHintSpacing)
          << "\"Navigate\" and \"Accept All\" run together";
      // Twelve pixels is the padding that the hints must stay within at the right of the panel.
      EXPECT_LE(acceptAll.right(), view->width() - 12) << "inside the panel's padding";
      const QString name = u"edit-review-panel-%1-%2"_s.arg(
          QLatin1StringView(state.name), appearance == Appearance::dark ? u"dark"_s : u"light"_s);
      EXPECT_TRUE(test::saveArtifact(window.grab().toImage(), name));
    }
  }
  // Restores the light appearance, so that later tests do not inherit the dark one.
  ui::Palette::setCurrent(Appearance::light);
}

}  // namespace
}  // namespace velto
