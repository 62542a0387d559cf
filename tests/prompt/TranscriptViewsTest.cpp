#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPaintEngine>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextItem>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

#include "FakeScheduler.h"
#include "TestSupport.h"
#include "TextRecordingDevice.h"
#include "TranscriptTestSupport.h"
#include "prompt/transcript/AppliedEditsBanner.h"
#include "prompt/transcript/CurrentStreamingMessageView.h"
#include "prompt/transcript/DocumentRefreshBadge.h"
#include "prompt/transcript/EditStatusView.h"
#include "prompt/transcript/ErrorBadgeView.h"
#include "prompt/transcript/MessageView.h"
#include "prompt/transcript/ThinkingTokensInnerView.h"
#include "prompt/transcript/TranscriptStyle.h"
#include "prompt/transcript/TranscriptText.h"
#include "ui/Button.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The texts of the labels under the widget that show text, in order.
QStringList labelTexts(const QWidget* widget) {
  QStringList texts;
  for (const QLabel* label : widget->findChildren<QLabel*>()) {
    if (!label->text().isEmpty() && !label->isHidden()) texts.append(label->text());
  }
  return texts;
}

TEST(ThinkingTokensInnerView, TheHeaderFoldsTheLinesUnlessHeldOpen) {
  test::FakeScheduler clock;
  ThinkingTokensInnerView view(clock);
  QSignalSpy changes(&view, &ThinkingTokensInnerView::expandedChanged);
  view.setThinking(u"first\nsecond\n"_s);
  EXPECT_FALSE(view.isBodyShown());
  EXPECT_FALSE(view.lineList()) << "nothing is laid out while folded";

  view.tapHeader();
  EXPECT_TRUE(view.isBodyShown());
  EXPECT_EQ(changes.count(), 1);
  ASSERT_TRUE(view.lineList());
  EXPECT_EQ(view.lineCount(), 3) << "the trailing newline leaves an empty last line";
  EXPECT_LE(view.lineList()->height(), ThinkingTokensInnerView::kMaxBodyHeight);
  view.tapHeader();
  EXPECT_FALSE(view.isBodyShown());

  // An empty text hides the body; the header stays.
  view.setExpanded(true);
  view.setThinking(std::nullopt);
  EXPECT_FALSE(view.isBodyShown());
  EXPECT_TRUE(view.isExpanded());

  // Held open (the live entry): a tap changes nothing.
  ThinkingTokensInnerView live(clock);
  live.fixExpanded();
  live.tapHeader();
  EXPECT_TRUE(live.isExpanded());
  const QList<QLabel*> labels = live.findChildren<QLabel*>();
  const auto chevron = std::ranges::find_if(
      labels, [](const QLabel* label) { return label->accessibleName().startsWith(u"chevron"_s); });
  ASSERT_NE(chevron, labels.end());
  EXPECT_EQ((*chevron)->accessibleName(), u"chevron.up"_s);
  EXPECT_EQ(clock.pendingCount(), 0) << "nothing streams";
}

// In sight, a tap folds the body open by degrees and shut again, hidden at the end.
TEST(ThinkingTokensInnerView, InSightTheBodyFoldsOpenAndShut) {
  test::FakeScheduler clock;
  ThinkingTokensInnerView view(clock);
  view.setThinking(u"first\nsecond\nthird\n"_s);
  view.resize(400, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.tapHeader();
  ASSERT_TRUE(view.lineList());
  QWidget* body = view.lineList()->parentWidget();
  EXPECT_TRUE(body->isVisible());
  EXPECT_LT(body->maximumHeight(), body->sizeHint().height()) << "opening by degrees";
  EXPECT_TRUE(QTest::qWaitFor([&] { return body->maximumHeight() == QWIDGETSIZE_MAX; }, 2000));
  view.tapHeader();
  EXPECT_FALSE(view.isBodyShown());
  EXPECT_TRUE(body->isVisible()) << "still folding shut";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !body->isVisible(); }, 2000));
}

