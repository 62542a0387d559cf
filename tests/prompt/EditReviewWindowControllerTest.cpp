#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "ReviewFixture.h"
#include "platform/sim/RecordingWindowPlacement.h"
#include "prompt/review/EditReviewView.h"
#include "prompt/review/EditReviewViewModel.h"
#include "prompt/review/EditReviewWindow.h"
#include "prompt/review/EditReviewWindowController.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using Decisions = QList<std::optional<bool>>;
constexpr std::nullopt_t _ = std::nullopt;

// A stand-in for the prompt window: a window with a text field.
class PromptWindow : public QWidget {
 public:
  PromptWindow() {
    auto* layout = new QVBoxLayout(this);
    editor = new QLineEdit(this);
    layout->addWidget(editor);
    setGeometry(300, 100, 300, 300);
  }
  QLineEdit* editor;
};

// Counts the times a widget was hidden.
class HideCounter : public QObject {
 public:
  int hides = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) ++hides;
    return false;
  }
};

class EditReviewWindowControllerTest : public test::ReviewFixture {
 protected:
  void SetUp() override {
    ReviewFixture::SetUp();
    prompt = std::make_unique<PromptWindow>();
    prompt->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(prompt.get()));
    prompt->editor->setFocus();
  }

  void TearDown() override {
    flow.reset();
    controller.reset();
    ReviewFixture::TearDown();
  }

  // The panel up beside the prompt window for a review of three edits.
  void showReview() {
    makeFlow(controller.get());
    controller->observe(session, prompt.get());
    ASSERT_NO_FATAL_FAILURE(reviewThree());
    scheduler.runPending();
    ASSERT_TRUE(panelShown());
  }

  bool panelShown() const {
    return controller->window() && controller->window()->isVisible() && controller->viewModel();
  }

  void press(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(to, key, modifiers);
  }

  std::unique_ptr<EditReviewWindowController> controller =
      std::make_unique<EditReviewWindowController>(scheduler, desktop, placement);
  std::unique_ptr<PromptWindow> prompt;
};

TEST_F(EditReviewWindowControllerTest, AFreshSessionSchedulesOneHideAndNoShow) {
  controller->observe(session, prompt.get());
  EXPECT_EQ(scheduler.pendingCount(), 1);
  scheduler.runPending();
  EXPECT_FALSE(controller->window());
  EXPECT_FALSE(controller->viewModel());
}

// A new document with edits shows the panel once, beside the prompt window and with the focus;
// an equal one or one without edits changes nothing; none hides it and forgets the last one.
TEST_F(EditReviewWindowControllerTest, ShowsOnceForEachNewDocumentWithEdits) {
  ASSERT_NO_FATAL_FAILURE(showReview());
  EditReviewWindow* window = controller->window();
  EXPECT_TRUE(desktop.activations.contains(window->winId()));
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  EXPECT_EQ(window->x() + window->width() + EditReviewWindowController::kGap, prompt->x());

  const RedlineDocument shown = *session->currentRedlineDocument();
  session->setCurrentRedlineDocument(shown);
  session->setCurrentRedlineDocument(RedlineDocument(AttributedText(kDocument)));
  EXPECT_EQ(scheduler.pendingCount(), 0);

  session->setCurrentRedlineDocument(std::nullopt);
  scheduler.runPending();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(controller->viewModel());

  session->setCurrentRedlineDocument(shown);
  scheduler.runPending();
  EXPECT_TRUE(panelShown()) << "the document shown before is new again";
}

