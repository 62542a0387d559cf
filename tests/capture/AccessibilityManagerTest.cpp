#include <gtest/gtest.h>

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <functional>

#include "TestSupport.h"
#include "capture/AccessibilityManager.h"
#include "capture/CaptureError.h"
#include "capture/CaptureTimings.h"
#include "capture/LogLines.h"
#include "core/AttributedTextFormats.h"
#include "core/Log.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"

namespace velto {
using namespace std::chrono_literals;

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

  // A KWrite field as the user left it for the moves with Shift: the caret at `caret`, the text
  // from `anchor` selected, and PRIMARY holding that selection as KWrite took it.
  struct KWriteField {
    const char16_t* text;
    qsizetype anchor;
    qsizetype caret;  // the anchor: nothing selected

    std::optional<TextRange> selection() const {
      if (anchor == caret) return std::nullopt;
      return TextRange{std::min(anchor, caret), std::abs(anchor - caret)};
    }
  };
  SimTextField& openKWrite(const KWriteField& left) {
    const QString text = QString::fromUtf16(left.text);
    SimTextField& field = desktop.open(QStringLiteral("kwrite"), AttributedText(text), left.caret);
    field.takesPrimaryOnShiftMoves = true;
    field.selection = left.selection();
    if (field.selection) {
      clipboard.takePrimary(text.mid(field.selection->location, field.selection->length),
                            field.window);
    }
    return field;
  }
  // Read exactly, and left as the user left it: no paste, undo or copy, their clipboard unwritten.
  void expectReadAndLeftAsItWas(const AccessibilityManager::Capture& result,
                                const SimTextField& field, const KWriteField& left) {
    const QString text = QString::fromUtf16(left.text);
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->text(), text);
    EXPECT_EQ(result.caretOffset, std::min(left.anchor, left.caret));
    EXPECT_EQ(result.selection, left.selection());
    EXPECT_EQ(field.text.text(), text);
    EXPECT_EQ(field.caret, left.caret) << "the caret is where the user left it";
    EXPECT_EQ(field.selection, left.selection());
    EXPECT_FALSE(field.received.contains(Shortcut::paste) ||
                 field.received.contains(Shortcut::undo) || field.received.contains(Shortcut::copy))
        << "nothing went into the field and nothing was copied";
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
    EXPECT_TRUE(clipboard.writes().isEmpty()) << "the user's clipboard was never written";
  }

  // Read by its copies exactly, and left as the user left it: nothing went into the field, and
  // the user's clipboard is back.
  void expectReadByCopies(const AccessibilityManager::Capture& result, const SimTextField& field,
                          const QString& text, qsizetype caret,
                          const std::optional<TextRange>& selection) {
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->text(), text);
    EXPECT_EQ(result.caretOffset, selection ? selection->location : caret);
    EXPECT_EQ(result.selection, selection);
    EXPECT_EQ(field.text.text(), text);
    EXPECT_EQ(field.caret, caret) << "the caret is where the user left it";
    EXPECT_EQ(field.selection, selection);
    EXPECT_FALSE(field.received.contains(Shortcut::paste) ||
                 field.received.contains(Shortcut::undo))
        << "nothing went into the field";
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard) << "the clipboard is put back";
  }

  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  AccessibilityManager manager{clipboard, desktop, desktop, {"xterm", "emacs"}, &desktop};
  Log::Capture log;
};

TEST_F(AccessibilityManagerTest, ReadsTheFieldAndTheCaretAndLeavesBothAsTheyWere) {
  using enum Shortcut;
  // The marker goes in alone first and the field is copied with it: the marker shows the caret,
  // or stands where a selection was. Its undo gives the field back; then a copy just before a
  // second marker shows whether there was a selection. With nothing selected the copy copies
  // nothing and the second marker goes in at the caret again.
  const QList<Shortcut> firstMarker{paste, selectAll, copy, undo};
  const QList<Shortcut> nothingSelected = firstMarker + QList{copy, paste, selectAll, copy, undo};
  struct Case {
    const char16_t* text;
    qsizetype caret;
    std::optional<TextRange> selection;
    qsizetype expectedOffset;
    QList<Shortcut> keys;
    bool copiesLine = false;
    bool undoDropsSelection = false;
    bool lineCopyGoesToLineStart = false;
  };
  // A selection, which the undo of the first marker selected again, goes into the clipboard with
  // the copy and back into the field with the paste, which is undone: the field's copy at the
  // first marker is the text, and a copy checks that the field has it selected.
  const QList<Shortcut> pastedBack = firstMarker + QList{copy, paste, undo};
  const QList<Shortcut> selected = pastedBack + QList{copy};
  // An editor's copy of the caret's line (or of a whole line selected) comes back with the paste:
  // a third marker shows where the caret is now, and Shift and an arrow with a copy check it.
  const auto lineCopied = [&](QList<Shortcut> moves, Shortcut check) {
    const Shortcut back = check == selectLeft ? selectRight : selectLeft;
    return pastedBack + QList{paste, selectAll, copy, undo} + moves + QList{check, copy, back};
  };
  const QList<Shortcut> secondCopy = firstMarker + QList{selectAll, copy};
  // An editor whose undo of the paste over the selection leaves the caret after it, nothing
  // selected, or across a paragraph break at the end of its first paragraph (AbiWord): the second
  // marker goes in there; the arrows take the caret to the selection's end, and its characters
  // are selected again with Shift+Left and copied to check them.
  const auto reselected = [&](int characters, int toTheEnd = 0) {
    QList<Shortcut> keys = nothingSelected;
    for (int i = 0; i < toTheEnd; ++i)
      keys << right;
    for (int i = 0; i < characters; ++i)
      keys << selectLeft;
    return keys << copy;
  };
  const Case cases[] = {
      {u"Hello", 0, std::nullopt, 0, nothingSelected},
      {u"Hello", 2, std::nullopt, 2, nothingSelected},
      {u"Hello", 5, std::nullopt, 5, nothingSelected},
      {u"", 0, std::nullopt, 0, nothingSelected},
      {u"😀x", 2, std::nullopt, 2, nothingSelected},       // the emoji counts two UTF-16 units
      {u"Hello world", 0, TextRange{6, 5}, 6, selected},  // the marker replaces the selection
      {u"Hello world", 0, TextRange{0, 5}, 0, selected},
      {u"xabab", 0, TextRange{3, 2}, 3, selected},  // the copy stands next to the marker too
      // The whole text selected is the caret's line too: the check finds the selection.
      {u"abab", 0, TextRange{2, 2}, 2, lineCopied({}, selectLeft)},
      {u"a\u25CA\u25CAb", 4, std::nullopt, 1, secondCopy},  // an earlier marker wins
      {u"a\u25CAb", 3, std::nullopt, 3, nothingSelected},   // one marker character is no marker
      {u"Hello world", 0, TextRange{6, 5}, 6, reselected(5), false, true},
      {u"a 😀 b", 0, TextRange{2, 2}, 2, reselected(1), false, true},  // one character
      {u"one\ntwo", 0, TextRange{2, 3}, 2, reselected(3, 2), false, true},
      {u"one\ntwo\nsix", 0, TextRange{1, 8}, 1, reselected(8, 6), false, true},
      // An editor that copies the caret's line when nothing is selected pastes it back too.
      {u"one\ntwo", 5, std::nullopt, 5, lineCopied({}, selectLeft), true},
      // KWrite's copy of the line takes the caret to the line's start, and its paste goes in
      // above the line: the arrows take the caret back to where the first marker found it.
      {u"one\ntwo", 6, std::nullopt, 6, lineCopied({right, right}, selectLeft), true, false, true},
      {u"one 😀\ntwo", 6, std::nullopt, 6,
       lineCopied({right, right, right, right, right}, selectLeft), true, false, true},
      {u"one\ntwo", 0, std::nullopt, 0, lineCopied({}, selectRight), true, false, true},
      // At a line's start the check copies the character on the right (a browser copies a line
      // break alone as nothing).
      {u"one\ntwo", 4, std::nullopt, 4, lineCopied({}, selectRight), true, false, true},
      {u"one\ntwo", 2, TextRange{2, 3}, 2, selected, true, false, true},
      {u"", 0, std::nullopt, 0, nothingSelected, true, false, true},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(testing::Message() << text.toStdString() << " caret " << c.caret);
    SimTextField& field = desktop.open(QStringLiteral("Mousepad"), AttributedText(text), c.caret);
    field.selection = c.selection;
    field.copiesLineWithoutSelection = c.copiesLine;
    field.undoDropsSelection = c.undoDropsSelection;
    field.lineCopyGoesToLineStart = c.lineCopyGoesToLineStart;
    const auto result = capture();
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->text(), text);
    EXPECT_EQ(result.caretOffset, c.expectedOffset);
    EXPECT_EQ(field.text.text(), text) << "the undo took the marker back";
    // The keys that read the field; the redo step's follow them.
    EXPECT_EQ(field.received.mid(0, c.keys.size()), c.keys);
    if (c.keys != secondCopy) {
      EXPECT_EQ(field.selection, c.selection) << "the field is left as it was";
      if (!c.selection) {
        EXPECT_EQ(field.caret, c.caret);
      }
    } else {
      EXPECT_FALSE(field.selection) << "the last select all is ended";
    }
    EXPECT_EQ(result.selection, c.selection) << "the field's own copy stood for the selection";
    // A field that held the marker already is read by a last select all, and its caret is a
    // guess: the user is told.
    EXPECT_EQ(result.caretNotPutBack, c.keys == secondCopy)
        << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard) << "the clipboard is put back";
    // The field's own characters replaced the marker on the redo stack, but in an empty field
    // (nothing to paste over itself), over a selection across a paragraph break (an undo that
    // drops it leaves the caret in its first paragraph), and in one that held the marker already,
    // read again by a select all.
    desktop.redo(field);
    const bool acrossABreak =
        c.selection && text.mid(c.selection->location, c.selection->length).contains(u'\n');
    const bool markerStays = text.isEmpty() || c.keys == secondCopy || acrossABreak;
    if (!markerStays) EXPECT_EQ(field.text.text(), text) << "Redo changes nothing";
  }
}