TEST(ThinkingTokensInnerView, AStreamAppendsAndFollowsItsNewestLines) {
  test::FakeScheduler clock;
  ThinkingTokensInnerView view(clock);
  view.resize(400, 200);
  view.fixExpanded();
  view.setStreaming(true);
  QSignalSpy follows(&view, &ThinkingTokensInnerView::followStarted);

  view.setThinking(u"one\r\ntwo"_s);
  ASSERT_TRUE(view.lineList());
  QTextDocument* lines = view.lineList()->document();
  // A mark on the first line shows whether later text is appended or the lines rebuilt.
  lines->firstBlock().setUserState(7);
  view.setThinking(u"one\r\ntwo three\nfour\nfive"_s);
  EXPECT_EQ(lines->firstBlock().userState(), 7) << "appended, not rebuilt";
  EXPECT_EQ(lines->toPlainText(), u"one\n\ntwo three\nfour\nfive"_s);
  EXPECT_EQ(view.lineCount(), 5);

  clock.advance(49ms);
  EXPECT_EQ(follows.count(), 0);
  clock.advance(1ms);
  ASSERT_EQ(follows.count(), 2) << "each change scrolls";
  EXPECT_EQ(follows[1][0].value<qsizetype>(), 0);

  view.setThinking(u"one\r\ntwo three\nfour\nfive\n6\n7\n8\n9\n10\n11\n12"_s);
  clock.advance(50ms);
  EXPECT_EQ(follows.last()[0].value<qsizetype>(), 5) << "12 lines: the last seven from the top";

  // Text that does not extend the lines replaces them.
  view.setThinking(u"new\nstart"_s);
  EXPECT_EQ(lines->toPlainText(), u"new\nstart"_s);

  // Once streaming ends, the text never scrolls by itself.
  view.setStreaming(false);
  view.setThinking(u"new\nstart\nmore"_s);
  clock.advance(1000ms);
  EXPECT_EQ(clock.pendingCount(), 0);
  EXPECT_EQ(follows.last()[0].value<qsizetype>(), 0);
}

TEST(PulsingDots, DotsSwellOneAfterAnotherAndStartAgainWhenShown) {
  const auto thinking = ui::Spinner::thinkingDots();
  EXPECT_DOUBLE_EQ(ui::Spinner::dotScale(thinking, 0, 0), 0.5);
  EXPECT_DOUBLE_EQ(ui::Spinner::dotScale(thinking, 0, 600), 1.0);
  EXPECT_DOUBLE_EQ(ui::Spinner::dotScale(thinking, 0, 1200), 0.5) << "and back";
  EXPECT_DOUBLE_EQ(ui::Spinner::dotScale(thinking, 2, 400), 0.5) << "0.4 s late";
  EXPECT_DOUBLE_EQ(ui::Spinner::dotScale(thinking, 2, 1000), 1.0);
  const auto loading = ui::Spinner::editStatusDots();
  EXPECT_DOUBLE_EQ(ui::Spinner::dotScale(loading, 1, 100), 0.6);
  EXPECT_DOUBLE_EQ(ui::Spinner::dotScale(loading, 1, 700), 1.0);
  EXPECT_DOUBLE_EQ(ui::Spinner::rotation(250, ui::Spinner::bannerArc().turn.count()), 90.0);
  EXPECT_DOUBLE_EQ(ui::Spinner::rotation(1250, ui::Spinner::bannerArc().turn.count()), 90.0);

  // Streaming again brings a new indicator, which starts from rest.
  test::FakeScheduler clock;
  ThinkingTokensInnerView view(clock);
  view.setStreaming(true);
  const QPointer<ui::Spinner> before = view.findChild<ui::Spinner*>(u"thinkingDots"_s);
  ASSERT_TRUE(before);
  view.setStreaming(false);
  EXPECT_FALSE(before) << "the indicator goes with the stream";
  EXPECT_FALSE(view.findChild<ui::Spinner*>(u"thinkingDots"_s));
  view.setStreaming(true);
  EXPECT_TRUE(view.findChild<ui::Spinner*>(u"thinkingDots"_s));
}

