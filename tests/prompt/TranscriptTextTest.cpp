/*
 * Checks the pure text functions behind the transcript and its banner: how thinking splits into
 * lines and where it scrolls, the edit-status pieces, word counts, the refresh badge, how backend
 * errors are cleaned and cut, and the banner's status text and actions for each chat state. Most
 * tests are tables of cases, each run through the function and compared with the expected result.
 * Where numbers or times are formatted, an EnglishLocale object fixes the locale for the test and
 * restores the previous default when it goes out of scope.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "TranscriptTestSupport.h"
#include "chat_model/DocumentTextProcessor.h"
#include "prompt/transcript/BannerContent.h"
#include "prompt/transcript/TranscriptText.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

TEST(TranscriptText, ThinkingSplitsAtEveryLineBreakCharacter) {
  struct Case {
    QString text;
    QStringList lines;
  };
  // CR and LF each count as a break, so "a\r\nb\n" gives four lines. A text with n breaks always
  // has n + 1 lines, and the empty text has one empty line.
  const Case cases[] = {
      {u""_s, {u""_s}},
      {u"one"_s, {u"one"_s}},
      {u"one\n"_s, {u"one"_s, u""_s}},  // the last line is empty
      {u"a\r\nb\n"_s, {u"a"_s, u""_s, u"b"_s, u""_s}},
      {u"a\rb\u2028c\u2029d\u0085e\vf\fg"_s,
       {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s}},
      {u"\n\n"_s, {u""_s, u""_s, u""_s}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thinkingLines(c.text), c.lines) << c.text.toStdString();
  }
}

TEST(TranscriptText, StreamingThinkingKeepsItsLastSevenLinesFromTheTop) {
  // Each pair is a line count and the top line expected. The top is lines − 7, but never below 0:
  // 12 lines give 5, and 7 or fewer give 0.
  const std::pair<qsizetype, qsizetype> cases[] = {{1, 0}, {5, 0}, {7, 0}, {8, 1}, {12, 5}};
  for (const auto& [lines, top] : cases)
    EXPECT_EQ(thinkingScrollTarget(lines), top) << lines;
}

TEST(TranscriptText, EditStatusLeavesOutWhatIsZeroAndNeverGroups) {
  struct Case {
    EditCounts counts;
    QStringList pieces;
  };
  // The pieces are the title, " (", each nonzero pending or accepted count joined by ", ", then
  // ")". Rejected counts never appear, so four rejected edits leave empty parentheses. 1234 stays
  // ungrouped even under the English locale set below.
  const Case cases[] = {
      {{.pending = 2, .accepted = 1},
       {u"Making Changes"_s, u" ("_s, u"2 pending"_s, u", "_s, u"1 accepted"_s, u")"_s}},
      {{.pending = 3}, {u"Making Changes"_s, u" ("_s, u"3 pending"_s, u")"_s}},
      {{.accepted = 1234, .rejected = 5},
       {u"Making Changes"_s, u" ("_s, u"1234 accepted"_s, u")"_s}},
      {{.rejected = 4}, {u"Making Changes"_s, u" ("_s, u")"_s}},  // every edit rejected
  };
  const test::EnglishLocale english;
  for (const Case& c : cases)
    EXPECT_EQ(editStatusPieces(c.counts), c.pieces);
  // redlineWith makes one insert per decision: nullopt is pending, true is accepted and false is
  // rejected. That gives 1 pending, 2 accepted and 1 rejected.
  EXPECT_EQ(editCounts(test::redlineWith({std::nullopt, true, false, true})),
            (EditCounts{.pending = 1, .accepted = 2, .rejected = 1}));
}

TEST(TranscriptText, WordsAreSplitAtAnyWhiteSpace) {
  const std::pair<QString, qsizetype> cases[] = {
      {u""_s, 0},
      {u" \n\t "_s, 0},
      {u"a  b\nc"_s, 3},
      {u"a\u00a0b"_s, 2},
      {u"one\r\ntwo"_s, 2},
      {u"  lead and trail  "_s, 3},
      {u"one\ntwo three"_s, 3},
  };
  for (const auto& [text, words] : cases) {
    EXPECT_EQ(DocumentTextProcessor::wordCount(text), words) << text.toStdString();
  }
}

TEST(TranscriptText, RefreshBadgeGroupsTheCountAndKeepsTheName) {
  const test::EnglishLocale english;
  // Here the count is grouped ("1,234"), unlike the edit status. An empty name leaves two spaces
  // between "from" and "refreshed".
  EXPECT_EQ(refreshBadgeText(1234, u"Mail"_s), u"1,234 words from Mail refreshed"_s);
  EXPECT_EQ(refreshBadgeText(1234, {}), u"1,234 words from  refreshed"_s);
  // A "%1" or markup in the name comes through unchanged, so the name is never substituted again
  // or read as markup.
  EXPECT_EQ(refreshBadgeText(2, u"%1 <b>x</b>"_s), u"2 words from %1 <b>x</b> refreshed"_s);
}

// An error from the backend is shown without control characters (but tab and line feed; CR LF
// is one line break) and cut after kLongestShownError characters with "…", a surrogate pair
// counted once and never split.
TEST(TranscriptText, AnErrorIsShownWithoutControlCharactersAndCut) {
  const QString longest(kLongestShownError, u'x');
  // This is kLongestShownError − 1 ASCII characters, then a surrogate pair counted as one, then
  // "y". That makes one character too many, so the cut falls after the whole emoji: chopped(1)
  // drops the "y" and "…" takes its place.
  const QString emojiAtTheCut = QString(kLongestShownError - 1, u'x') + u"😀"_s + u"y"_s;
  const struct {
    QString error;
    QString shown;
  } cases[] = {
      {u"Internal server error"_s, u"Internal server error"_s},
      {u""_s, u""_s},
      {u"a\u0000b\u0007c\u001b[31md\u007fe\u0085f"_s, u"abc[31mdef"_s},
      {u"one\r\ntwo\tthree\nfour"_s, u"one\ntwo\tthree\nfour"_s},
      {longest, longest},
      {longest + u'y', longest + u'…'},
      {QString(5000, u'z'), QString(kLongestShownError, u'z') + u'…'},
      {emojiAtTheCut, emojiAtTheCut.chopped(1) + u'…'},
      // Control characters past the cut are not shown either, so nothing is left out.
      {longest + QString(20, QChar(0)), longest},
      {QString(kLongestShownError + 5, QChar(0)), u""_s},
  };
  for (const auto& [error, shown] : cases) {
    // first() with the clamped size keeps the failure message to at most 40 code units, even for
    // short errors.
    EXPECT_EQ(shownError(error), shown)
        << error.first(std::min<qsizetype>(error.size(), 40)).toStdString();
  }
}

TEST(BannerContent, StatusTextPerState) {
  const test::EnglishLocale english;
  const QDateTime quarterToFour(QDate(2024, 5, 1), QTime(15, 45));
  struct Case {
    BannerInputs inputs;
    QString text;
  };
  // Only the counts shown here are grouped by locale ("1,234 words"); review counts such as 1500
  // are not. A collapsed review with only pending edits says "N suggestion(s) to review". Once any
  // edit is decided, or the document is expanded, it lists accepted, rejected and remaining. The
  // trailing action reads "Apply accepted changes" only when the document is expanded.
  const Case cases[] = {
      {{.state = ChatState::composing}, u"Generating suggestions"_s},
      {{.state = ChatState::thinking, .sourceApp = u"Mail"_s}, u"Generating suggestions"_s},
      {{.state = ChatState::idle, .wordCount = 12}, u"Velto is ready to help"_s},
      {{.state = ChatState::idle,
        .sourceApp = u"Mail"_s,
        .wordCount = 1234,
        .captureTime = quarterToFour},
       u"Mail · 1,234 words · 3:45 PM"_s},
      {{.state = ChatState::idle,
        .sourceApp = u"%2 app"_s,
        .wordCount = 0,
        .captureTime = QDateTime(QDate(2024, 5, 1), QTime(9, 5))},
       u"%2 app · 0 words · 9:05 AM"_s},
      {{.state = ChatState::reviewing, .review = EditCounts{.pending = 1}},
       u"1 suggestion to review · Review changes"_s},
      {{.state = ChatState::reviewed,
        .review = EditCounts{.accepted = 1},
        .documentExpanded = true},
       u"1 accepted · 0 rejected · 0 remaining · Apply accepted changes"_s},
      {{.state = ChatState::reviewing,
        .review = EditCounts{.pending = 1, .accepted = 2},
        .documentExpanded = true},
       u"2 accepted · 0 rejected · 1 remaining · Apply accepted changes"_s},
      {{.state = ChatState::reviewing, .review = EditCounts{.pending = 1500, .rejected = 1}},
       u"0 accepted · 1 rejected · 1500 remaining · Review changes"_s},
      {{.state = ChatState::reviewing, .review = EditCounts{}},
       u"0 suggestions to review · Review changes"_s},
      {{.state = ChatState::reviewed}, u"0 suggestions to review · Review changes"_s},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bannerStatusText(c.inputs), c.text);
}

// The actions as "kind icon", with "disabled" and "primary" where they apply.
QStringList describe(const QList<BannerAction>& actions) {
  QStringList described;
  for (const BannerAction& action : actions) {
    QString line = action.label + u' ' + action.iconName;
    if (!action.enabled) line += u" disabled"_s;
    if (action.primary()) line += u" primary"_s;
    // Trimming removes the space left over when the label or the icon name is empty, as for
    // "Loading".
    described.append(line.trimmed());
  }
  return described;
}

TEST(BannerContent, ActionsPerState) {
  struct Case {
    BannerInputs inputs;
    QStringList actions;
  };
  // Idle offers Previous only when canUndo is set. Composing and thinking show only Loading,
  // whatever canUndo says. An expanded review shows Apply, disabled unless canApply. A collapsed
  // one shows Open, whose icon differs between reviewing and reviewed.
  const Case cases[] = {
      {{.state = ChatState::idle}, {u"Refresh arrow.clockwise"_s}},
      {{.state = ChatState::idle, .canUndo = true},
       {u"Previous arrow.left"_s, u"Refresh arrow.clockwise"_s}},
      {{.state = ChatState::composing, .canUndo = true}, {u"Loading"_s}},
      {{.state = ChatState::thinking}, {u"Loading"_s}},
      {{.state = ChatState::reviewing, .documentExpanded = true},
       {u"Apply arrow.down.document disabled primary"_s}},
      {{.state = ChatState::reviewed, .documentExpanded = true, .canApply = true},
       {u"Apply arrow.down.document primary"_s}},
      {{.state = ChatState::reviewing, .canApply = true}, {u"Open arrow.down.document primary"_s}},
      {{.state = ChatState::reviewed}, {u"Open chevron.up primary"_s}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(bannerActions(c.inputs)), c.actions);

  // With canUndo set, Previous comes first and Refresh second, so the indexes below pick each
  // action's keys.
  const QList<BannerAction> idle = bannerActions({.state = ChatState::idle, .canUndo = true});
  EXPECT_EQ(idle[0].keys, (QStringList{u"ctrl"_s, u"shift"_s, u"P"_s}));
  EXPECT_EQ(idle[1].keys, (QStringList{u"ctrl"_s, u"R"_s}));
  EXPECT_EQ(bannerActions({.state = ChatState::reviewed, .documentExpanded = true})[0].keys,
            (QStringList{u"ctrl"_s, u"return"_s}));
  EXPECT_EQ(bannerActions({.state = ChatState::reviewed})[0].keys,
            (QStringList{u"ctrl"_s, u"O"_s}));
}

}  // namespace
}  // namespace velto