// Where the application is read by its copies, nothing goes into the field: the caret and the
// selection are read, wherever they are (the text's start and end too), and left as they were,
// with the user's clipboard back. An empty field is read with the marker.
TEST_F(AccessibilityManagerTest, ByItsCopiesTheFieldIsReadWithNoEditAndLeftAsItWas) {
  AccessibilityManager byCopies{clipboard, desktop,  desktop,
                                {},        &desktop, {QStringLiteral("mousepad")}};
  struct Case {
    const char16_t* text;
    qsizetype caret;
    std::optional<TextRange> selection;
  };
  const Case cases[] = {
      {u"one\ntwo", 0, std::nullopt},    {u"one\ntwo", 2, std::nullopt},
      {u"one\ntwo", 4, std::nullopt},    {u"one\ntwo", 7, std::nullopt},
      {u"one\ntwo", 2, TextRange{2, 3}}, {u"one\ntwo", 5, TextRange{2, 3}},
      {u"one\ntwo", 7, TextRange{4, 3}}, {u"one\ntwo", 0, TextRange{0, 7}},
      {u"a 😀 b", 4, std::nullopt},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(testing::Message() << text.toStdString() << " caret " << c.caret);
    SimTextField& field = desktop.open(QStringLiteral("Mousepad"), AttributedText(text), c.caret);
    field.selection = c.selection;
    const auto result = test::await(byCopies.getNSAttributedStringAllWithCursor());
    expectReadByCopies(result, field, text, c.caret, c.selection);
  }
  SimTextField& empty = desktop.open(QStringLiteral("Mousepad"), AttributedText(), 0);
  const auto result = test::await(byCopies.getNSAttributedStringAllWithCursor());
  ASSERT_TRUE(result.text);
  EXPECT_TRUE(result.text->text().isEmpty());
  EXPECT_EQ(result.caretOffset, 0);
  EXPECT_TRUE(empty.text.text().isEmpty());
  EXPECT_TRUE(log.contains(capture_log::nothingCopied()));
}

// Where the application's answers to pings come after its copy (gedit's and Mousepad's), a copy
// of nothing is known once it has answered them, and a copy that comes later than the wait for a
// copy of nothing is still the field's: the next key waits for it. Where its window takes no
// pings, the copy is waited for as before.
TEST_F(AccessibilityManagerTest, ByItsCopiesAnEditorIsReadOnceItHasAnsweredPingsAfterEachCopy) {
  AccessibilityManager byCopies{clipboard, desktop,  desktop,
                                {},        &desktop, {QStringLiteral("gedit")}};
  struct Editor {
    const char* name;
    std::chrono::milliseconds copyDelay;
    bool answersPings;
  };
  const Editor editors[] = {{"copying after the wait", capture::kCopyWait + 100ms, true},
                            {"without pings", 0ms, false}};
  struct Case {
    const char16_t* text;
    qsizetype caret;
    std::optional<TextRange> selection;
  };
  const Case cases[] = {{u"one\ntwo", 2, std::nullopt}, {u"one\ntwo", 5, TextRange{2, 3}}};
  for (const Editor& editor : editors) {
    for (const Case& c : cases) {
      const QString text = QString::fromUtf16(c.text);
      SCOPED_TRACE(testing::Message() << editor.name << ": caret " << c.caret);
      SimTextField& field = desktop.open(QStringLiteral("gedit"), AttributedText(text), c.caret);
      field.selection = c.selection;
      field.copyDelay = editor.copyDelay;
      field.answersPingsAfterItsCopy = true;
      field.answersPings = editor.answersPings;
      const auto result = test::await(byCopies.getNSAttributedStringAllWithCursor());
      expectReadByCopies(result, field, text, c.caret, c.selection);
    }
    SimTextField& empty = desktop.open(QStringLiteral("gedit"), AttributedText(), 0);
    empty.copyDelay = editor.copyDelay;
    empty.answersPingsAfterItsCopy = true;
    empty.answersPings = editor.answersPings;
    const auto result = test::await(byCopies.getNSAttributedStringAllWithCursor());
    ASSERT_TRUE(result.text) << editor.name;
    EXPECT_TRUE(result.text->text().isEmpty()) << editor.name;
    EXPECT_TRUE(empty.text.text().isEmpty()) << editor.name;
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard) << editor.name;
  }
}

// KWrite off the bus takes PRIMARY with its selection after every move with Shift: the moves
// read the text, the caret and the selection, and the arrows put them back, with no paste, undo
// or copy, the user's clipboard never written. Shift+Left moves nothing at the text's start:
// PRIMARY as the user left it tells the caret at the start from the first character selected.
TEST_F(AccessibilityManagerTest, ByItsMovesWithShiftKWriteIsReadWithNoEditAndLeftAsItWas) {
  AccessibilityManager byMoves{clipboard, desktop,  desktop,
                               {},        &desktop, AccessibilityManager::editFreeRoadClasses()};
  const KWriteField cases[] = {
      // carets: the start, 1, the middle, a line's end and start, the end
      {u"one\ntwo", 0, 0},
      {u"one\ntwo", 1, 1},
      {u"one\ntwo", 2, 2},
      {u"one\ntwo", 3, 3},
      {u"one\ntwo", 4, 4},
      {u"one\ntwo", 7, 7},
      // selections either way: within a line, across the break, all, the first and the last
      // character, leftwards to the start and to 1
      {u"one\ntwo", 1, 3},
      {u"one\ntwo", 3, 1},
      {u"one\ntwo", 2, 5},
      {u"one\ntwo", 5, 2},
      {u"one\ntwo", 0, 7},
      {u"one\ntwo", 7, 0},
      {u"one\ntwo", 0, 1},
      {u"one\ntwo", 1, 0},
      {u"one\ntwo", 6, 7},
      {u"one\ntwo", 7, 6},
      {u"one\ntwo", 3, 0},
      {u"one\ntwo", 3, 1},
      // one character
      {u"x", 0, 0},
      {u"x", 1, 1},
      {u"x", 0, 1},
      {u"x", 1, 0},
      // an emoji is one move, two UTF-16 units
      {u"a 😀 b", 4, 4},
      {u"a 😀 b", 2, 4},
      {u"a 😀 b", 4, 2},
      {u"😀 b", 2, 2},
      {u"😀 b", 0, 2},
      {u"😀 b", 2, 0},
      // an empty document: nothing to read and no marker
      {u"", 0, 0},
  };
  for (const KWriteField& c : cases) {
    SCOPED_TRACE(testing::Message() << QString::fromUtf16(c.text).toStdString() << " anchor "
                                    << c.anchor << " caret " << c.caret);
    SimTextField& field = openKWrite(c);
    field.copiesLineWithoutSelection = true;
    field.lineCopyGoesToLineStart = true;
    const auto result = test::await(byMoves.getNSAttributedStringAllWithCursor());
    expectReadAndLeftAsItWas(result, field, c);
  }
}

// A busy editor takes PRIMARY later than a fixed wait for the take would allow: its answers to
// pings tell when it has handled each move. A window that takes no pings is given the wait for
// the take; an editor that does not answer in time gets no more keys, and nothing is read.
TEST_F(AccessibilityManagerTest, MovesWithShiftWaitUntilTheEditorHasHandledEach) {
  AccessibilityManager byMoves{clipboard, desktop,  desktop,
                               {},        &desktop, AccessibilityManager::editFreeRoadClasses()};
  struct Editor {
    const char* name;
    std::chrono::milliseconds primaryDelay;
    bool answersPings;
  };
  const Editor editors[] = {{"busy", 300ms, true}, {"without pings", 0ms, false}};
  const KWriteField cases[] = {
      {u"one\ntwo", 2, 2}, {u"one\ntwo", 5, 2}, {u"one\ntwo", 0, 0}, {u"", 0, 0}};
  for (const Editor& editor : editors) {
    for (const KWriteField& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << editor.name << ": " << QString::fromUtf16(c.text).toStdString() << " anchor "
                   << c.anchor << " caret " << c.caret);
      SimTextField& field = openKWrite(c);
      field.primaryDelay = editor.primaryDelay;
      field.answersPings = editor.answersPings;
      const auto result = test::await(byMoves.getNSAttributedStringAllWithCursor());
      expectReadAndLeftAsItWas(result, field, c);
    }
  }
  SimTextField& hung =
      desktop.open(QStringLiteral("kwrite"), AttributedText(QStringLiteral("one\ntwo")), 2);
  hung.takesPrimaryOnShiftMoves = true;
  hung.primaryDelay = capture::kHandledWait + 500ms;
  const auto result = test::await(byMoves.captureWindow(hung.window));
  ASSERT_FALSE(result);
  ASSERT_TRUE(result.error().as<CaptureError>());
  EXPECT_EQ(result.error().as<CaptureError>()->kind, CaptureError::Kind::timedOut);
  QList<Shortcut> sent;
  sent << Shortcut::selectLeft;
  EXPECT_EQ(hung.received, sent) << "no key after the one the editor did not answer";
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

