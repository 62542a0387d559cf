#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cstring>

#include "SessionFixture.h"
#include "TextRecordingDevice.h"
#include "TranscriptTestSupport.h"
#include "prompt/transcript/AppliedEditsBanner.h"
#include "prompt/transcript/CurrentStreamingMessageView.h"
#include "prompt/transcript/EditStatusView.h"
#include "prompt/transcript/ErrorBadgeView.h"
#include "prompt/transcript/MessageListView.h"
#include "prompt/transcript/MessageView.h"
#include "prompt/transcript/ThinkingTokensInnerView.h"
#include "prompt/transcript/TranscriptStyle.h"
#include "prompt/transcript/TranscriptText.h"
#include "prompt/transcript/UserPromptView.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The list inside a scroll area much shorter than the transcript, as the input view holds it.
class MessageListViewTest : public test::SessionFixture {
 protected:
  void build() {
    area.setAttribute(Qt::WA_DontShowOnScreen);
    area.setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    list = new MessageListView(*session, clock, content);
    list->setScrollArea(&area);
    column->addWidget(list);
    column->addStretch(1);
    area.setWidget(content);
    // As the prompt window has it: the transcript on the window's card, not on a filled area.
    content->setAutoFillBackground(false);
    area.viewport()->setAutoFillBackground(false);
    area.resize(600, 160);
    area.show();
    scrolls = std::make_unique<QSignalSpy>(list, &MessageListView::scrollToEndStarted);
  }

  // The texts the footer of the entry shows, or nothing.
  QStringList footerTexts(const MessageView* entry) {
    QStringList texts;
    if (!entry->footer()) return texts;
    for (const QLabel* label : entry->footer()->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) texts.append(label->text());
    }
    return texts;
  }

  // The whole transcript at that height, light and dark, saved for a person to look at. In each
  // the transcript fits the area's width (no text past its edge, nothing to scroll sideways),
  // and the two appearances are drawn apart.
  void saveLightAndDark(int height, const QString& name) {
    QImage light;
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      ui::Palette::setCurrent(appearance);
      area.resize(600, height);
      test::runQueued();
      QWidget* content = area.widget();
      QImage image(content->size(), QImage::Format_ARGB32);
      image.fill(ui::Palette::color(ui::PaletteColor::cardBackground));
      QPainter painter(&image);
      content->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
      painter.end();
      test::saveArtifact(image, name + (appearance == Appearance::dark ? u"-dark"_s : u"-light"_s));

      EXPECT_EQ(area.horizontalScrollBar()->maximum(), 0);
      test::TextRecordingDevice texts(std::max(content->width(), content->height()));
      content->render(&texts, QPoint(), QRegion(), QWidget::DrawChildren);
      EXPECT_FALSE(texts.drawn.isEmpty());
      for (const auto& text : texts.drawn) {
        EXPECT_LE(text.right, area.viewport()->width() + 0.5)
            << "runs past the edge: " << text.text.left(40).toStdString();
      }
      if (appearance == Appearance::light)
        light = image;
      else
        EXPECT_TRUE(image != light) << "the dark picture is the light one";
    }
    ui::Palette::setCurrent(Appearance::light);
  }

  QScrollArea area;
  MessageListView* list = nullptr;
  std::unique_ptr<QSignalSpy> scrolls;
};