TEST(StatusViews, TextsAsTheUserReadsThem) {
  const test::EnglishLocale english;
  // The name stands out; "the app" in its place does not.
  const auto weightOf = [](const AppliedEditsBanner& banner, const QString& text) {
    for (const QLabel* label : banner.findChildren<QLabel*>()) {
      if (label->text() == text) return label->font().weight();
    }
    return QFont::Thin;
  };
  const AppliedEditsBanner named(u"Mail"_s, WriteBackStatus::written);
  EXPECT_EQ(labelTexts(&named),
            (QStringList{u"Changes applied, undo in"_s, u"Mail"_s, u"with"_s, u"Ctrl"_s, u"Z"_s}));
  EXPECT_EQ(weightOf(named, u"Mail"_s), QFont::DemiBold);
  const AppliedEditsBanner unnamed(QString(), WriteBackStatus::written);
  EXPECT_EQ(labelTexts(&unnamed)[1], u"the app"_s);
  EXPECT_EQ(weightOf(unnamed, u"the app"_s), QFont::Medium);
  EXPECT_EQ(labelTexts(&*std::make_unique<AppliedEditsBanner>(QString(), WriteBackStatus::failed)),
            (QStringList{u"Couldn't write into the app; the changes are on the clipboard"_s,
                         u"Ctrl"_s, u"V"_s}));

  EditStatusView status({.pending = 2, .accepted = 1}, true);
  EXPECT_EQ(status.pieces(), (QStringList{u"Making Changes"_s, u" ("_s, u"2 pending"_s, u", "_s,
                                          u"1 accepted"_s, u")"_s}));
  EXPECT_TRUE(status.findChild<ui::Spinner*>(u"editStatusDots"_s));
  status.setCounts({.accepted = 3});
  EXPECT_EQ(status.pieces(), (QStringList{u"Making Changes"_s, u" ("_s, u"3 accepted"_s, u")"_s}));

  EXPECT_EQ(DocumentRefreshBadge(1234, u"Notes"_s).text(), u"1,234 words from Notes refreshed"_s);
}

TEST(StatusViews, RetryAsksOnEveryPressAndLongErrorsWrap) {
  ErrorBadgeView badge(
      u"The service is not answering. Check your connection and try once more, "
      u"or wait a minute before you try again."_s);
  QSignalSpy retries(&badge, &ErrorBadgeView::retryRequested);
  for (int i = 0; i < 3; ++i)
    badge.retryButton()->click();
  EXPECT_EQ(retries.count(), 3);

  badge.setFixedWidth(320);
  badge.adjustSize();
  const QLabel* message = nullptr;
  for (const QLabel* label : badge.findChildren<QLabel*>()) {
    if (label->text() == badge.errorMessage()) message = label;
  }
  ASSERT_TRUE(message);
  EXPECT_GT(message->height(), 2 * message->fontMetrics().height()) << "several lines";
  EXPECT_LT(message->geometry().right(), badge.retryButton()->geometry().left());
}

// A button hands its children the button text colour unless told otherwise; every text on the
// banner's buttons and on Retry draws in its own ink, light and dark.
TEST(StatusViews, ButtonTextsDrawInTheirInk) {
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    ui::Palette::setCurrent(appearance);
    const ui::Button refresh(
        ui::Button::Style::banner(false),
        {.symbol = u"arrow.clockwise"_s, .caption = u"Refresh"_s, .keys = {u"ctrl"_s, u"R"_s}});
    const ui::Button apply(ui::Button::Style::banner(true), {.symbol = u"arrow.down.document"_s,
                                                             .caption = u"Apply"_s,
                                                             .keys = {u"ctrl"_s, u"return"_s}});
    const ErrorBadgeView badge(u"Failed"_s);
    const struct {
      const QWidget* button;
      ui::PaletteColor ink;
    } cases[] = {{&refresh, ui::PaletteColor::secondaryForeground},
                 {&apply, ui::PaletteColor::primaryForeground},
                 {badge.retryButton(), ui::PaletteColor::secondaryForeground}};
    for (const auto& c : cases) {
      for (const QLabel* label : c.button->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        EXPECT_EQ(label->palette().color(label->foregroundRole()), ui::Palette::color(c.ink))
            << label->text().toStdString() << (appearance == Appearance::dark ? " dark" : " light");
      }
    }
  }
  ui::Palette::setCurrent(Appearance::light);
}