// Where the selection does not follow the moves (a take that never came), the field may no
// longer be as the user left it: no marker goes in after the moves, and nothing is read.
TEST_F(AccessibilityManagerTest, MovesWithShiftThatPrimaryDoesNotShowReadNothingAndPasteNoMarker) {
  AccessibilityManager byMoves{clipboard, desktop,  desktop,
                               {},        &desktop, AccessibilityManager::editFreeRoadClasses()};
  SimTextField& field =
      desktop.open(QStringLiteral("kwrite"), AttributedText(QStringLiteral("one\ntwo")), 2);
  field.takesPrimaryOnShiftMoves = true;
  field.ignoredShortcuts.insert(Shortcut::selectToStart);
  const auto result = test::await(byMoves.getNSAttributedStringAllWithCursor());
  EXPECT_FALSE(result.text);
  EXPECT_FALSE(field.received.contains(Shortcut::paste));
  // Shift+Left selected "n", Shift+Right nothing, Shift+Ctrl+Home moved nothing, and
  // Shift+Ctrl+End selected from the anchor: the text read cannot give the first.
  EXPECT_TRUE(log.contains(capture_log::shiftMovesNotShown(QStringLiteral("1, none, none, 5"))));
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

// LibreOffice, whose clipboard runs on a thread of its own, now and then pastes its own copy once
// more right after the undo of its paste of that copy: no marker goes in after that undo, so a
// selection is read, kept and never left all selected.
TEST_F(AccessibilityManagerTest, NoMarkerFollowsTheUndoOfTheFieldsOwnPaste) {
  AttributedText formatted(QStringLiteral("plain "));
  formatted.append(AttributedText(QStringLiteral("bold"), {{attr::bold, true}}));
  formatted.append(AttributedText(QStringLiteral(" end")));
  SimTextField& field = desktop.open(QStringLiteral("Writer"), formatted, 6);
  field.copyFormats = {QStringLiteral("text/rtf"), QStringLiteral("text/plain")};
  field.pastesItsCopyAgainAfterItsUndo = true;
  field.selection = TextRange{6, 4};
  const auto result = capture();
  ASSERT_TRUE(result.text);
  EXPECT_EQ(*result.text, formatted);
  EXPECT_EQ(result.caretOffset, 6);
  EXPECT_EQ(result.selection, (TextRange{6, 4}));
  EXPECT_EQ(field.text, formatted);
  EXPECT_EQ(field.selection, (TextRange{6, 4})) << "the field keeps the user's selection";
  EXPECT_FALSE(log.contains(capture_log::markerDidNotArrive()));
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

// A browser copies on a later turn, and its paste reads the clipboard again and inserts what it
// read last: with a selection, the copy in front of the second marker lands between the paste's
// reads, and the field's copy goes back in instead of the marker. The select all that shows it
// leaves everything selected: the selection goes back by keys, checked by a copy.
TEST_F(AccessibilityManagerTest, ASelectionPastedBackInPlaceOfTheMarkerIsSelectedAgainByKeys) {
  using enum Shortcut;
  SimTextField& field =
      desktop.open(QStringLiteral("Chromium"), AttributedText(QStringLiteral("Hello world")), 11);
  field.selection = TextRange{6, 5};
  field.copyDelay = std::chrono::milliseconds(10);
  field.pasteReadsFor = std::chrono::milliseconds(60);
  const auto result = capture();
  ASSERT_TRUE(result.text);
  EXPECT_EQ(result.text->text(), QStringLiteral("Hello world"));
  EXPECT_EQ(result.caretOffset, 6);
  EXPECT_EQ(result.selection, (TextRange{6, 5}));
  EXPECT_EQ(field.text.text(), QStringLiteral("Hello world"));
  EXPECT_EQ(field.selection, (TextRange{6, 5})) << "not left all selected";
  EXPECT_FALSE(result.caretNotPutBack) << "the selection was put back: nothing to tell";
  // (The redo step's keys follow.)
  EXPECT_EQ(field.received.mid(field.received.indexOf(left), 13),
            (QList<Shortcut>{left, right, right, right, right, right, right, selectRight,
                             selectRight, selectRight, selectRight, selectRight, copy}));
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

// An editor's undo may join a paste of one character to the word typed just before it, so that
// one undo takes back both: the marker's undo must leave whatever the user typed last.
TEST_F(AccessibilityManagerTest, TheMarkersUndoLeavesTheUsersTyping) {
  for (const QString& typed :
       {QStringLiteral(" words"), QStringLiteral(" "), QStringLiteral(" words."),
        QStringLiteral("\n"), QStringLiteral("x")}) {
    SCOPED_TRACE(typed.toStdString());
    SimTextField& field =
        desktop.open(QStringLiteral("gedit"), AttributedText(QStringLiteral("Hello")), 5);
    field.joinsOneCharacterInserts = true;
    desktop.type(field, typed);
    const QString expected = QStringLiteral("Hello") + typed;
    const auto result = capture();
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->text(), expected);
    EXPECT_EQ(result.caretOffset, expected.size());
    EXPECT_EQ(field.text.text(), expected) << "the typing is still in the field";
    EXPECT_EQ(field.caret, expected.size());
    EXPECT_EQ(field.selection, std::nullopt);
  }
}

// With a selection in a rich field, the field's own copy of it (in its first form) stands in the
// text for the marker, and the field keeps the selection.
TEST_F(AccessibilityManagerTest, ASelectionIsReadWithItsFormattingAndKept) {
  AttributedText formatted(QStringLiteral("plain "));
  formatted.append(AttributedText(QStringLiteral("bold"), {{attr::bold, true}}));
  formatted.append(AttributedText(QStringLiteral(" end")));
  SimTextField& field = desktop.open(QStringLiteral("Writer"), formatted, 6);
  field.copyFormats = {QStringLiteral("text/rtf"), QStringLiteral("text/plain")};
  field.selection = TextRange{4, 6};
  const auto result = capture();
  ASSERT_TRUE(result.text);
  EXPECT_EQ(*result.text, formatted);
  EXPECT_EQ(result.selection, (TextRange{4, 6}));
  EXPECT_EQ(field.text, formatted);
  EXPECT_EQ(field.selection, (TextRange{4, 6}));
  EXPECT_EQ(field.received.count(Shortcut::selectAll), 1) << "the field was not copied again";
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

// A browser writes its <p> paragraphs into the plain text of a copy with a blank line between
// them: the copy's HTML agrees all the same, so the text keeps its formatting, and the caret and
// the selection are counted in the field's own text, one line feed a paragraph break.
TEST_F(AccessibilityManagerTest, ABrowsersParagraphsAreCountedAsTheFieldHoldsThem) {
  AttributedText formatted(QStringLiteral("Grüße "));
  formatted.append(AttributedText(QStringLiteral("bold"), {{attr::bold, true}}));
  formatted.append(AttributedText(QStringLiteral(" 😀 and ")));
  formatted.append(AttributedText(QStringLiteral("italic"), {{attr::italic, true}}));
  formatted.append(AttributedText(QStringLiteral(" text\nsecond paragraph\nthird")));
  const qsizetype caret = formatted.text().indexOf(QStringLiteral("paragraph"));
  struct Case {
    const char* name;
    std::optional<TextRange> selection;
  };
  const Case cases[] = {
      {"caret", std::nullopt},
      {"a selection in a paragraph", TextRange{caret - 4, 4}},
      {"a selection across a paragraph break", TextRange{caret - 10, 10}},
      {"a selection across two", TextRange{caret - 10, 23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimTextField& field = desktop.open(QStringLiteral("Chromium"), formatted, caret);
    field.copyFormats = {QStringLiteral("text/html"), QStringLiteral("text/plain;paragraphs")};
    field.selection = c.selection;
    const auto result = capture();
    ASSERT_TRUE(result.text);
    EXPECT_EQ(*result.text, formatted);
    EXPECT_EQ(result.caretOffset, c.selection ? c.selection->location : caret);
    EXPECT_EQ(result.selection, c.selection);
    EXPECT_EQ(field.text, formatted);
    EXPECT_EQ(field.selection, c.selection);
    log.clear();
  }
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
  EXPECT_TRUE(log.contains(capture_log::fromHtml()));

  SimTextField& rtfFirst = desktop.open(QStringLiteral("Writer"), formatted, 2);
  rtfFirst.copyFormats = {QStringLiteral("text/rtf"), QStringLiteral("text/html"),
                          QStringLiteral("text/plain")};
  auto rtf = capture();
  ASSERT_TRUE(rtf.text);
  EXPECT_TRUE(rtf.text->attributesAt(7).value(attr::bold).toBool());
  EXPECT_TRUE(log.contains(capture_log::fromRtf()));

  desktop.open(QStringLiteral("Notes"), formatted, 2).copyFormats = {QStringLiteral("text/plain")};
  auto plain = capture();
  ASSERT_TRUE(plain.text);
  EXPECT_EQ(*plain.text, AttributedText(formatted.text()));
  EXPECT_EQ(plain.caretOffset, 2);
  // Formatting read, or none on offer: nothing lost.
  EXPECT_FALSE(html.formattingNotRead);
  EXPECT_FALSE(rtf.formattingNotRead);
  EXPECT_FALSE(plain.formattingNotRead);
}

// HTML a copy offers in place of the field's own, around what it copies.
using CopiedHtml = std::function<QByteArray(const AttributedText&)>;

// The field's HTML inside `depth` more elements (its own nests a paragraph and a span).
CopiedHtml nestedIn(int depth) {
  return [depth](const AttributedText& copied) {
    return QByteArray("<div>").repeated(depth) + formats::toHtml(copied).toUtf8() +
           QByteArray("</div>").repeated(depth);
  };
}

// The field's HTML with a comment after it, `size` bytes in all.
CopiedHtml paddedTo(qsizetype size) {
  return [size](const AttributedText& copied) {
    QByteArray html = formats::toHtml(copied).toUtf8() + "<!--";
    html += QByteArray(size - html.size() - 3, 'x');
    return html + "-->";
  };
}

CopiedHtml withImages(int count) {
  return [count](const AttributedText& copied) {
    return formats::toHtml(copied).toUtf8() + QByteArray("<img src=\"a.png\">").repeated(count);
  };
}

// A copy whose HTML is past a bound is read from its plain text, and the log says why; HTML
// within the bounds keeps its formatting. On either road, with the field as the user left it,
// the field and the user's clipboard are left as they were.
TEST_F(AccessibilityManagerTest, HtmlPastItsBoundsIsReadAsThePlainText) {
  AttributedText formatted(QStringLiteral("plain "));
  formatted.append(AttributedText(QStringLiteral("bold"), {{attr::bold, true}}));
  const QString plainLine = QStringLiteral("; reading the plain text");
  struct Case {
    const char* name;
    CopiedHtml html;      // none: the field's own
    const char* refusal;  // none: the HTML is read
    bool exposed = false;
    std::optional<TextRange> selection;
    QString typed;
  };
  const Case cases[] = {
      {"ordinary", {}, nullptr},
      {"nested to the bound", nestedIn(formats::kMaxHtmlDepth - 2), nullptr, false,
       TextRange{6, 4}},
      {"nested past the bound", nestedIn(formats::kMaxHtmlDepth), "is nested too deeply"},
      {"nested past the bound, selected", nestedIn(formats::kMaxHtmlDepth), "is nested too deeply",
       false, TextRange{6, 4}},
      {"nested past the bound, after typing", nestedIn(formats::kMaxHtmlDepth),
       "is nested too deeply", false, std::nullopt, QStringLiteral(" more")},
      {"100,000 nested on the bus", nestedIn(100'000), "is nested too deeply", true},
      {"as large as the bound on the bus", paddedTo(formats::kMaxHtmlBytes), nullptr, true},
      {"larger than the bound", paddedTo(formats::kMaxHtmlBytes + 1), "is too large"},
      {"too many images on the bus, selected", withImages(formats::kMaxHtmlImages + 1),
       "holds too many images", true, TextRange{0, 5}},
  };
  desktop.busEnabled = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    SimTextField& field = desktop.open(QStringLiteral("Browser"), formatted, 6);
    field.joinsOneCharacterInserts = true;
    desktop.type(field, c.typed);
    const AttributedText before = field.text;
    field.selection = c.selection;
    if (c.selection) field.caret = c.selection->location + c.selection->length;
    const qsizetype caret = field.caret;
    field.exposed = c.exposed;
    field.copiedHtml = c.html;
    const auto result = capture();
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->text(), before.text());
    EXPECT_EQ(result.selection, c.selection);
    EXPECT_EQ(result.text->attributesAt(7).value(attr::bold).toBool(), c.refusal == nullptr)
        << "the formatting comes from the HTML only where it was read";
    EXPECT_EQ(result.formattingNotRead, c.refusal != nullptr) << "and the capture says so";
    if (c.refusal) {
      EXPECT_TRUE(log.contains(capture_log::htmlRefused(QString::fromUtf8(c.refusal), true)))
          << log.lines().join(u'\n').toStdString();
    }
    EXPECT_EQ(field.text, before) << "the field is left as it was";
    EXPECT_EQ(field.caret, caret);
    EXPECT_EQ(field.selection, c.selection);
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
  }
}

// HTML that is not read and no plain text on offer: the capture has no text, and its marker,
// which the HTML's source shows, is taken back out of the field.
TEST_F(AccessibilityManagerTest, HtmlPastItsBoundsWithoutPlainTextLeavesTheFieldAsItWas) {
  const AttributedText text(QStringLiteral("Hello world"));
  SimTextField& field = desktop.open(QStringLiteral("Browser"), text, 5);
  field.copyFormats = {QStringLiteral("text/html")};
  field.copiedHtml = nestedIn(formats::kMaxHtmlDepth);
  const auto result = capture();
  EXPECT_FALSE(result.text);
  EXPECT_TRUE(
      log.contains(capture_log::htmlRefused(QStringLiteral("is nested too deeply"), false)));
  EXPECT_EQ(field.received.count(Shortcut::undo), 1);
  EXPECT_EQ(field.text, text);
  EXPECT_EQ(field.caret, 5);
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

// The GUI thread only takes a copy's bytes: its HTML and its plain text are decoded, converted
// and compared with the bus's text on a worker. With the thread pool held, the capture waits for
// that with the user's clipboard already back, while the event loop goes on: a call queued then
// runs before any form of the copy has been read (and lets the pool go). So however large the
// copy, the event loop's share is taking its bytes.
TEST_F(AccessibilityManagerTest, TheEventLoopTurnsWhileTheCopyIsRead) {
  AttributedText formatted(QStringLiteral("plain "));
  formatted.append(AttributedText(QStringLiteral("bold"), {{attr::bold, true}}));
  const QStringList plainOnly{QStringLiteral("text/plain")};
  // The user's clipboard is put back before the copy is read, on both roads.
  struct Case {
    const char* name;
    bool exposed;
    QStringList copyFormats;  // none: HTML and plain text
    QString readLine;
    QList<Shortcut> keysBeforeReading;
  };
  using enum Shortcut;
  const Case cases[] = {
      {"HTML, on the bus", true, {}, capture_log::fromHtml(), {selectAll, copy}},
      {"plain text, on the bus", true, plainOnly, capture_log::fromPlain(), {selectAll, copy}},
      {"HTML, with the marker", false, {}, capture_log::fromHtml(), {paste, selectAll, copy}},
      {"plain text, with the marker",
       false,
       plainOnly,
       capture_log::fromPlain(),
       {paste, selectAll, copy}},
  };
  desktop.busEnabled = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    SimTextField& field = desktop.open(QStringLiteral("Browser"), formatted, 3);
    field.exposed = c.exposed;
    if (!c.copyFormats.isEmpty()) field.copyFormats = c.copyFormats;

    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    QSemaphore held;
    const auto hold = [&held] { held.acquire(); };
    QFuture<void> holding = QtConcurrent::run(hold);

    const QString& readLine = c.readLine;
    bool turnedWhileReading = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (field.received != c.keysBeforeReading ||
          clipboard.contents().representations != kUserClipboard) {
        return;
      }
      const QStringList lines = log.lines();
      turnedWhileReading =
          !lines.contains(capture_log::fromHtml()) && !lines.contains(capture_log::fromPlain());
      probe.stop();
      held.release();
    });
    probe.start();
    const auto result = capture();
    held.release();  // whatever happened, the pool goes free
    holding.waitForFinished();
    pool.setMaxThreadCount(threads);

    EXPECT_TRUE(turnedWhileReading);
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->text(), formatted.text());
    EXPECT_EQ(result.text->attributesAt(7).value(attr::bold).toBool(), c.copyFormats.isEmpty());
    EXPECT_TRUE(log.contains(readLine)) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(field.text, formatted);
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
  }
}

// RTF that cannot be read is passed over for the next form on offer, and the log says it failed.
TEST_F(AccessibilityManagerTest, UnreadableRtfIsPassedOverForThePlainText) {
  SimTextField& field =
      desktop.open(QStringLiteral("Writer"), AttributedText(QStringLiteral("Hello")), 2);
  field.copyFormats = {QStringLiteral("text/rtf;broken"), QStringLiteral("text/plain")};
  const auto result = capture();
  ASSERT_TRUE(result.text);
  EXPECT_EQ(result.text->text(), QStringLiteral("Hello"));
  EXPECT_EQ(result.caretOffset, 2);
  EXPECT_TRUE(result.formattingNotRead);
  // Both markers undone, and the field's own paste over a character that takes the marker's
  // place on the redo stack.
  EXPECT_EQ(field.received.count(Shortcut::undo), 3) << "both markers undone";
  EXPECT_EQ(field.text.text(), QStringLiteral("Hello"));
  EXPECT_TRUE(log.contains(capture_log::rtfUnread()));
  EXPECT_FALSE(log.contains(capture_log::fromRtf()));
  EXPECT_TRUE(log.contains(capture_log::fromPlain()));
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

// A field the accessibility bus shows is read there: no marker, no paste, no undo. A rich field
// is selected and copied for its formatting, and its caret and selection go back through the
// bus; a browser's plain text field is not touched at all.
TEST_F(AccessibilityManagerTest, ReadsAnExposedFieldWithoutTypingIntoIt) {
  desktop.busEnabled = true;
  AttributedText formatted(QStringLiteral("plain "));
  formatted.append(AttributedText(QStringLiteral("bold"), {{attr::bold, true}}));
  formatted.append(AttributedText(QStringLiteral(" 😀 end")));
  struct Case {
    const char* name;
    bool plainTextField;
    qsizetype caret;
    std::optional<TextRange> selection;
  };
  const Case cases[] = {
      {"caret", false, 3, std::nullopt},
      {"selection, caret at its start", false, 6, TextRange{6, 4}},
      {"selection, caret at its end", false, 10, TextRange{6, 4}},
      {"empty", false, 0, std::nullopt},
      {"browser text area with a selection", true, 13, TextRange{11, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AttributedText text =
        QString(c.name) == QStringLiteral("empty") ? AttributedText() : formatted;
    SimTextField& field = desktop.open(QStringLiteral("Gedit"), text, c.caret);
    field.selection = c.selection;
    field.exposed = true;
    field.plainTextField = c.plainTextField;
    const auto result = capture();
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->text(), text.text());
    EXPECT_EQ(result.caretOffset, c.caret);
    EXPECT_EQ(result.selection, c.selection);
    if (c.plainTextField || text.text().isEmpty()) {
      // Nothing to format: nothing is sent to the field.
      EXPECT_EQ(field.received, QList<Shortcut>());
      EXPECT_EQ(*result.text, AttributedText(text.text()));
    } else {
      EXPECT_EQ(field.received, QList<Shortcut>({Shortcut::selectAll, Shortcut::copy}));
      EXPECT_TRUE(result.text->attributesAt(7).value(attr::bold).toBool());
    }
    EXPECT_EQ(field.text, text);
    EXPECT_EQ(field.caret, c.caret) << "the caret went back";
    EXPECT_EQ(field.selection, c.selection) << "the selection went back";
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
  }
  EXPECT_TRUE(log.contains(capture_log::onBus()));
  EXPECT_FALSE(log.contains(capture_log::insertingMarker()));
}

// A field whose copy offered no rich form (a plain text editor) has no formatting to copy: the
// next capture from it sends it nothing. A rich field is copied every time.
TEST_F(AccessibilityManagerTest, AFieldWhoseCopyWasPlainIsNotCopiedAgain) {
  desktop.busEnabled = true;
  for (const bool rich : {false, true}) {
    SCOPED_TRACE(rich ? "rich" : "plain");
    SimTextField& field =
        desktop.open(QStringLiteral("Editor"), AttributedText(QStringLiteral("Hello there")), 5);
    field.exposed = true;
    if (!rich) field.copyFormats = {QStringLiteral("text/plain")};
    for (const bool again : {false, true}) {
      field.received.clear();
      field.selection = TextRange{0, 5};
      const auto result = capture();
      ASSERT_TRUE(result.text);
      EXPECT_EQ(result.text->text(), QStringLiteral("Hello there"));
      EXPECT_EQ(result.caretOffset, 5);
      EXPECT_EQ(result.selection, (TextRange{0, 5}));
      if (again && !rich) {
        EXPECT_TRUE(field.received.isEmpty());
      } else {
        EXPECT_EQ(field.received, QList<Shortcut>({Shortcut::selectAll, Shortcut::copy}));
      }
      EXPECT_EQ(field.selection, (TextRange{0, 5}));
      EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
    }
  }
}

// The copy of a field the bus shows is the field's only where it holds the bus's characters: a
// copy of the same length with other characters (of another text, or of the field as it was) is
// not the document, whose text is then the bus's, its formatting said to be unread.
TEST_F(AccessibilityManagerTest, ACopyWithOtherCharactersThanTheBussIsNotTheField) {
  desktop.busEnabled = true;
  SimTextField& field =
      desktop.open(QStringLiteral("Editor"), AttributedText(QStringLiteral("Hello there")), 5);
  field.exposed = true;
  field.copyFormats = {QStringLiteral("text/html")};
  field.copiedHtml = [](const AttributedText&) { return QByteArray("<b>Jello where</b>"); };
  const auto result = capture();
  ASSERT_TRUE(result.text);
  EXPECT_EQ(result.text->text(), QStringLiteral("Hello there"));
  EXPECT_FALSE(result.text->attributesAt(0).value(attr::bold).toBool()) << "the bus's plain text";
  EXPECT_TRUE(result.formattingNotRead);
  EXPECT_EQ(result.caretOffset, 5);
  EXPECT_EQ(field.caret, 5);

  field.copiedHtml = [](const AttributedText&) { return QByteArray("<b>Hello there</b>"); };
  const auto same = capture();
  ASSERT_TRUE(same.text);
  EXPECT_TRUE(same.text->attributesAt(0).value(attr::bold).toBool()) << "the copy, bold";
  EXPECT_FALSE(same.formattingNotRead);
}

// A field the bus does not show, or a bus that is off, takes the marker road; so does a
// browser's rich field, whose text the bus does not give (an empty one is a line break there).
TEST_F(AccessibilityManagerTest, AFieldTheBusDoesNotShowIsReadWithTheMarker) {
  struct Case {
    const char* name;
    bool enabled;
    bool exposed;
    bool webRich;
    QString text;
    qsizetype caret;
  };
  const Case cases[] = {
      {"not exposed", true, false, false, QStringLiteral("Hello"), 2},
      {"bus off", false, true, false, QStringLiteral("Hello"), 2},
      {"browser's rich field", true, true, true, QStringLiteral("Hello"), 2},
      {"browser's empty rich field", true, true, true, QString(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.busEnabled = c.enabled;
    SimTextField& field = desktop.open(QStringLiteral("Writer"), AttributedText(c.text), c.caret);
    field.exposed = c.exposed;
    field.webRichField = c.webRich;
    log.clear();
    const auto result = capture();
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->text(), c.text);
    EXPECT_EQ(result.caretOffset, c.caret);
    // And the redo step's paste of the field's own copy, but in an empty field (nothing to paste
    // over itself).
    EXPECT_EQ(field.received.count(Shortcut::undo), c.text.isEmpty() ? 2 : 3)
        << "both markers taken back";
    EXPECT_EQ(field.text.text(), c.text);
    EXPECT_TRUE(log.contains(capture_log::insertingMarker()));
  }
}

// Firefox's rich field on the bus lags behind the page: a read may show the field as it was before
// a change of its text or of its caret. The field is read until the bus agrees with itself; where
// it keeps changing, the marker reads the field; where two reads agreed on a state the copy then
// belies, the caret is not known and the capture fails, the field and clipboard left as they were.
TEST_F(AccessibilityManagerTest, ABusThatLagsBehindTheFieldIsNeverTakenForIt) {
  desktop.busEnabled = true;
  AttributedText formatted(QStringLiteral("plain "));
  formatted.append(AttributedText(QStringLiteral("bold"), {{attr::bold, true}}));
  formatted.append(AttributedText(QStringLiteral(" end")));
  const AccessibleFieldState beforeTyping{QStringLiteral("plain"), 0, std::nullopt};
  const AccessibleFieldState beforeMove{formatted.text(), 0, std::nullopt};
  QList<AccessibleFieldState> changing;
  for (qsizetype caret = 0; caret < 100; ++caret)
    changing.append(AccessibleFieldState{QStringLiteral("plain"), caret % 6, std::nullopt});
  enum class Road { bus, marker, failed };
  struct Case {
    const char* name;
    QList<AccessibleFieldState> stale;
    Road road;
  };
  const Case cases[] = {
      {"text and caret before a change, once", {beforeTyping}, Road::bus},
      {"caret before a move, once", {beforeMove}, Road::bus},
      {"never the same twice", changing, Road::marker},
      {"text before a change, twice", {beforeTyping, beforeTyping}, Road::failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimTextField& field = desktop.open(QStringLiteral("Firefox"), formatted, 8);
    field.exposed = true;
    field.webRichField = true;
    field.blocksOnBus = true;
    field.staleBusReads = c.stale;
    log.clear();
    const auto result = capture();
    EXPECT_EQ(field.text, formatted);
    EXPECT_FALSE(field.selection) << "select all was taken back";
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
    EXPECT_EQ(log.contains(capture_log::insertingMarker()), c.road == Road::marker);
    if (c.road == Road::failed) {
      EXPECT_FALSE(result.text);
      continue;
    }
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->text(), formatted.text());
    EXPECT_EQ(result.caretOffset, 8);
    EXPECT_EQ(field.caret, 8);
    if (c.road == Road::bus) {
      EXPECT_TRUE(result.text->attributesAt(7).value(attr::bold).toBool());
    }
  }
}

// Firefox under load, its page freshly loaded: its tree lags (a first read shows the field before
// a change), its copy comes late, and it refuses the caret put back for a while after the select
// all. The caret is asked for again until the field takes it; where it never does, or where the
// copy showed that the caret read was an older one, the capture says so (and never leaves the
// field all selected, or moved, silently).
TEST_F(AccessibilityManagerTest, AFailedCaptureLeavesTheCaretOrSaysItCouldNot) {
  desktop.busEnabled = true;
  const QString text = QStringLiteral("Grüße aus Köln");
  const AccessibleFieldState beforeTyping{QStringLiteral("Grüße"), 0, std::nullopt};
  struct Case {
    const char* name;
    QList<AccessibleFieldState> stale;
    int refusedSelects;
    bool read;
    bool told;
  };
  const Case cases[] = {
      {"refused for a moment", {}, 3, true, false},
      {"refused for good", {}, -1, true, true},
      {"a lagging tree", {beforeTyping, beforeTyping}, 0, false, true},
      {"a lagging tree, refused for good", {beforeTyping, beforeTyping}, -1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimTextField& field = desktop.open(QStringLiteral("Firefox"), AttributedText(text), 6);
    field.exposed = true;
    field.webRichField = true;
    field.blocksOnBus = true;
    field.copyDelay = std::chrono::milliseconds(600);
    field.staleBusReads = c.stale;
    field.refusedBusSelects = c.refusedSelects;
    const auto result = test::await(manager.captureWindow(field.window));
    EXPECT_EQ(field.text.text(), text);
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
    if (!c.told) {
      EXPECT_EQ(field.caret, 6) << "the caret is where the user left it";
      EXPECT_FALSE(field.selection);
    }
    if (c.read) {
      ASSERT_TRUE(result);
      EXPECT_EQ(result->text->text(), text);
      EXPECT_EQ(result->caretOffset, 6);
      EXPECT_EQ(result->caretNotPutBack, c.told);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().description().contains(CaptureError::caretNotPutBackText()), c.told)
          << result.error().description().toStdString();
    }
  }
}

// Under load AbiWord pasted, for the second marker, an earlier copy of its own (the whole document)
// that it had not yet heard was no longer on the clipboard: the paste is undone, checked by a copy,
// and the field and the text read are as the user left them, a selection selected again.
TEST_F(AccessibilityManagerTest, AnEarlierCopyPastedInPlaceOfTheMarkerIsTakenBack) {
  const QString text = QStringLiteral("first line\n\nsecond line");
  const struct {
    const char* name;
    std::optional<TextRange> selection;
  } cases[] = {{"nothing selected", std::nullopt}, {"a word selected", TextRange{6, 4}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimTextField& field = desktop.open(QStringLiteral("AbiWord"), AttributedText(text), 11);
    if (c.selection) field.selection = c.selection;
    field.undoDropsSelection = true;
    field.staleCopy = AttributedText(text);
    field.staleAtPaste = 2;  // the second marker's paste
    log.clear();
    const auto result = test::await(manager.captureWindow(field.window));
    ASSERT_TRUE(result) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(result->text->text(), text);
    EXPECT_EQ(result->selection, c.selection);
    if (!c.selection) EXPECT_EQ(result->caretOffset, 11);
    EXPECT_FALSE(result->caretNotPutBack) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(field.text.text(), text) << "the earlier copy taken back";
    EXPECT_EQ(field.selection, c.selection);
    if (!c.selection) EXPECT_EQ(field.caret, 11);
    EXPECT_TRUE(log.contains(capture_log::stalePaste()));
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
  }
}

// A frozen application whose copy after the marker's paste never comes in time: nothing shows
// whether the marker landed, so no undo goes there (it could take back the user's own edit), and
// the capture fails saying that the marker may appear and what to do. The next capture of that
// window finds the marker that landed meanwhile in the text and says so again.
TEST_F(AccessibilityManagerTest, AMarkerThatMayLandLateIsToldAndLookedForNextTime) {
  SimTextField& field =
      desktop.open(QStringLiteral("AbiWord"), AttributedText(QStringLiteral("Hello")), 2);
  field.copyDelay = capture::kLateCopyWait + std::chrono::milliseconds(500);
  const auto first = test::await(manager.captureWindow(field.window));
  ASSERT_FALSE(first);
  EXPECT_TRUE(first.error().description().contains(CaptureError::markerMayBeLeftText()))
      << first.error().description().toStdString();
  EXPECT_EQ(field.received.count(Shortcut::undo), 0) << "no undo without a copy that shows it";
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return clipboard.contents().representations == kUserClipboard; }, 3000));
  EXPECT_EQ(field.text.text(), QStringLiteral("He\u25CA\u25CAllo")) << "the late paste landed";

  field.copyDelay = std::chrono::milliseconds(0);
  const auto next = test::await(manager.captureWindow(field.window));
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->markerMayBeLeft) << "the marker that landed is told";
  const auto third = test::await(manager.captureWindow(field.window));
  ASSERT_TRUE(third);
  EXPECT_FALSE(third->markerMayBeLeft) << "told once: the text may hold the characters on purpose";
}

// The copy of a rich field the bus shows is the only carrier of its formatting: a browser's that
// comes late (under load) is waited for; one that never comes leaves the bus's text, with the
// formatting said to be unread, and the field and the user's clipboard as they were.
TEST_F(AccessibilityManagerTest, ARichFieldsLateCopyIsWaitedForAndAMissingOneIsTold) {
  desktop.busEnabled = true;
  AttributedText formatted(QStringLiteral("plain "));
  formatted.append(AttributedText(QStringLiteral("bold"), {{attr::bold, true}}));
  formatted.append(AttributedText(QStringLiteral(" end")));
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> copyDelay;  // nothing: the copy never comes
  };
  const Case cases[] = {{"late", std::chrono::milliseconds(1000)}, {"never", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimTextField& field = desktop.open(QStringLiteral("Firefox"), formatted, 8);
    field.exposed = true;
    field.webRichField = true;
    field.blocksOnBus = true;
    if (c.copyDelay) {
      field.copyDelay = *c.copyDelay;
    } else {
      field.ignoredShortcuts.insert(Shortcut::copy);
    }
    const auto result = capture();
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->text(), formatted.text());
    EXPECT_EQ(result.caretOffset, 8);
    EXPECT_EQ(result.text->attributesAt(7).value(attr::bold).toBool(), c.copyDelay.has_value());
    EXPECT_EQ(result.formattingNotRead, !c.copyDelay);
    EXPECT_EQ(field.text, formatted);
    EXPECT_EQ(field.caret, 8);
    EXPECT_FALSE(field.selection);
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
  }
}

// A browser's paste reads the clipboard more than once, the last time ~30 ms after the first and
// later under load, and inserts what it read last: the marker stays on offer until the field's
// copy replaces it (the field handles its keys in order), so it lands and the undo takes it back.
TEST_F(AccessibilityManagerTest, AMarkerStaysOnOfferUntilThePasteHasReadIt) {
  for (const auto readsFor : {std::chrono::milliseconds(30), std::chrono::milliseconds(200)}) {
    SCOPED_TRACE(readsFor.count());
    SimTextField& field =
        desktop.open(QStringLiteral("Chromium"), AttributedText(QStringLiteral("Hello")), 2);
    field.pasteReadsFor = readsFor;
    const auto result = capture();
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->text(), QStringLiteral("Hello"));
    EXPECT_EQ(result.caretOffset, 2);
    EXPECT_EQ(field.text.text(), QStringLiteral("Hello"));
    EXPECT_EQ(field.caret, 2);
    EXPECT_EQ(field.selection, std::nullopt) << "the field is not left all selected";
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
  }
}

