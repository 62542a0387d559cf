#include <gtest/gtest.h>

#include "TestSupport.h"
#include "TranscriptTestSupport.h"
#include "prompt/transcript/TranscriptModel.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using Kind = EditFooter::Kind;

TEST(TranscriptModel, ShowsSomethingOnlyWithAMessageOrARequestUnderWay) {
  TranscriptSnapshot session;
  for (const ChatState state : allChatStates()) {
    session.state = state;
    EXPECT_EQ(hasContent(session), state == ChatState::composing || state == ChatState::thinking)
        << enumName(state).toStdString();
    EXPECT_EQ(liveEntry(session).has_value(), hasContent(session));
  }
  // A failed request, the session idle again with its error: its entry stays, in no other state.
  session.currentError = u"No response received. Please try again."_s;
  for (const ChatState state : allChatStates()) {
    session.state = state;
    EXPECT_EQ(hasContent(session), state != ChatState::reviewing && state != ChatState::reviewed)
        << enumName(state).toStdString();
  }
  session.currentError.reset();
  session.state = ChatState::idle;
  session.messages = {test::messageWith(u"Hi"_s, std::nullopt, u"Hello"_s)};
  EXPECT_TRUE(hasContent(session));
}

TEST(TranscriptModel, LiveEntryThroughARequest) {
  TranscriptSnapshot session{.state = ChatState::composing};
  // Composing with nothing yet: the entry is there with neither bubble.
  std::optional<LiveEntry> live = liveEntry(session);
  ASSERT_TRUE(live);
  EXPECT_FALSE(live->showsYou());
  EXPECT_FALSE(live->showsAssistant);

  // Thinking before any text: "Thinking" with the dots; the additional info goes with a prompt.
  session.state = ChatState::thinking;
  session.currentUserPrompt = u"Shorter"_s;
  session.currentAdditionalInfo = u"From the library"_s;
  live = liveEntry(session);
  EXPECT_TRUE(live->showsYou());
  EXPECT_EQ(live->additionalInfo, u"From the library"_s);
  EXPECT_TRUE(live->showsAssistant);
  EXPECT_TRUE(live->showsThinkingRow);
  EXPECT_FALSE(live->thinking);
  EXPECT_TRUE(live->streaming);

  // The first thinking text replaces the row; edits bring the status; an empty error still shows.
  session.currentThinking = u"Reading"_s;
  session.currentMsgToUser = u""_s;
  session.currentRedlineDocument = test::redlineWith({std::nullopt, true});
  session.currentError = u""_s;
  live = liveEntry(session);
  EXPECT_FALSE(live->showsThinkingRow);
  EXPECT_EQ(live->thinking, u"Reading"_s);
  EXPECT_FALSE(live->message) << "an empty message hides its row";
  EXPECT_EQ(live->editStatus, (EditCounts{.pending = 1, .accepted = 1}));
  EXPECT_EQ(live->error, u""_s);

  // A redline without edits brings no status; without a prompt there is no additional info.
  session.currentRedlineDocument = test::redlineWith({});
  session.currentUserPrompt.clear();
  live = liveEntry(session);
  EXPECT_FALSE(live->editStatus);
  EXPECT_FALSE(live->showsYou());
  EXPECT_TRUE(live->additionalInfo.isEmpty());

  // A failed request that left the session idle: its prompt and its error, no thinking row.
  session.state = ChatState::idle;
  session.currentUserPrompt = u"Shorter"_s;
  session.currentThinking.reset();
  session.currentError = u"Internal server error"_s;
  live = liveEntry(session);
  ASSERT_TRUE(live) << "the error shows while idle";
  EXPECT_TRUE(live->showsYou());
  EXPECT_TRUE(live->showsAssistant);
  EXPECT_FALSE(live->showsThinkingRow);
  EXPECT_FALSE(live->streaming) << "nothing runs: no dots";
  EXPECT_EQ(live->error, u"Internal server error"_s);

  // A backend's error text is shown as shownError() shows it: a hostile one without its control
  // characters and cut, however long.
  session.currentError = u"Bad\u0000 gateway\u001b[2J"_s + QString(200'000, u'x');
  live = liveEntry(session);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->error, shownError(*session.currentError));
  EXPECT_TRUE(live->error->startsWith(u"Bad gateway[2Jxxx"_s));
  EXPECT_EQ(live->error->size(), kLongestShownError + 1);

  // Idle without an error: no entry.
  session.currentError.reset();
  EXPECT_FALSE(liveEntry(session));
}