// What the backend or the user wrote is text, never markup.
TEST(TranscriptEntries, MarkupIsShownAsWritten) {
  const QString markup = u"<b>x</b>"_s;
  test::FakeScheduler clock;
  MessageView done(QUuid::createUuid(), clock);
  done.setEntry({markup, markup, markup, {EditFooter::Kind::applied, markup, {}}});
  done.thinkingView()->setExpanded(true);
  CurrentStreamingMessageView live(clock);
  live.setEntry({.prompt = markup,
                 .additionalInfo = markup,
                 .showsAssistant = true,
                 .thinking = markup,
                 .message = markup,
                 .error = markup});

  for (const QWidget* entry : {static_cast<QWidget*>(&done), static_cast<QWidget*>(&live)}) {
    int shown = 0;
    for (const QLabel* label : entry->findChildren<QLabel*>()) {
      if (label->text() != markup) continue;
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      ++shown;
    }
    EXPECT_EQ(shown, entry == &done ? 3 : 4) << "prompt, message, app name or info and error";
  }
  EXPECT_EQ(done.thinkingView()->lineList()->toPlainText(), markup);
  EXPECT_EQ(live.thinkingView()->lineList()->toPlainText(), markup);
}

// A wrapped transcript text is laid out by the label itself (once per width): it is exactly as
// tall as a word-wrapped label of the same text and font, so nothing is clipped and no gap shows
// (a word wider than the label breaks, where Qt's label lets it run past the edge: below).
TEST(TranscriptEntries, WrappedTextsAreAsTallAsAWrappedLabel) {
  const QString longLine = u"A sentence long enough to wrap at the widths below, and then some. "_s;
  const QString texts[] = {
      u"One line."_s,
      u"First line\nsecond line\n\nafter an empty line"_s,
      longLine.repeated(6),
      longLine + u"\n"_s + longLine.repeated(3) + u"\n"_s,
      u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd, "_s.repeated(12),
  };
  for (const QString& text : texts) {
    for (int width : {120, 333, 520}) {
      SCOPED_TRACE(text.left(20).toStdString() + " at " + std::to_string(width));
      PaletteLabel label(text, ui::fontOfSize(13), ui::PaletteColor::primaryLabel);
      label.setWraps();
      QLabel plain(text);
      plain.setTextFormat(Qt::PlainText);
      plain.setFont(ui::fontOfSize(13));
      plain.setWordWrap(true);
      EXPECT_EQ(label.heightForWidth(width), plain.heightForWidth(width));
      // Asked again after another width: the same answer from what it keeps.
      label.heightForWidth(width + 40);
      EXPECT_EQ(label.heightForWidth(width), plain.heightForWidth(width));
    }
  }
}