// The marker is Velto's working copy: marked for clipboard managers that read the hint, and on the
// clipboard only until the field's paste is done (its copy after the paste shows that): the
// user's clipboard goes back in between, not the marker.
TEST_F(AccessibilityManagerTest, TheMarkerIsMarkedAsNoneOfTheUsersAndGoesAfterItsPaste) {
  const ClipboardContents marker{
      {{QStringLiteral("text/plain"), AccessibilityManager::kMarker.toString().toUtf8()},
       Clipboard::secretHint()}};
  const ClipboardContents user{kUserClipboard};
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selection" : "caret");
    const qsizetype before = clipboard.writes().size();
    SimTextField& field =
        desktop.open(QStringLiteral("Mousepad"), AttributedText(QStringLiteral("Hello world")), 6);
    if (selected) field.selection = TextRange{6, 5};
    const auto result = capture();
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->text(), QStringLiteral("Hello world"));
    const QList<ClipboardContents> writes = clipboard.writes().mid(before);
    ASSERT_FALSE(writes.isEmpty());
    int markers = 0;
    for (qsizetype i = 0; i < writes.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(writes[i] == marker || writes[i] == user);
      if (writes[i] != marker) continue;
      ++markers;
      // With a selection the field pastes its own copy in place of the second marker, and the
      // marker goes on once more before that paste's undo.
      if (!selected) {
        EXPECT_EQ(writes.value(i + 1), user) << "the marker goes once pasted";
      }
    }
    EXPECT_GT(markers, 1);
    EXPECT_EQ(writes.last(), user);
  }
}