TEST_F(MessageListViewTest, ScrollsToItsEndAfterANewMessageOrARequestStartingOnly) {
  respond(u"First"_s, {message("Hi."), done()});
  build();
  clock.advance(1000ms);
  EXPECT_EQ(scrolls->count(), 0) << "not when first shown";

  script(
      {thinking("Step one.\n"), message("Here you go."), replaceBlock(1, "Hello world"), done()});
  send(u"Fix the typo"_s);  // → thinking
  clock.advance(99ms);
  EXPECT_EQ(scrolls->count(), 0);
  clock.advance(1ms);
  EXPECT_EQ(scrolls->count(), 1);

  ASSERT_TRUE(settled());  // a message more, → reviewing
  EXPECT_EQ(session->currentChatState(), ChatState::reviewing);
  clock.advance(100ms);
  EXPECT_EQ(scrolls->count(), 2);

  // The scroll brings the end of the list to the bottom of the area.
  auto* animation = list->findChild<QPropertyAnimation*>();
  ASSERT_TRUE(animation);
  animation->setCurrentTime(animation->duration());
  const int end = list->endMarker()->mapTo(area.widget(), QPoint(0, 1)).y();
  EXPECT_GT(area.verticalScrollBar()->value(), 0);
  EXPECT_EQ(area.verticalScrollBar()->value(), end - area.viewport()->height());

  session->acceptAllEdits();  // → reviewed
  EXPECT_EQ(session->currentChatState(), ChatState::reviewed);
  test::await(session->applyChanges());  // → idle
  clock.advance(1000ms);
  EXPECT_EQ(scrolls->count(), 2);
}

TEST_F(MessageListViewTest, EntriesAreKeptByMessageAndOnlyTheLiveOneStreams) {
  build();
  EXPECT_FALSE(list->hasContent());
  respond(u"Explain"_s, {thinking("Line one\r\nLine two"), message("Because."), done()});
  ASSERT_EQ(list->entries().size(), 1);
  MessageView* first = list->entries()[0];
  ASSERT_TRUE(first->thinkingView());
  EXPECT_FALSE(first->thinkingView()->isExpanded()) << "a completed entry starts folded";
  EXPECT_FALSE(list->liveEntry());
  first->thinkingView()->tapHeader();
  ASSERT_TRUE(first->thinkingView()->isBodyShown());
  EXPECT_EQ(first->thinkingView()->lineCount(), 3);

  // While the next response streams the completed entry stays as it is; the live entry shows
  // the thinking open and following.
  script({thinking("Again"), message("Sure."), done()});
  send(u"More"_s);
  ASSERT_TRUE(list->liveEntry());
  EXPECT_TRUE(list->liveEntry()->showsThinkingRow());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !list->liveEntry() || list->liveEntry()->thinkingView(); }, 10000));
  ASSERT_TRUE(settled());
  ASSERT_EQ(list->entries().size(), 2);
  EXPECT_EQ(list->entries()[0], first);
  EXPECT_TRUE(first->thinkingView()->isExpanded());
  EXPECT_FALSE(list->entries()[1]->thinkingView()->isExpanded());
  EXPECT_FALSE(list->liveEntry()) << "gone in the redraw that shows the message";
  EXPECT_EQ(list->entries()[1]->promptView()->prompt(), u"More"_s);
}

TEST_F(MessageListViewTest, RetryAsksForTheFailedRequestAgain) {
  build();
  standIn.scriptNext("POST", "/api/v1/stream", {.status = 500});
  send(u"Once more"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->currentError().has_value(); }, 10000));
  ASSERT_TRUE(list->liveEntry());
  ErrorBadgeView* badge = list->liveEntry()->errorBadge();
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->errorMessage(), u"Internal server error"_s);
  EXPECT_FALSE(badge->retryButton()->isHidden());

  EXPECT_EQ(session->currentChatState(), ChatState::idle) << "the failed request has ended";

  // Retry is the list's request; the prompt window's flow sends it.
  QSignalSpy asked(list, &MessageListView::retryRequested);
  badge->retryButton()->click();
  EXPECT_EQ(asked.size(), 1);
  script({message("Done this time."), done()});
  session->retryLastMessage();
  EXPECT_FALSE(session->currentError());
  ASSERT_TRUE(settled());
  ASSERT_EQ(list->entries().size(), 1);
  EXPECT_EQ(list->entries()[0]->messageLabel()->text(), u"Done this time."_s);
  EXPECT_EQ(list->entries()[0]->promptView()->prompt(), u"Once more"_s);
}