// A thinking line streamed past kLongestShownLine characters shows that much and its length;
// from then on a delta changes only the note, so the characters of the blocks each change lays
// out again stay the same however long the line has grown (before, the whole line each time).
TEST(ThinkingTokensInnerView, ALongLineIsCutAndEachDeltaLaysOutTheSame) {
  const test::EnglishLocale english;
  test::FakeScheduler clock;
  ThinkingTokensInnerView view(clock);
  view.resize(400, 200);
  view.fixExpanded();
  view.setStreaming(true);
  QString text = u"first line\n"_s;
  view.setThinking(text);
  QTextDocument* lines = view.lineList()->document();
  QList<int> laidOut;  // per change, the characters of the blocks it touched
  QObject::connect(lines, &QTextDocument::contentsChange, [&](int position, int, int added) {
    int characters = 0;
    for (QTextBlock block = lines->findBlock(position);
         block.isValid() && block.position() <= position + added; block = block.next()) {
      characters += block.length();
    }
    laidOut.append(characters);
  });
  constexpr int kDelta = 97;
  const int deltas = 3 * int(kLongestShownLine) / kDelta;
  int firstCut = -1;
  for (int i = 0; i < deltas; ++i) {
    text += QString(kDelta, QChar(u'a' + i % 26));
    view.setThinking(text);
    if (firstCut < 0 && text.size() - 11 > kLongestShownLine) firstCut = i;
  }
  ASSERT_EQ(laidOut.size(), deltas);
  ASSERT_GT(firstCut, 0);
  for (const int characters : laidOut)
    EXPECT_LE(characters, kLongestShownLine + 30);
  EXPECT_EQ(laidOut[firstCut + 1], laidOut.last()) << "no growth with what came before";

  const QString line = text.sliced(11);
  EXPECT_EQ(lines->firstBlock().text(), u"first line"_s);
  EXPECT_EQ(lines->lastBlock().text(), line.first(kLongestShownLine) + cutLineNote(line.size()));
  EXPECT_TRUE(lines->lastBlock().text().endsWith(
      u" … (%1 characters)"_s.arg(QLocale().toString(line.size()))));
  EXPECT_EQ(view.lineCount(), 2);

  // A line break ends the long line where it stood; the next line is whole again.
  view.setThinking(text + u"\nnext"_s);
  EXPECT_EQ(view.lineCount(), 3);
  EXPECT_EQ(lines->lastBlock().text(), u"next"_s);
  EXPECT_EQ(lines->lastBlock().previous().text(),
            line.first(kLongestShownLine) + cutLineNote(line.size()));
  // Shown again from the start (a completed entry), the same lines.
  ThinkingTokensInnerView whole(clock);
  whole.fixExpanded();
  whole.setThinking(text + u"\nnext"_s);
  EXPECT_EQ(whole.lineList()->toPlainText(), lines->toPlainText());
}

// A wrapped label lays out each line up to kLongestShownLine characters and says how long a longer
// one is; it never asks to be as wide as an unbroken line, and its text stays the whole one.
TEST(PaletteLabel, ALineTooLongToLayOutIsCutWithItsLength) {
  const test::EnglishLocale english;
  const QString unbroken(3 * kLongestShownLine + 5, u'm');
  // Its character kLongestShownLine is the second half of a pair: cut one before.
  const QString emoji = u"a"_s + u"😀"_s.repeated(kLongestShownLine / 2);
  PaletteLabel label(u"short\n"_s + unbroken + u"\n"_s + emoji + u"\nend"_s, ui::fontOfSize(13),
                     ui::PaletteColor::primaryLabel);
  label.setWraps();
  const QChar breakChar = QChar::LineSeparator;
  EXPECT_EQ(label.shownText(), u"short"_s + breakChar + unbroken.first(kLongestShownLine) +
                                   cutLineNote(unbroken.size()) + breakChar +
                                   emoji.first(kLongestShownLine - 1) + cutLineNote(emoji.size()) +
                                   breakChar + u"end"_s);
  EXPECT_EQ(label.text().size(), 6 + unbroken.size() + 1 + emoji.size() + 4);
  EXPECT_LT(label.minimumSizeHint().width(), 50);
  EXPECT_GT(label.heightForWidth(300), 4 * label.fontMetrics().height());

  PaletteLabel plain(u"one\ntwo"_s, ui::fontOfSize(13), ui::PaletteColor::primaryLabel);
  plain.setWraps();
  EXPECT_EQ(plain.shownText(), u"one"_s + breakChar + u"two"_s);
}