// A desktop of its own for each case of a table: the user's content on its clipboard, and a
// manager that leaves out no application.
struct OwnDesktop {
  OwnDesktop() { clipboard.offer(kUserClipboard); }
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  AccessibilityManager manager{clipboard, desktop, desktop, {}, &desktop};
};

// A copy that comes after its wait takes the clipboard from the user's put back: it is put back
// once more, however late it comes (the capture does not wait for it), unless Velto has written
// the clipboard since (a write-back's document), which the user's old clipboard never replaces.
// The field already holds the marker, so that it is copied again after the marker's undo: that
// copy comes after the capture.
TEST(AccessibilityManagerLateCopyTest, ALateCopyNeverKeepsTheClipboard) {
  struct Case {
    const char* name;
    std::chrono::milliseconds copyDelay;
    bool veltoWritesAfter;
  };
  const Case cases[] = {
      {"late", std::chrono::milliseconds(600), false},
      {"later than a second", std::chrono::milliseconds(1500), false},
      {"after a write of Velto's", std::chrono::milliseconds(600), true},
  };
  const QString text = QStringLiteral("a\u25CA\u25CAb");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnDesktop own;
    auto& [clipboard, desktop, manager] = own;
    SimTextField& field = desktop.open(QStringLiteral("Chromium"), AttributedText(text), 4);
    field.copyDelay = c.copyDelay;
    const quint64 owners = clipboard.ownerChanges();
    test::await(manager.getNSAttributedStringAllWithCursor());
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
    const QList<ClipboardRepresentation> document{{QStringLiteral("text/plain"), "document"}};
    if (c.veltoWritesAfter) clipboard.write(document);
    // Both select-all copies (the marked one, then the one that reads the field again) land.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard.ownerChanges() >= owners + 2; }, 4000));
    if (c.veltoWritesAfter) {
      // The late copy lands over Velto's document; the user's old clipboard is not put back.
      EXPECT_NE(clipboard.contents().representations, kUserClipboard);
    } else {
      EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
    }
    EXPECT_EQ(field.received.count(Shortcut::undo), 1) << "the marked copy showed the marker";
    EXPECT_EQ(field.text.text(), text);
  }
}

