#include <gtest/gtest.h>

#include "TestSupport.h"
#include "capture/AccessibilityManager.h"
#include "core/Log.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"

namespace velto {
namespace {

const QList<ClipboardRepresentation> kUserClipboard{
    {QStringLiteral("text/plain"), "the user's own text"},
    {QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n\0\0fake", 14)}};

class AccessibilityManagerTest : public testing::Test {
 protected:
  AccessibilityManagerTest() { clipboard.offer(kUserClipboard); }

  AccessibilityManager::Capture capture() {
    return test::await(manager.getNSAttributedStringAllWithCursor());
  }

  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  AccessibilityManager manager{clipboard, desktop, desktop, {"xterm", "emacs"}};
  Log::Capture log;
};

TEST_F(AccessibilityManagerTest, ReadsTheFieldAndTheCaretAndLeavesBothAsTheyWere) {
  struct Case {
    const char16_t* text;
    qsizetype caret;
    std::optional<TextRange> selection;
    qsizetype expectedOffset;
  };
  const Case cases[] = {
      {u"Hello", 0, std::nullopt, 0},
      {u"Hello", 2, std::nullopt, 2},
      {u"Hello", 5, std::nullopt, 5},
      {u"Hello world", 0, TextRange{6, 5}, 6},  // the marker replaces the selection
      {u"a\u25CAb", 3, std::nullopt, 1},        // an earlier marker character wins
      {u"😀x", 2, std::nullopt, 2},              // the emoji counts two UTF-16 units
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SimTextField& field = desktop.open(QStringLiteral("Mousepad"), AttributedText(text), c.caret);
    field.selection = c.selection;
    const auto result = capture();
    ASSERT_TRUE(result.text) << text.toStdString();
    EXPECT_EQ(result.text->text(), text);
    EXPECT_EQ(result.caretOffset, c.expectedOffset) << text.toStdString();
    EXPECT_EQ(field.text.text(), text) << "the undo took the marker back";
    EXPECT_EQ(field.received.count(Shortcut::undo), 1);
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard) << "the clipboard is put back";
  }
  EXPECT_EQ(log.lines().last(),
            QStringLiteral("🔵 Returning NSAttributedString (length: 3) with cursor position: 2"));
}

TEST_F(AccessibilityManagerTest, ReadsTheFirstFormatOnOffer) {
  AttributedText formatted(QStringLiteral("plain "));
  formatted.append(AttributedText(QStringLiteral("bold"), {{attr::bold, true}}));

  SimTextField& htmlOnly = desktop.open(QStringLiteral("Browser"), formatted, 2);
  htmlOnly.copyFormats = {QStringLiteral("text/html")};
  auto html = capture();
  ASSERT_TRUE(html.text);
  EXPECT_EQ(html.text->text(), formatted.text());
  EXPECT_TRUE(html.text->attributesAt(7).value(attr::bold).toBool());
  EXPECT_TRUE(log.contains(QStringLiteral("✅ Got NSAttributedString from HTML data")));

  SimTextField& rtfFirst = desktop.open(QStringLiteral("Writer"), formatted, 2);
  rtfFirst.copyFormats = {QStringLiteral("text/rtf"), QStringLiteral("text/html"),
                          QStringLiteral("text/plain")};
  auto rtf = capture();
  ASSERT_TRUE(rtf.text);
  EXPECT_TRUE(rtf.text->attributesAt(7).value(attr::bold).toBool());
  EXPECT_TRUE(log.contains(QStringLiteral("✅ Got NSAttributedString from RTF data")));

  desktop.open(QStringLiteral("Notes"), formatted, 2).copyFormats = {QStringLiteral("text/plain")};
  auto plain = capture();
  ASSERT_TRUE(plain.text);
  EXPECT_EQ(*plain.text, AttributedText(formatted.text()));
  EXPECT_EQ(plain.caretOffset, 2);
}

TEST_F(AccessibilityManagerTest, UnreadableRtfGivesNoTextButTheUndoStillGoes) {
  SimTextField& field =
      desktop.open(QStringLiteral("Writer"), AttributedText(QStringLiteral("Hello")), 2);
  field.copyFormats = {QStringLiteral("text/rtf;broken"), QStringLiteral("text/plain")};
  const auto result = capture();
  EXPECT_FALSE(result.text);
  EXPECT_FALSE(result.caretOffset);
  EXPECT_EQ(field.received.count(Shortcut::undo), 1) << "the plain text showed the marker";
  EXPECT_EQ(field.text.text(), QStringLiteral("Hello"));
  EXPECT_EQ(log.lines().last(),
            QStringLiteral("🔵 Returning NSAttributedString (length: 0) with cursor position: -1"));
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

TEST_F(AccessibilityManagerTest, APasteThatDidNotLandIsNotUndone) {
  SimTextField& field =
      desktop.open(QStringLiteral("Mousepad"), AttributedText(QStringLiteral("Hello")), 2);
  field.ignoredShortcuts = {Shortcut::paste};
  const auto result = capture();
  ASSERT_TRUE(result.text);
  EXPECT_EQ(result.text->text(), QStringLiteral("Hello"));
  EXPECT_FALSE(result.caretOffset);
  EXPECT_EQ(field.received.count(Shortcut::undo), 0) << "an undo would take back the user's edit";
  EXPECT_TRUE(log.contains(QStringLiteral("⚠️ Marker not found in text")));
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

TEST_F(AccessibilityManagerTest, WaitsForALatePasteBeforeTouchingTheClipboardAgain) {
  SimTextField& field =
      desktop.open(QStringLiteral("Mousepad"), AttributedText(QStringLiteral("Hello")), 2);
  field.pasteDelay = std::chrono::milliseconds(300);
  const auto result = capture();
  ASSERT_TRUE(result.text);
  EXPECT_EQ(result.text->text(), QStringLiteral("Hello"));
  EXPECT_EQ(result.caretOffset, 2) << "the marker was still on offer when the paste came";
  EXPECT_EQ(field.text.text(), QStringLiteral("Hello"));
  EXPECT_EQ(field.received.count(Shortcut::undo), 1);
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

TEST_F(AccessibilityManagerTest, NothingCopiedGivesNothing) {
  SimTextField& field =
      desktop.open(QStringLiteral("Canvas"), AttributedText(QStringLiteral("Hello")), 2);
  field.copyFormats = {};
  const auto result = capture();
  EXPECT_FALSE(result.text);
  EXPECT_EQ(log.lines().last(),
            QStringLiteral("🔵 Returning NSAttributedString (length: 0) with cursor position: -1"));
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

TEST_F(AccessibilityManagerTest, NeverTypesIntoOwnOrExcludedWindows) {
  SimTextField& own = desktop.open(QStringLiteral("velto"), AttributedText(QStringLiteral("x")));
  own.ownWindow = true;
  EXPECT_FALSE(capture().text);
  SimTextField& terminal =
      desktop.open(QStringLiteral("XTerm"), AttributedText(QStringLiteral("$ ls")));
  EXPECT_FALSE(capture().text);
  desktop.focus(nullptr);
  EXPECT_FALSE(capture().text);
  EXPECT_TRUE(own.received.isEmpty());
  EXPECT_TRUE(terminal.received.isEmpty());
  EXPECT_EQ(log.lines().count(QStringLiteral(
                "⚠️ AccessibilityManager: No focused field that Velto may type into")),
            3);
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

TEST_F(AccessibilityManagerTest, OneDesktopOperationAtATime) {
  SimTextField& field =
      desktop.open(QStringLiteral("Mousepad"), AttributedText(QStringLiteral("Hello")), 1);
  auto first = manager.getNSAttributedStringAllWithCursor();
  const auto second = test::await(manager.getNSAttributedStringAllWithCursor());
  EXPECT_FALSE(second.text);
  EXPECT_TRUE(log.contains(
      QStringLiteral("⚠️ AccessibilityManager: Another desktop operation is running")));
  const auto result = test::await(std::move(first));
  EXPECT_EQ(result.caretOffset, 1);
  EXPECT_EQ(field.text.text(), QStringLiteral("Hello"));
}

}  // namespace
}  // namespace velto