// A hostile backend's error text reaches the badge without its control characters and cut to its
// first 300 characters with "…": the window lays out those only.
TEST_F(MessageListViewTest, AnErrorFromTheBackendIsShownCutAndWithoutControlCharacters) {
  build();
  const std::string body =
      R"({"error":{"code":"E","timestamp":1,"message":"Model\u0000 down\u001b[2J\r\n)" +
      std::string(30'000, 'x') + R"("}})";
  standIn.scriptNext("POST", "/api/v1/stream", {.status = 500, .body = body});
  send(u"Once more"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->currentError().has_value(); }, 10000));
  ASSERT_TRUE(list->liveEntry());
  ErrorBadgeView* badge = list->liveEntry()->errorBadge();
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->errorMessage(), u"Model down[2J\n"_s + QString(300 - 14, u'x') + u'…');

  saveLightAndDark(400, u"message-list-hostile-error"_s);
}

TEST_F(MessageListViewTest, TheFooterTellsWhetherTheApplyReachedTheApplication) {
  build();
  respond(u"Fix"_s, {message("One fix."), replaceBlock(1, "Hello world"), done()});
  MessageView* entry = list->entries()[0];
  EXPECT_FALSE(entry->footer()) << "nothing accepted yet";
  session->acceptAllEdits();
  ASSERT_TRUE(qobject_cast<EditStatusView*>(entry->footer()));
  EXPECT_EQ(qobject_cast<EditStatusView*>(entry->footer())->counts().accepted, 1);

  // The first apply reaches the field once the window is back in front: nothing until then.
  desktop.open(u"Notes"_s);
  desktop.setActivationDelay(50ms);
  auto applying = session->applyChanges();
  EXPECT_FALSE(entry->footer()) << "still writing";
  test::await(std::move(applying));
  auto* banner = qobject_cast<AppliedEditsBanner*>(entry->footer());
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->status(), WriteBackStatus::written);
  EXPECT_EQ(footerTexts(entry), (QStringList{u"Changes applied, undo in"_s, u"Mousepad"_s,
                                             u"with"_s, u"Ctrl"_s, u"Z"_s}));

  // Undone and applied again after the window has gone: the failure, never "applied".
  session->undoLastApply();
  session->acceptAllEdits();
  field->windowOpen = false;
  test::await(session->applyChanges());
  banner = qobject_cast<AppliedEditsBanner*>(entry->footer());
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->status(), WriteBackStatus::failed);
  EXPECT_EQ(footerTexts(entry),
            (QStringList{u"Couldn't write into Mousepad; the changes are on the clipboard"_s,
                         u"Ctrl"_s, u"V"_s}));
  EXPECT_EQ(clipboard.readText(), u"Hello world\n\nSecond line"_s);
}

// Deltas come by the thousand in one read of the stream: the first of a turn is shown at once,
// the others of that turn together on the next, so a burst costs the live entry a refresh per
// read, not one per delta (before: a thousand changes of the thinking's lines).
TEST_F(MessageListViewTest, ABurstOfDeltasIsShownOnceATurn) {
  build();
  constexpr int kDeltas = 1000;
  std::string burst;
  for (int i = 0; i < kDeltas; ++i)
    burst += thinking("t");
  for (int i = 0; i < kDeltas; ++i)
    burst += message("m");
  standIn.scriptNext("POST", "/api/v1/stream",
                     {.contentType = "text/event-stream",
                      .chunks = {thinking("t"), burst, done()},
                      .holdBeforeChunk = 2});
  int changes = 0;
  QObject counting;  // the connection ends with the test
  QObject::connect(session.get(), &ChatViewModel::currentThinkingChanged, &counting, [&] {
    const CurrentStreamingMessageView* live = list->liveEntry();
    if (changes > 0 || !live || !live->thinkingView()) return;
    // From the first delta shown on: the changes of the thinking's lines.
    QObject::connect(live->thinkingView()->lineList()->document(), &QTextDocument::contentsChange,
                     &counting, [&] { ++changes; });
    changes = 1;
  });
  send(u"Think"_s);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return list->liveEntry() && list->liveEntry()->messageLabel()->text().size() == kDeltas;
      },
      10000));
  const CurrentStreamingMessageView* live = list->liveEntry();
  EXPECT_EQ(live->thinkingView()->lineList()->toPlainText(), QString(kDeltas + 1, u't'));
  EXPECT_EQ(live->messageLabel()->text(), QString(kDeltas, u'm'));
  EXPECT_LT(changes, kDeltas / 10) << "a change of the lines per read, not per delta";
  standIn.releaseHeld();
  ASSERT_TRUE(settled());
}