// The marked copy that comes after its usual wait still tells whether the marker landed: it is
// waited for (the field copies after its paste, so the copy shows the marker where it went in),
// the marker is taken back where it shows, and no undo goes to a field it never reached. A slow
// application's paste that comes after the wait for its fetch still finds the marker on offer.
TEST(AccessibilityManagerLateCopyTest, ALateMarkedCopyStillTakesTheMarkerBack) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    milliseconds copyDelay;
    milliseconds pasteDelay{0};
    bool pasteIgnored = false;  // the paste never reads the marker
    bool readOnly = false;      // it reads the marker and inserts nothing
  };
  const Case cases[] = {
      {"late", milliseconds(600)},
      {"later than a second", milliseconds(1500)},
      {"after a paste later than the wait for its fetch", milliseconds(0), milliseconds(700)},
      {"into a read-only field", milliseconds(600), milliseconds(0), false, true},
      {"after a paste that never came", milliseconds(600), milliseconds(0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnDesktop own;
    auto& [clipboard, desktop, manager] = own;
    SimTextField& field =
        desktop.open(QStringLiteral("Chromium"), AttributedText(QStringLiteral("Hello")), 2);
    field.copyDelay = c.copyDelay;
    field.pasteDelay = c.pasteDelay;
    field.readOnly = c.readOnly;
    if (c.pasteIgnored) field.ignoredShortcuts = {Shortcut::paste};
    const quint64 owners = clipboard.ownerChanges();
    const auto result = test::await(manager.getNSAttributedStringAllWithCursor());
    const bool lands = !c.pasteIgnored && !c.readOnly;
    EXPECT_EQ(field.text.text(), QStringLiteral("Hello")) << "the field is left as it was";
    // Both markers taken back where they landed (and the redo step's paste).
    EXPECT_EQ(field.received.count(Shortcut::undo), lands ? 3 : 0);
    if (lands) {
      ASSERT_TRUE(result.text);
      EXPECT_EQ(result.text->text(), QStringLiteral("Hello"));
      EXPECT_EQ(result.caretOffset, 2);
      EXPECT_EQ(field.caret, 2);
      EXPECT_EQ(field.selection, std::nullopt);
    }
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
    // Every copy of the field's (one per select all) has landed, and the clipboard is the user's.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return clipboard.ownerChanges() >= owners + field.received.count(Shortcut::selectAll);
        },
        4000));
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
  }
}