// A message streamed in many short lines lays out, per change, the last piece of its lines and
// what was added, however long it has grown (before: the whole message at every change, so a
// million characters in short lines held the window for seconds per turn); grown so, it shows
// what the whole message laid out at once shows.
TEST(TranscriptEntries, AGrowingMessageLaysOutOnlyItsEnd) {
  const test::EnglishLocale english;
  const QString sentence = u"The quick brown fox\njumps over the lazy dog,\nagain and again. "_s;
  struct Case {
    const char* name;
    QString start;
    qsizetype delta;  // characters per change
  };
  const Case cases[] = {
      {"short lines", {}, 97},
      {"deltas that end lines", {}, qsizetype(sentence.size())},
      {"after a line too long to show", QString(kLongestShownLine + 500, u'x') + u"\n"_s, 131},
  };
  constexpr int kWidth = 400;
  constexpr qsizetype kLength = 16'000;
  // The label's own drawing, without what is behind it.
  const auto drawn = [](QWidget& label) {
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    test::FakeScheduler clock;
    // As the transcript holds it: a column of a fixed width, as high as its content.
    QWidget card;
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(&card);
    column->setContentsMargins(0, 0, 0, 0);
    auto* live = new CurrentStreamingMessageView(clock, &card);
    column->addWidget(live);
    card.show();
    PaletteLabel* label = live->messageLabel();
    QString stream = test.start;
    while (stream.size() < test.start.size() + kLength)
      stream += sentence;
    QString text;
    qsizetype mostAfterTheStart = 0;
    for (qsizetype at = 0; at < stream.size(); at += test.delta) {
      text += QStringView(stream).sliced(at, std::min(test.delta, stream.size() - at));
      const qsizetype before = label->laidOutCharacters();
      live->setEntry({.showsAssistant = true, .message = text});
      // Measured at its width, its end painted.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      card.resize(kWidth, column->totalHeightForWidth(kWidth));
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      const int height = label->height();
      QImage end(label->width(), 200, QImage::Format_ARGB32);
      label->render(&end, QPoint(), QRegion(0, std::max(0, height - 200), label->width(), 200));
      const qsizetype work = label->laidOutCharacters() - before;
      if (at > test.start.size() + 2 * PaletteLabel::kPieceCharacters) {
        mostAfterTheStart = std::max(mostAfterTheStart, work);
      }
    }
    // At two widths: the column's, and the one of the size hint its layout asks about too. The
    // whole message at each change would be 2 × 16,000 characters by the end.
    EXPECT_LE(mostAfterTheStart,
              2 * (PaletteLabel::kPieceCharacters + sentence.size() + test.delta))
        << "a change lays out its last piece and what it adds, whatever came before";

    PaletteLabel whole(text, ui::fontOfSize(13), ui::PaletteColor::primaryLabel);
    whole.setWraps();
    EXPECT_EQ(label->shownText(), whole.shownText());
    const int width = label->width();
    for (const int asked : {width, 250}) {
      ASSERT_EQ(label->heightForWidth(asked), whole.heightForWidth(asked)) << asked;
    }
    whole.resize(label->size());
    EXPECT_TRUE(drawn(*label) == drawn(whole)) << "drawn as the whole text laid out at once";
    // Anything but growth at the end is laid out again from the start.
    label->setText(text.first(5000) + u"changed"_s);
    whole.setText(text.first(5000) + u"changed"_s);
    EXPECT_EQ(label->shownText(), whole.shownText());
    EXPECT_EQ(label->heightForWidth(width), whole.heightForWidth(width));
  }
}