// A long message in short lines, streamed: the completed entry that takes the live entry's place
// keeps what the live entry laid out, instead of laying the whole message out again (before: at
// the width of a widget not yet placed, a few pixels a line, and then at its own).
TEST_F(MessageListViewTest, ACompletedMessageKeepsWhatItsLiveEntryLaidOut) {
  build();
  constexpr int kLines = 800;
  const char* line = "A line of the answer, short enough.\n";
  std::string lines;
  for (int i = 0; i < kLines; ++i)
    lines += message(line);
  standIn.scriptNext("POST", "/api/v1/stream",
                     {.contentType = "text/event-stream",
                      .chunks = {lines, message("The end."), done()},
                      .holdBeforeChunk = 1});
  send(u"Write"_s);
  const qsizetype length = kLines * qsizetype(std::strlen(line));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return list->liveEntry() && list->liveEntry()->messageLabel()->text().size() == length;
      },
      10000));
  // Shown as the user sees it while the rest is held.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  area.widget()->grab();
  EXPECT_GE(list->liveEntry()->messageLabel()->laidOutCharacters(), length);

  standIn.releaseHeld();
  ASSERT_TRUE(settled());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  area.widget()->grab();
  ASSERT_EQ(list->entries().size(), 1);
  const PaletteLabel* completed = list->entries()[0]->messageLabel();
  EXPECT_EQ(completed->text().size(), length + 8);
  EXPECT_LE(completed->laidOutCharacters(), 2 * (PaletteLabel::kPieceCharacters + 50))
      << "its last piece, at two widths";
}

// The transcript as the scroll area shows it, light and dark, for a person to look at: a response
// with its thinking opened, and one under review with an accepted edit.
TEST_F(MessageListViewTest, Screenshot) {
  build();
  respond(u"Why is this wrong?"_s,
          {thinking("The user asks about the first line.\nIt has a typo: \"wrold\".\n\nNothing "
                    "else stands out; the second line reads well and needs no change at all."),
           message("The first line has a typo."), done()});
  list->entries()[0]->thinkingView()->tapHeader();
  respond(u"Fix it, and make the second line louder."_s,
          {thinking("Two edits."), message("Here are two changes."), replaceBlock(1, "Hello world"),
           replaceBlock(2, "SECOND LINE"), done()});
  session->acceptEdit(session->currentRedlineDocument()->edits[0].id);
  ASSERT_EQ(list->entries().size(), 2);
  const MessageView* first = list->entries()[0];
  EXPECT_TRUE(first->thinkingView()->isExpanded());
  EXPECT_TRUE(first->thinkingView()->isBodyShown());
  EXPECT_FALSE(first->footer()) << "no edits";
  const auto* status = qobject_cast<EditStatusView*>(list->entries()[1]->footer());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->counts().accepted, 1);
  EXPECT_EQ(status->counts().pending, 1);
  saveLightAndDark(900, u"message-list"_s);
  EXPECT_EQ(area.verticalScrollBar()->maximum(), 0) << "the whole transcript is in the picture";
}

}  // namespace
}  // namespace velto