// A word processor's RTF that does not hold the characters of its own plain text is not read:
// the plain text's characters are the field's.
TEST_F(AccessibilityManagerTest, RichTextThatDisagreesWithThePlainTextIsNotTrusted) {
  SimTextField& field =
      desktop.open(QStringLiteral("AbiWord"), AttributedText(QStringLiteral("a 😀b")), 0);
  field.copyFormats = {QStringLiteral("text/rtf;wrong"), QStringLiteral("text/plain")};
  const auto result = capture();
  ASSERT_TRUE(result.text);
  EXPECT_EQ(result.text->text(), QStringLiteral("a 😀b"));
  EXPECT_TRUE(result.formattingNotRead);
  EXPECT_TRUE(log.contains(capture_log::rtfDisagrees()));
}

// AbiWord's RTF ends every copy with a paragraph break, the copy of the marker alone in an empty
// document included: the field's text ends as the plain text does.
TEST_F(AccessibilityManagerTest, AClosingParagraphBreakOnlyTheRtfHasIsNotTheFieldsText) {
  struct Case {
    const char16_t* text;
    qsizetype caret;
  };
  for (const Case& c : {Case{u"", 0}, Case{u"Hello", 5}, Case{u"Hello", 2}, Case{u"one\n", 4}}) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    SimTextField& field = desktop.open(QStringLiteral("AbiWord"), AttributedText(text), c.caret);
    field.copyFormats = {QStringLiteral("text/rtf;closed"), QStringLiteral("text/plain")};
    const auto result = capture();
    ASSERT_TRUE(result.text);
    EXPECT_EQ(result.text->text(), text);
    EXPECT_EQ(result.caretOffset, c.caret);
    EXPECT_EQ(field.text.text(), text);
  }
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
  EXPECT_TRUE(log.contains(capture_log::markerNotFound()));
  // The copy's select all is ended (the caret at the start, where the user's key would otherwise
  // replace the whole text), and the user told that the caret moved.
  EXPECT_FALSE(field.selection);
  EXPECT_TRUE(result.caretNotPutBack);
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
  EXPECT_EQ(field.received.count(Shortcut::undo), 3) << "both markers and the redo step's paste";
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

// Whichever step fails, the field keeps its text, caret and selection, and the clipboard what it
// held, nobody owning it included.
TEST_F(AccessibilityManagerTest, AFailedStepLeavesFieldAndClipboardAsTheyWere) {
  using enum Shortcut;
  struct Case {
    const char* step;
    std::function<void()> fail;
    QList<Shortcut> reached;  // what reached the field
    QString line;
    bool readsText = false;
    std::optional<qsizetype> caretOffset;
  };
  const Case cases[] = {
      {"the marker's clipboard write",
       [&] { clipboard.failNextWrite(); },
       {},
       capture_log::clipboardRefused()},
      {"the marker's paste", [&] { desktop.failPress(paste); }, {}, capture_log::pasteRefused()},
      // The application fetched the marker: the undo takes it back.
      {"select all",
       [&] { desktop.failPress(selectAll); },
       {paste, undo},
       capture_log::selectAllRefused()},
      {"the marked copy",
       [&] { desktop.failPress(copy); },
       {paste, selectAll, undo},
       capture_log::copyRefused()},
      {"undo, tried again",
       [&] { desktop.failPress(undo); },
       {paste, selectAll, copy, undo, copy, paste, undo, copy},
       capture_log::undoSent(),
       true,
       6},
      {"the copy before the second marker",
       [&] { desktop.failPress(copy, 2); },
       {paste, selectAll, copy, undo},
       capture_log::selectionCopyRefused()},
      {"the second marker's paste",
       [&] { desktop.failPress(paste, 2); },
       {paste, selectAll, copy, undo, copy},
       capture_log::pasteRefused()},
  };
  const TextRange world{6, 5};
  for (const Case& c : cases) {
    for (const auto& user : {kUserClipboard, QList<ClipboardRepresentation>()}) {
      SCOPED_TRACE(testing::Message() << c.step << (user.isEmpty() ? ", clipboard unowned" : ""));
      clipboard.offer(user);
      const AttributedText text(QStringLiteral("Hello world"), {{attr::bold, true}});
      SimTextField& field = desktop.open(QStringLiteral("Mousepad"), text, 11);
      field.selection = world;
      Log::Capture lines;
      c.fail();

      const auto result = capture();
      EXPECT_EQ(result.text.has_value(), c.readsText);
      if (c.readsText) {
        EXPECT_EQ(result.caretOffset, c.caretOffset);
      }
      EXPECT_TRUE(lines.contains(c.line));
      EXPECT_EQ(field.received, c.reached);
      EXPECT_EQ(field.text, text);
      EXPECT_EQ(field.caret, 11);
      EXPECT_EQ(field.selection, world);
      EXPECT_EQ(clipboard.contents().representations, user);
      EXPECT_EQ(clipboard.hasOwner(), !user.isEmpty());
    }
  }
}

