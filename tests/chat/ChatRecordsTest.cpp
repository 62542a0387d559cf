#include <gtest/gtest.h>

#include "chat_model/ChatMessage.h"
#include "chat_model/ChatState.h"
#include "chat_model/LibrarySelection.h"

namespace velto {
namespace {

using Selection = LibrarySelection::DocumentSelection;

TEST(ChatState, MadeOnlyFromItsExactNames) {
  EXPECT_EQ(chatState(u"reviewed"), ChatState::reviewed);
  EXPECT_EQ(chatState(u"Reviewing"), std::nullopt);
  EXPECT_EQ(chatState(u""), std::nullopt);
  QStringList names;
  for (const ChatState state : allChatStates())
    names.append(enumName(state));
  EXPECT_EQ(names, (QStringList{"idle", "composing", "thinking", "reviewing", "reviewed"}));
}

TEST(ChatRecords, MessagesAreEqualByIdAndVersionsByTheirContent) {
  ChatMessage message{.userPrompt = QStringLiteral("Fix it")};
  ChatMessage samePromptElsewhere = message;
  samePromptElsewhere.userPrompt = QStringLiteral("Something else");
  EXPECT_EQ(message, samePromptElsewhere);
  EXPECT_NE(message, ChatMessage{.userPrompt = QStringLiteral("Fix it")});

  const QDateTime when = QDateTime::currentDateTime();
  DocumentVersion version{.document = AttributedText(QStringLiteral("text")), .timestamp = when};
  DocumentVersion withRedline = version;
  withRedline.appliedRedlineDocument = RedlineDocument(AttributedText(QStringLiteral("text")));
  EXPECT_EQ(version, withRedline);
  DocumentVersion bolder = version;
  bolder.document.addAttribute(attr::bold, true, 0, 2);
  EXPECT_NE(version, bolder);
}

TEST(LibrarySelection, ToggleHeadingWalksThroughPartialFullAndNothing) {
  const std::set<QString> both{"h1", "h2"};
  LibrarySelection selection;
  const auto entry = [&]() -> std::optional<Selection> {
    const auto found = selection.selections.find("doc");
    return found == selection.selections.end() ? std::nullopt : std::optional(found->second);
  };

  selection.toggleHeading("h1", "doc", both);
  EXPECT_EQ(entry(), Selection::partial({"h1"}));
  selection.toggleHeading("h2", "doc", both);
  EXPECT_EQ(entry(), Selection::full());
  selection.toggleHeading("h1", "doc", both);
  EXPECT_EQ(entry(), Selection::partial({"h2"}));
  selection.toggleHeading("h2", "doc", both);
  EXPECT_EQ(entry(), std::nullopt);

  // A document with one heading: partial first, then nothing; full loses its only heading.
  selection.toggleHeading("only", "doc", {"only"});
  EXPECT_EQ(entry(), Selection::partial({"only"}));
  selection.toggleHeading("only", "doc", {"only"});
  EXPECT_EQ(entry(), std::nullopt);
  selection.selections["doc"] = Selection::full();
  selection.toggleHeading("only", "doc", {"only"});
  EXPECT_EQ(entry(), std::nullopt);
}

TEST(LibrarySelection, EqualWhateverTheOrderOfTheSameToggles) {
  const std::set<QString> headings{"a", "b", "c"};
  LibrarySelection first;
  first.toggleHeading("a", "doc", headings);
  first.toggleHeading("c", "doc", headings);
  first.selections["other"] = Selection::full();
  LibrarySelection second;
  second.selections["other"] = Selection::full();
  second.toggleHeading("c", "doc", headings);
  second.toggleHeading("a", "doc", headings);
  EXPECT_EQ(first, second);

  const LibrarySelection before = first;
  first.removeDocument("missing");
  EXPECT_EQ(first, before);
  first.removeDocument("other");
  EXPECT_EQ(first.selections.size(), 1u);
}

}  // namespace
}  // namespace velto