// A word wider than the transcript breaks where it reaches the edge, in every text the transcript
// shows (the prompt, the thinking, the message, the error), instead of running past it; ordinary
// text wraps between words as a word-wrapped label's does (above).
TEST(TranscriptEntries, AWordWiderThanTheViewBreaksAtItsEdge) {
  const test::EnglishLocale english;
  test::FakeScheduler clock;
  const QString word =
      u"Unbrokenwordlongerthanthewidthofthetranscriptbymanycharacters"_s.repeated(8);
  QWidget card;
  card.setAttribute(Qt::WA_DontShowOnScreen);
  card.setFixedWidth(420);
  auto* column = new QVBoxLayout(&card);
  auto* live = new CurrentStreamingMessageView(clock, &card);
  column->addWidget(live);
  live->setEntry({.prompt = u"Look at "_s + word,
                  .showsAssistant = true,
                  .thinking = u"First "_s + word + u" and "_s + QString(25'000, u't'),
                  .message = u"The answer: "_s + word + u"\n"_s + QString(25'000, u'm'),
                  .error = u"The backend said "_s + word});
  card.show();
  for (int round = 0; round < 2; ++round) {
    QCoreApplication::sendPostedEvents();
    card.resize(420, column->totalHeightForWidth(420));
  }
  QList<QWidget*> texts;
  for (PaletteLabel* label : card.findChildren<PaletteLabel*>()) {
    if (label->isVisibleTo(&card) && label->wordWrap()) texts.append(label);
  }
  ASSERT_EQ(texts.size(), 3) << "prompt, message, error";
  texts.append(live->thinkingView()->lineList()->viewport());
  for (QWidget* text : texts) {
    SCOPED_TRACE(text->metaObject()->className());
    test::TextRecordingDevice device(100'000);
    text->render(&device);
    EXPECT_GT(device.drawn.size(), 1);
    qreal right = 0;
    for (const auto& line : device.drawn)
      right = std::max(right, line.right);
    EXPECT_LE(right, text->width() + 0.5) << "no line runs past the right edge";
  }
  // The lines fall where Qt's own mode for this puts them (which measures the rest of a long
  // word again for each of its lines, so the label does not use it).
  const auto reference = [](const QString& text, const QFont& font, int width) {
    QTextLayout layout(QString(text).replace(u'\n', QChar::LineSeparator), font);
    QTextOption option(Qt::AlignLeading | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      y += leading;
      y += line.height();
    }
    layout.endLayout();
    return int(std::ceil(y));
  };
  const QString wrapped[] = {
      word,
      u"Look at "_s + word + u" please, and then some more words after it."_s,
      word + u" "_s + word + u" end"_s,
      u"short words\n"_s + word + u"\n\nand a-hyphenated-compound "_s + word.first(90),
  };
  for (const QString& text : wrapped) {
    for (const int width : {90, 200, 333}) {
      SCOPED_TRACE(text.left(20).toStdString() + " at " + std::to_string(width));
      PaletteLabel label(text, ui::fontOfSize(13), ui::PaletteColor::primaryLabel);
      label.setWraps();
      EXPECT_EQ(label.heightForWidth(width), reference(text, label.font(), width));
    }
  }

  // The word breaks into as many lines as its width needs.
  auto* message = live->messageLabel();
  const int wordLines =
      int(std::ceil(message->fontMetrics().horizontalAdvance(word) / message->width()));
  EXPECT_GE(message->height(), (wordLines + 2) * message->fontMetrics().lineSpacing());
}

// A column on the card with the transcript's margins, for entries stacked in it.
QVBoxLayout* columnOn(QWidget* card) {
  auto* rows = new QVBoxLayout(new QWidget(card));
  rows->setContentsMargins(16, 12, 16, 12);
  return rows;
}

// A live entry whose thinking and message are each one unbroken line of 25,000 characters, under
// a prompt and above an error each with a word wider than the entry, light and dark, for a
// person to look at.
TEST(TranscriptEntries, LongLinesScreenshots) {
  const test::EnglishLocale english;
  test::FakeScheduler clock;
  const QString word = u"Unbrokenwordwiderthantheentry"_s.repeated(4);
  test::saveLightAndDark(
      u"transcript-long-lines"_s, 560,
      [&](QWidget* card) {
        QVBoxLayout* rows = columnOn(card);
        QWidget* column = rows->parentWidget();
        auto* streaming = new CurrentStreamingMessageView(clock, column);
        streaming->setEntry({.prompt = u"Look at "_s + word + u" please."_s,
                             .showsAssistant = true,
                             .thinking = u"Thinking first.\n"_s + QString(25'000, u't'),
                             .message = u"The answer: "_s + QString(25'000, u'm'),
                             .error = u"The backend said "_s + word});
        rows->addWidget(streaming);
        return column;
      },
      [](QWidget* column) {
        // The long line is shown cut, with its length said.
        const auto* streaming = column->findChild<CurrentStreamingMessageView*>();
        ASSERT_TRUE(streaming);
        const PaletteLabel* message = streaming->messageLabel();
        EXPECT_TRUE(message->shownText().endsWith(u"(25,012 characters)"_s))
            << message->shownText().right(40).toStdString();
      });
}

// The entries and small views, light and dark, for a person to look at.
TEST(TranscriptEntries, Screenshots) {
  const test::EnglishLocale english;
  test::FakeScheduler clock;
  test::saveLightAndDark(
      u"transcript-entries"_s, 560,
      [&](QWidget* card) {
        QVBoxLayout* rows = columnOn(card);
        QWidget* column = rows->parentWidget();
        rows->setSpacing(12);
        auto* applied = new MessageView(QUuid::createUuid(), clock, column);
        applied->setEntry({u"Tighten the second paragraph and fix the typos."_s,
                           u"The user wants a shorter text.\n\nThe second paragraph repeats itself:"
                           u" two sentences say the same.\nA typo in line one: \"wrold\"."_s,
                           u"I shortened the second paragraph and fixed one typo."_s,
                           {EditFooter::Kind::applied, u"Mail"_s, {}}});
        applied->thinkingView()->setExpanded(true);
        rows->addWidget(applied);
        auto* failed = new MessageView(QUuid::createUuid(), clock, column);
        failed->setEntry({u"Make it formal."_s,
                          std::nullopt,
                          u"Done: three changes."_s,
                          {EditFooter::Kind::writeBackFailed, u"Mail"_s, {}}});
        rows->addWidget(failed);
        auto* reviewing = new MessageView(QUuid::createUuid(), clock, column);
        reviewing->setEntry({u"Shorter."_s,
                             u"Cut the intro."_s,
                             u"Two cuts."_s,
                             {EditFooter::Kind::editStatus, {}, {.pending = 2, .accepted = 1}}});
        rows->addWidget(reviewing);
        auto* live = new CurrentStreamingMessageView(clock, column);
        live->setEntry({.prompt = u"Now translate it."_s,
                        .additionalInfo = u"Library: Style guide"_s,
                        .showsAssistant = true,
                        .showsThinkingRow = true,
                        .editStatus = EditCounts{.pending = 3},
                        .error = u"Monthly usage limit exceeded"_s});
        rows->addWidget(live);
        auto* streaming = new CurrentStreamingMessageView(clock, column);
        streaming->setEntry(
            {.showsAssistant = true,
             .thinking = u"Line 1\nLine 2\nLine 3\nLine 4\nLine 5\nLine 6\nLine 7"_s,
             .message = u"Working on it."_s});
        rows->addWidget(streaming);
        rows->addWidget(new DocumentRefreshBadge(1234, u"Mail"_s, column), 0, Qt::AlignLeading);
        return column;
      },
      [](QWidget* column) {
        // Each entry shown whole, in the order built, none over another.
        const QLayout* rows = column->layout();
        ASSERT_EQ(rows->count(), 6);
        int bottom = 0;
        for (int i = 0; i < rows->count(); ++i) {
          const QWidget* entry = rows->itemAt(i)->widget();
          SCOPED_TRACE(entry->metaObject()->className());
          EXPECT_TRUE(entry->isVisible());
          EXPECT_GT(entry->height(), 0);
          EXPECT_GE(entry->y(), bottom);
          EXPECT_LE(entry->geometry().right(), column->width());
          EXPECT_GE(entry->height(), entry->heightForWidth(entry->width())) << "not cut short";
          bottom = entry->geometry().bottom() + 1;
        }
        EXPECT_LE(bottom, column->height());
      });
}

}  // namespace
}  // namespace velto