// With no undo key to be had the marker stays in the field, but never in the captured text: the
// write-back would make it the user's.
TEST_F(AccessibilityManagerTest, AnUndoThatCannotBeSentKeepsTheMarkerOutOfTheText) {
  SimTextField& field =
      desktop.open(QStringLiteral("Mousepad"), AttributedText(QStringLiteral("Hello")), 2);
  desktop.failPress(Shortcut::undo);
  desktop.failPress(Shortcut::undo, 2);
  const auto result = capture();
  EXPECT_FALSE(result.text);
  EXPECT_EQ(result.caretOffset, 2);
  EXPECT_EQ(field.text.text(), QStringLiteral("He\u25CA\u25CAllo"));
  EXPECT_EQ(field.received,
            (QList<Shortcut>{Shortcut::paste, Shortcut::selectAll, Shortcut::copy}));
  EXPECT_TRUE(log.contains(capture_log::undoRefused()));
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

TEST_F(AccessibilityManagerTest, NothingCopiedGivesNothing) {
  SimTextField& field =
      desktop.open(QStringLiteral("Canvas"), AttributedText(QStringLiteral("Hello")), 2);
  field.copyFormats = {};
  const auto result = capture();
  EXPECT_FALSE(result.text);
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

// An application no row of the table names, off the bus: read with the marker, whose undone
// paste the field's own copy of a character beside the caret (or of the selection) replaces on
// the redo stack, so that the user's Redo right after the capture changes nothing; the caret and
// the selection are the user's. Its undo may keep the characters it gives back selected (a Qt
// editor's) or drop them (a word processor's).
TEST_F(AccessibilityManagerTest, AnApplicationNoOneMeasuredKeepsNoMarkerOnItsRedo) {
  AccessibilityManager tabled{clipboard, desktop,  desktop,
                              {},        &desktop, AccessibilityManager::editFreeRoadClasses()};
  struct Case {
    const char* name;
    const char16_t* text;
    qsizetype caret;
    std::optional<TextRange> selection;
    const char16_t* typedAndUndone = nullptr;  // the user's own step on the redo stack
  };
  const Case cases[] = {
      {"a caret between words", u"alpha hello beta", 11, std::nullopt},
      {"at the start", u"alpha hello beta", 0, std::nullopt},
      {"at the end, after a word undone", u"Hello world", 11, std::nullopt, u" zz"},
      {"on an empty line", u"one\n\ntwo", 4, std::nullopt},
      {"a selection inside a line", u"second paragraph", 7, TextRange{7, 4}},
  };
  for (const bool undoDropsSelection : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (undoDropsSelection ? ", undo drops it" : ""));
      const QString text = QString::fromUtf16(c.text);
      SimTextField& field =
          desktop.open(QStringLiteral("FeatherPad"), AttributedText(text), c.caret);
      field.undoDropsSelection = undoDropsSelection;
      if (c.typedAndUndone) {
        field.joinsOneCharacterInserts = true;  // the word is one undo step
        desktop.type(field, QString::fromUtf16(c.typedAndUndone));
        ASSERT_TRUE(test::await(desktop.press(Shortcut::undo)));
        desktop.release(Shortcut::undo);
        ASSERT_EQ(field.text.text(), text);
      }
      field.selection = c.selection;
      if (c.selection) field.caret = c.selection->location + c.selection->length;
      const qsizetype caret = field.caret;
      field.received.clear();
      log.clear();
      const auto result = test::await(tabled.getNSAttributedStringAllWithCursor());
      ASSERT_TRUE(result.text) << log.lines().join(u'\n').toStdString();
      EXPECT_EQ(result.text->text(), text);
      EXPECT_EQ(result.selection, c.selection);
      EXPECT_EQ(field.text.text(), text);
      if (!c.selection) EXPECT_EQ(field.caret, caret) << "the caret is where the user left it";
      EXPECT_EQ(field.selection, c.selection);
      desktop.redo(field);
      EXPECT_EQ(field.text.text(), text) << "Redo right after the capture changes nothing";
      EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
    }
  }
}

// AbiWord under load, its pastes late in two ways, and a key dropped. It answers pings before it
// handles a paste of its own copy, which then reads whatever the clipboard holds: the redo step's
// paste gets the field's own characters all the same. Its paste of the marker asks for each format
// it takes, one by one, before it reads one, and handles the keys that come meanwhile inside that
// paste: a select all and copy sent then would become what it pastes, a copy of the whole text, so
// nothing is sent while it keeps asking. Busy with the redo step's undo, it drops the key that
// comes next (the arrow that puts the caret back, the first Shift+Left that selects the selection
// again), though it has answered pings after the undo: the check's copy shows where that left the
// caret or the selection, and the key goes once more. The field ends as it was, and a Redo right
// after changes nothing.
TEST_F(AccessibilityManagerTest, AbiWordsLatePastesLeaveTheFieldAsItWas) {
  const QString text = QStringLiteral("first line, second\nlast");
  const struct {
    const char* name;
    std::function<void(SimTextField&)> busy;
  } moments[] = {
      {"the redo step's paste comes after the pings",
       [](SimTextField& field) {
         field.answersPingsBeforeItsPaste = true;
         field.pasteDelay = std::chrono::milliseconds(100);
       }},
      {"the marker's paste keeps asking for formats",
       [](SimTextField& field) { field.pasteAsksFor = std::chrono::milliseconds(900); }},
      {"the key after the redo step's undo is dropped",
       [](SimTextField& field) { field.dropsTheKeyAfterUndoingItsOwnPaste = true; }},
  };
  const struct {
    const char* name;
    qsizetype caret;
    std::optional<TextRange> selection;
  } cases[] = {
      {"a caret between words (the character after it pasted over)", 5, std::nullopt},
      {"a caret at a line's end (the character before it)", 18, std::nullopt},
      {"a word selected rightwards", 0, TextRange{6, 4}},
      {"a word selected leftwards", 10, TextRange{6, 4}},
  };
  for (const auto& moment : moments) {
    SCOPED_TRACE(moment.name);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SimTextField& field = desktop.open(QStringLiteral("AbiWord"), AttributedText(text), c.caret);
      field.selection = c.selection;
      field.undoDropsSelection = true;
      moment.busy(field);
      log.clear();
      const auto result = test::await(manager.captureWindow(field.window));
      ASSERT_TRUE(result) << log.lines().join(u'\n').toStdString();
      EXPECT_EQ(result->text->text(), text);
      EXPECT_EQ(result->selection, c.selection);
      EXPECT_FALSE(result->caretNotPutBack) << log.lines().join(u'\n').toStdString();
      EXPECT_TRUE(log.contains(capture_log::undoOwnCopy()));
      EXPECT_EQ(field.text.text(), text);
      EXPECT_EQ(field.selection, c.selection);
      if (!c.selection) EXPECT_EQ(field.caret, c.caret);
      desktop.redo(field);
      EXPECT_EQ(field.text.text(), text) << "Redo right after the capture changes nothing";
      EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
    }
  }
}

// A Chromium build under a class of its own ("Google-chrome") is known by the toolkit its bus
// names, and read by its copies with no edit; without the bus's word it is any other application.
TEST_F(AccessibilityManagerTest, AChromiumUnderAnotherClassIsKnownByItsToolkit) {
  AccessibilityManager tabled{clipboard, desktop,  desktop,
                              {},        &desktop, AccessibilityManager::editFreeRoadClasses()};
  desktop.busEnabled = true;
  const QString text = QStringLiteral("one two");
  SimTextField& field = desktop.open(QStringLiteral("Google-chrome"), AttributedText(text), 3);
  field.windowInstance = QStringLiteral("chromium (/home/user/profile)");
  field.toolkit = QStringLiteral("Chromium");
  const auto result = test::await(tabled.getNSAttributedStringAllWithCursor());
  ASSERT_TRUE(result.text);
  EXPECT_EQ(result.text->text(), text);
  EXPECT_EQ(result.caretOffset, 3);
  EXPECT_TRUE(log.contains(capture_log::readingByCopies()));
  EXPECT_FALSE(field.received.contains(Shortcut::paste)) << "nothing went into the field";

  field.toolkit.reset();
  field.received.clear();
  log.clear();
  test::await(tabled.getNSAttributedStringAllWithCursor());
  EXPECT_TRUE(log.contains(capture_log::applicationRow(QStringLiteral("Any other application"))));
  EXPECT_EQ(field.text.text(), text);
}

// A dialog off the bus (a file chooser, a question: its window says it is one) gets no key: its
// field is one of its own, and a key may choose a file or answer the question.
TEST_F(AccessibilityManagerTest, NoKeyGoesIntoADialogTheBusDoesNotShow) {
  SimTextField& dialog =
      desktop.open(QStringLiteral("Mousepad"), AttributedText(QStringLiteral("/home/user")), 10);
  dialog.dialog = true;
  const auto result = test::await(manager.captureWindow(dialog.window));
  ASSERT_FALSE(result);
  ASSERT_TRUE(result.error().as<CaptureError>());
  EXPECT_EQ(result.error().as<CaptureError>()->kind, CaptureError::Kind::noTextField);
  EXPECT_TRUE(dialog.received.isEmpty());
  EXPECT_TRUE(log.contains(capture_log::focusInDialog()));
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
  desktop.focus(&terminal);
  EXPECT_FALSE(test::await(manager.getNSAttributedStringAll()));
  EXPECT_TRUE(own.received.isEmpty());
  EXPECT_TRUE(terminal.received.isEmpty());
  EXPECT_EQ(log.lines().count(capture_log::noDrivableField()), 4);
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
}

TEST_F(AccessibilityManagerTest, OneDesktopOperationAtATime) {
  SimTextField& field =
      desktop.open(QStringLiteral("Mousepad"), AttributedText(QStringLiteral("Hello")), 1);
  // The first capture waits for the paste it reports late.
  desktop.setEventDelay(std::chrono::milliseconds(50));
  auto first = manager.getNSAttributedStringAllWithCursor();
  const auto second = test::await(manager.getNSAttributedStringAllWithCursor());
  EXPECT_FALSE(second.text);
  EXPECT_TRUE(log.contains(capture_log::anotherOperation()));
  const auto result = test::await(std::move(first));
  EXPECT_EQ(result.caretOffset, 1);
  EXPECT_EQ(field.text.text(), QStringLiteral("Hello"));
}

}  // namespace
}  // namespace velto