TEST(TranscriptModel, CompletedEntryBubbles) {
  const TranscriptSnapshot session;
  struct Case {
    ChatMessage message;
    bool you;
    bool assistant;
  };
  const Case cases[] = {
      {test::messageWith(u"Fix"_s, u"Hmm"_s, std::nullopt), true, true},
      {test::messageWith(u""_s, std::nullopt, u"Done"_s), false, true},
      {test::messageWith(u"Fix"_s, u""_s, u""_s), true, false},
      // Edits but neither thinking nor message: no "Assistant" bubble, so no footer either.
      {test::messageWith(u"Fix"_s, std::nullopt, std::nullopt, test::redlineWith({true})), true,
       false},
  };
  for (const Case& c : cases) {
    const CompletedEntry entry = completedEntry(c.message, session);
    EXPECT_EQ(entry.showsYou(), c.you);
    EXPECT_EQ(entry.showsAssistant(), c.assistant);
    if (!c.assistant) {
      EXPECT_EQ(entry.footer.kind, Kind::none);
    }
  }
}

TEST(TranscriptModel, FooterFollowsTheLiveReviewOfTheLastMessageOnly) {
  const ChatMessage first =
      test::messageWith(u"One"_s, std::nullopt, u"a"_s, test::redlineWith({std::nullopt}));
  const ChatMessage last = test::messageWith(u"Two"_s, std::nullopt, u"b"_s,
                                             test::redlineWith({std::nullopt, std::nullopt}));
  TranscriptSnapshot session{.messages = {first, last}, .state = ChatState::reviewing};
  session.currentRedlineDocument = test::redlineWith({true, std::nullopt});

  EXPECT_EQ(&displayedRedlineDocument(last, session), &*session.currentRedlineDocument);
  EXPECT_EQ(&displayedRedlineDocument(first, session), &first.redlineDocument);
  EXPECT_EQ(completedEntry(last, session).footer,
            (EditFooter{Kind::editStatus, {}, {.pending = 1, .accepted = 1}}));
  EXPECT_EQ(completedEntry(first, session).footer.kind, Kind::none);

  // Rejecting every edit takes the footer away again.
  session.currentRedlineDocument = test::redlineWith({false, false});
  session.state = ChatState::reviewed;
  EXPECT_EQ(completedEntry(last, session).footer.kind, Kind::none);

  // Out of review the message's own document counts, whatever redline is left open.
  session.currentRedlineDocument = test::redlineWith({true, true});
  for (const ChatState state : {ChatState::idle, ChatState::thinking}) {
    session.state = state;
    EXPECT_EQ(&displayedRedlineDocument(last, session), &last.redlineDocument);
  }
}

TEST(TranscriptModel, AppliedFooterReadsTheWriteBack) {
  const ChatMessage message =
      test::messageWith(u"Fix"_s, u"Hmm"_s, u"Done"_s, test::redlineWith({true, std::nullopt}));
  const auto applied = [&](WriteBackStatus status) {
    DocumentVersion version;
    version.sourceMessageId = message.id;
    version.writeBack = status;
    return version;
  };
  DocumentVersion unrelated;
  unrelated.sourceMessageId = QUuid::createUuid();
  unrelated.writeBack = WriteBackStatus::written;

  TranscriptSnapshot session{.messages = {message}, .state = ChatState::reviewing};
  session.currentRedlineDocument = test::redlineWith({true});  // accepted edits, live
  session.documentSourceApp = u"Mail"_s;
  struct Case {
    QList<DocumentVersion> versions;
    EditFooter footer;
  };
  const Case cases[] = {
      {{unrelated}, {Kind::editStatus, {}, {.accepted = 1}}},
      // Applied beats accepted.
      {{applied(WriteBackStatus::written)}, {Kind::applied, u"Mail"_s, {}}},
      {{applied(WriteBackStatus::failed)}, {Kind::writeBackFailed, u"Mail"_s, {}}},
      // Still writing: nothing yet, and never the counts.
      {{applied(WriteBackStatus::pending)}, {}},
      // Applied again after an undo: the latest outcome.
      {{applied(WriteBackStatus::written), unrelated, applied(WriteBackStatus::failed)},
       {Kind::writeBackFailed, u"Mail"_s, {}}},
  };
  for (const Case& c : cases) {
    session.documentVersions = c.versions;
    EXPECT_EQ(completedEntry(message, session).footer, c.footer);
  }

  // A document without edits has no footer, applied or not.
  const ChatMessage plain = test::messageWith(u"Hi"_s, std::nullopt, u"Hello"_s);
  session.messages = {plain};
  session.state = ChatState::idle;
  DocumentVersion version = applied(WriteBackStatus::written);
  version.sourceMessageId = plain.id;
  session.documentVersions = {version};
  EXPECT_EQ(completedEntry(plain, session).footer.kind, Kind::none);
}

}  // namespace
}  // namespace velto