TEST_F(EditReviewWindowControllerTest, PlacesThePanelBesideThePromptWindow) {
  const QRect screen(0, 0, 1440, 900);
  const QSize panel(280, 200);
  struct Case {
    const char* name;
    QRect prompt;
    std::optional<QRect> visible;
    QPoint expected;
  };
  const Case cases[] = {
      {"left of the window, bottom at its middle", {800, 100, 600, 680}, screen, {510, 240}},
      {"100 from the left edge: on its right", {100, 100, 600, 680}, screen, {710, 240}},
      {"no room on either side: at the roomier edge", {100, 100, 1200, 680}, screen, {1160, 240}},
      {"no room on either side, more on the left", {140, 100, 1200, 680}, screen, {0, 240}},
      {"near the bottom: raised into the screen", {800, 700, 600, 680}, screen, {510, 700}},
      {"tall panel near the top: its top on the screen", {800, 0, 600, 200}, screen, {510, 0}},
      {"a screen not at the origin",
       {1540, 100, 600, 680},
       QRect(1440, 0, 1920, 1080),
       {1540 + 600 + 10, 240}},
      {"no screen: no clamping", {100, 0, 600, 200}, std::nullopt, {-190, -100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EditReviewWindowController::placement(c.prompt, panel, c.visible), c.expected);
  }
}

// Where the screen holds the prompt window and the panel side by side but neither side of the
// window has room, the window moves sideways just enough; otherwise it stays.
TEST_F(EditReviewWindowControllerTest, MakesRoomBesideThePromptWindowWhereTheScreenHasIt) {
  const QSize panel(280, 200);
  struct Case {
    const char* name;
    QRect visible;
    QRect prompt;
    QPoint expected;
  };
  const Case cases[] = {
      {"room on the left", {0, 0, 1440, 900}, {800, 100, 600, 680}, {800, 100}},
      {"room on the right", {0, 0, 1440, 900}, {100, 100, 600, 680}, {100, 100}},
      {"dragged to the middle: moved right", {0, 0, 1024, 768}, {212, 50, 600, 680}, {290, 50}},
      {"more room on the right: moved left", {0, 0, 1024, 768}, {200, 50, 600, 680}, {134, 50}},
      {"a second screen", {1024, 0, 1024, 768}, {1236, 50, 600, 680}, {1314, 50}},
      {"too narrow for both: stays", {0, 0, 800, 600}, {180, 0, 600, 576}, {180, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EditReviewWindowController::roomBeside(c.prompt, panel, c.visible), c.expected);
  }
}

// The panel follows the prompt window's moves at the offset taken when it was shown; moving the
// panel itself does not change that offset.
TEST_F(EditReviewWindowControllerTest, FollowsThePromptWindow) {
  ASSERT_NO_FATAL_FAILURE(showReview());
  EditReviewWindow* panel = controller->window();
  const QPoint offset = panel->pos() - prompt->pos();
  prompt->move(prompt->pos() + QPoint(30, 40));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->pos() - prompt->pos() == offset; }, 5000));

  panel->move(panel->pos() + QPoint(-50, 0));
  QCoreApplication::processEvents();
  prompt->move(prompt->pos() + QPoint(0, -20));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->pos() - prompt->pos() == offset; }, 5000));

  controller->hide();
  const QPoint hiddenAt = panel->pos();
  prompt->move(prompt->pos() + QPoint(10, 10));
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->pos(), hiddenAt) << "a hidden panel follows nothing";
}

// A show queued for a prompt window that is closed and deleted before it runs stands the panel
// on its own, centred on the screen.
TEST_F(EditReviewWindowControllerTest, AQueuedShowOutlivesItsPromptWindow) {
  controller->observe(session, prompt.get());
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  prompt.reset();
  scheduler.runPending();
  ASSERT_TRUE(panelShown());
  const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(controller->window()->geometry().center().x(), visible.center().x());
}

// A show over the panel on screen puts new content in place without hiding it; the prompt view's
// orders take it out and back in, twice in a row too, but bring back nothing hidden.
TEST_F(EditReviewWindowControllerTest, ContentSwapsInPlaceAndOrdersOutAndBack) {
  ASSERT_NO_FATAL_FAILURE(showReview());
  EditReviewWindow* panel = controller->window();
  HideCounter hides;
  panel->installEventFilter(&hides);
  EditReviewView* before = panel->content();
  flow->act(PromptKeys::Action::acceptEdit);
  scheduler.runPending();
  EXPECT_NE(panel->content(), before);
  EXPECT_EQ(hides.hides, 0);
  EXPECT_TRUE(panel->isVisible());

  for (int i = 0; i < 2; ++i)
    controller->orderOut();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(controller->viewModel()) << "ordered out, still in use";
  for (int i = 0; i < 2; ++i)
    controller->orderFront();
  EXPECT_TRUE(panel->isVisible());

  controller->hide();
  controller->orderFront();
  EXPECT_FALSE(panel->isVisible());
}

}  // namespace
}  // namespace velto
