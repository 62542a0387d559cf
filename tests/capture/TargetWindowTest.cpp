#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTest>
#include <chrono>
#include <functional>

#include "TestSupport.h"
#include "capture/AccessibilityManager.h"
#include "capture/CaptureError.h"
#include "capture/LogLines.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "core/Log.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"

namespace velto {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

const QList<ClipboardRepresentation> kUserClipboard{
    {QStringLiteral("text/plain"), "the user's own text"}};
const QString kDocument = QStringLiteral("Hello world");

// Keys go to the desktop, but right after the chosen press of a shortcut another window comes to
// the front, as when the user clicks elsewhere during a capture.
class InterruptedKeys final : public KeySender {
 public:
  explicit InterruptedKeys(SimDesktop& desktop) : desktop_(desktop) {}

  void interruptAfter(Shortcut shortcut, int occurrence, SimTextField* other) {
    shortcut_ = shortcut;
    pressesLeft_ = occurrence;
    other_ = other;
  }

  QCoro::Task<Result<>> press(Shortcut shortcut) override {
    auto pressed = co_await desktop_.press(shortcut);
    if (other_ && shortcut == shortcut_ && --pressesLeft_ == 0) {
      desktop_.focus(std::exchange(other_, nullptr));
    }
    co_return pressed;
  }
  bool release(Shortcut shortcut) override { return desktop_.release(shortcut); }

 private:
  SimDesktop& desktop_;
  Shortcut shortcut_ = Shortcut::paste;
  int pressesLeft_ = 0;
  SimTextField* other_ = nullptr;
};

class TargetWindowTest : public testing::Test {
 protected:
  TargetWindowTest() {
    clipboard.offer(kUserClipboard);
    other = &desktop.open(QStringLiteral("Notes"), AttributedText(QStringLiteral("other text")), 2);
    field = &desktop.open(QStringLiteral("Mousepad"), AttributedText(kDocument), 5);
    storedFocus.storeFocusedElement();
  }

  static std::optional<CaptureError::Kind> kindOf(const Result<>& result) {
    if (result) return std::nullopt;
    const auto* error = result.error().as<CaptureError>();
    return error ? std::optional(error->kind) : std::nullopt;
  }

  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  InterruptedKeys keys{desktop};
  StoredFocusManager storedFocus{desktop, desktop, {}};
  AccessibilityManager capture{clipboard, keys, desktop, {}};
  TargetWindow target{{clipboard, keys, desktop, storedFocus, capture}};
  SimTextField* other = nullptr;
  SimTextField* field = nullptr;
  Log::Capture log;
};

TEST_F(TargetWindowTest, CapturesTheStoredWindowEvenWhenAnotherIsInFront) {
  desktop.focus(other);
  const auto captured = test::await(target.capture());
  ASSERT_TRUE(captured);
  ASSERT_TRUE(captured->text);
  EXPECT_EQ(captured->text->text(), kDocument);
  EXPECT_EQ(captured->caretOffset, 5);
  EXPECT_TRUE(other->received.isEmpty());
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);

  desktop.focus(other);
  EXPECT_TRUE(test::await(target.refocus()));
  EXPECT_EQ(desktop.focused(), field);
}

// Another window in front of a shortcut stops the capture there: no key reaches that window, the
// field keeps its text (a marker already pasted is undone in the target, brought back once) and
// the user's clipboard comes back. Before the undo itself the target is brought back and the
// capture goes on.
TEST_F(TargetWindowTest, AnotherWindowInFrontStopsTheCaptureBeforeItsNextShortcut) {
  struct Case {
    Shortcut after;  // the window changes right after this key
    int occurrence;
    bool succeeds;
  };
  const Case cases[] = {
      {Shortcut::paste, 1, false},      // before the select all
      {Shortcut::selectAll, 1, false},  // before the copy
      {Shortcut::copy, 1, true},        // before the undo: sent back once
      {Shortcut::undo, 1, false},       // before the copy in front of the second marker
      {Shortcut::copy, 3, true},        // before the second marker's undo: sent back once
      // Nothing selected: the second marker's undo, before the redo step, which stops there.
      {Shortcut::undo, 2, false},
      // The redo step's own paste over a character beside the caret, before its undo: sent back.
      {Shortcut::paste, 3, true},
  };
  for (const Case& c : cases) {
    const std::string name =
        std::to_string(static_cast<int>(c.after)) + "#" + std::to_string(c.occurrence);
    field->text = AttributedText(kDocument);
    field->caret = 5;
    field->selection.reset();
    other->received.clear();
    desktop.focus(field);
    keys.interruptAfter(c.after, c.occurrence, other);

    const auto captured = test::await(target.capture());
    const Result<> outcome = captured ? Result<>{} : Result<>(fail(captured.error()));
    EXPECT_EQ(kindOf(outcome),
              c.succeeds ? std::nullopt : std::optional(CaptureError::Kind::windowChanged))
        << name;
    EXPECT_EQ(field->text.text(), kDocument) << name;
    EXPECT_TRUE(other->received.isEmpty()) << name;
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard) << name;
  }
}

TEST_F(TargetWindowTest, AWindowThatCannotBeBroughtBackIsNeverDriven) {
  desktop.focus(other);
  desktop.setActivationDelay(std::nullopt);
  const auto captured = test::await(target.capture());
  ASSERT_FALSE(captured);
  EXPECT_EQ(captured.error().as<CaptureError>()->kind, CaptureError::Kind::windowChanged);
  const auto written = test::await(target.writeBack({{QStringLiteral("text/plain"), "new"}}));
  EXPECT_EQ(kindOf(written), CaptureError::Kind::windowChanged);
  EXPECT_EQ(kindOf(test::await(target.refocus())), CaptureError::Kind::windowChanged);
  EXPECT_TRUE(other->received.isEmpty());
  EXPECT_TRUE(field->received.isEmpty());
  EXPECT_EQ(clipboard.contents().representations,
            (QList<ClipboardRepresentation>{{QStringLiteral("text/plain"), "new"}}))
      << "the document waits on the clipboard";
}

TEST_F(TargetWindowTest, AWriteBackWaitsForTheRunningCaptureAndPastesAfterIt) {
  // The capture waits for each paste and copy it reports late.
  desktop.setEventDelay(30ms);
  auto capturing = target.capture();
  const QList<ClipboardRepresentation> document{{QStringLiteral("text/plain"), "Hello there"}};
  auto writing = target.writeBack(document);
  const ClipboardContents written{document};
  EXPECT_FALSE(clipboard.writes().contains(written)) << "the write-back waits for its turn";

  const auto captured = test::await(std::move(capturing));
  ASSERT_TRUE(captured);
  EXPECT_EQ(captured->text->text(), kDocument);
  EXPECT_TRUE(test::await(std::move(writing)));
  EXPECT_EQ(field->text.text(), QStringLiteral("Hello there"));
  EXPECT_EQ(clipboard.contents().representations, document) << "the clipboard keeps the document";
}

// A browser copies on a later turn, and a copy of the capture's may come after it: the user's
// clipboard is kept over it for a moment. A write-back right after the capture keeps its document
// over that copy in the same way, so that its paste, which reads the clipboard again a little
// later, inserts the document, not the field's own copy of what it held.
TEST_F(TargetWindowTest, AWriteBackRightAfterACaptureKeepsItsDocumentOverTheFieldsLateCopy) {
  AccessibilityManager byCopies{clipboard, keys,    desktop,
                                {},        nullptr, AccessibilityManager::editFreeRoadClasses()};
  TargetWindow browser{{clipboard, keys, desktop, storedFocus, byCopies}};
  SimTextField& page = desktop.open(u"Chromium"_s, AttributedText(kDocument), 5);
  storedFocus.storeFocusedElement();
  const auto captured = test::await(browser.capture());
  ASSERT_TRUE(captured);
  EXPECT_EQ(captured->text->text(), kDocument);
  EXPECT_TRUE(log.contains(capture_log::readingByCopies()));
  EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
  // The field copies once more (the last copy of a burst), after the write-back's document is on
  // the clipboard and its paste's first read.
  page.copyDelay = 40ms;
  page.pasteReadsFor = 100ms;
  ASSERT_TRUE(test::await(desktop.press(Shortcut::copy)));
  const QList<ClipboardRepresentation> document{{u"text/plain"_s, "Hello there"}};
  EXPECT_TRUE(test::await(browser.writeBack(document)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return page.text.text() == u"Hello there"_s; }, 2000))
      << page.text.text().toStdString();
  EXPECT_EQ(clipboard.contents().representations, document) << "the clipboard keeps the document";
}

// A capture that reads nothing says why; the clipboard stays as it was, and so does the field,
// but where no copy came to show the marker in it: then no undo is sent, since it could take back
// the user's own edit instead.
TEST_F(TargetWindowTest, ACaptureThatReadsNothingSaysWhy) {
  struct Case {
    const char* step;
    std::function<void()> fail;
    CaptureError::Kind kind;
    bool markerSeen = true;
  };
  const Case cases[] = {
      {"the marker's write", [&] { clipboard.failNextWrite(); },
       CaptureError::Kind::clipboardRefused},
      {"the marker's paste", [&] { desktop.failPress(Shortcut::paste); },
       CaptureError::Kind::keysRefused},
      {"a copy that never comes", [&] { field->ignoredShortcuts.insert(Shortcut::copy); },
       CaptureError::Kind::timedOut, false},
  };
  for (const Case& c : cases) {
    field->ignoredShortcuts.clear();
    field->received.clear();
    c.fail();
    const auto captured = test::await(target.capture());
    ASSERT_FALSE(captured) << c.step;
    ASSERT_TRUE(captured.error().as<CaptureError>()) << c.step;
    EXPECT_EQ(captured.error().as<CaptureError>()->kind, c.kind) << c.step;
    if (c.markerSeen) {
      EXPECT_EQ(field->text.text(), kDocument) << c.step;
    } else {
      EXPECT_EQ(field->received.count(Shortcut::undo), 0) << c.step;
    }
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard) << c.step;
  }
}

// Over something that takes no text (a dialog's list of files, where a paste opens the location
// field and select all chooses every file) the capture fails as such: the window then tells it,
// and no empty document stands for it. Where the bus shows the focus on such a control no key is
// sent at all; off the bus, once the marked copy shows neither the marker nor any text, nothing
// more is: no undo, no second marker, no select all.
// Chromium pastes a document over its field selected whole into the block the selection began
// in. There Apply selects only the changed part with the arrows, checks it by a copy and pastes
// the part over it, one step for the user's undo; the clipboard then holds the document. Where the
// field no longer holds what was read there, or the application's row pastes whole documents,
// the whole field is pasted over.
TEST(TargetWindowChangedPartTest, OnlyTheChangedPartIsPastedWhereTheApplicationNeedsIt) {
  const QString read = QStringLiteral("We will recieve the desks");
  const QString document = QStringLiteral("We will receive the desks");
  const struct {
    const char* name;
    const char* windowClass;
    QString fieldHolds;
    bool partPasted;
  } cases[] = {
      {"Chromium", "chromium", read, true},
      {"Chromium, the field changed since", "chromium", u"Well, we will recieve the desks"_s,
       false},
      {"an application that pastes whole documents", "Mousepad", read, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryClipboard clipboard;
    SimDesktop desktop{clipboard};
    StoredFocusManager storedFocus{desktop, desktop, {}};
    AccessibilityManager capture{clipboard, desktop, desktop,
                                 {},        nullptr, AccessibilityManager::editFreeRoadClasses()};
    TargetWindow target{{clipboard, desktop, desktop, storedFocus, capture}};
    Log::Capture log;
    SimTextField& field =
        desktop.open(QString::fromUtf8(c.windowClass), AttributedText(c.fieldHolds), 3);
    storedFocus.storeFocusedElement();
    const ChangedPart changed{read, 10, 3, {{u"text/plain"_s, "cei"}}};
    const QList<ClipboardRepresentation> whole{{u"text/plain"_s, document.toUtf8()}};
    const auto written = test::await(target.writeBack(whole, std::nullopt, changed));
    ASSERT_TRUE(written) << written.error().description().toStdString();
    EXPECT_EQ(field.text.text(), document);
    EXPECT_EQ(log.contains(capture_log::partSelected()), c.partPasted);
    EXPECT_EQ(clipboard.readText(), document) << "the clipboard holds the document";
    ASSERT_TRUE(test::await(desktop.press(Shortcut::undo)));
    EXPECT_EQ(field.text.text(), c.fieldHolds) << "one undo gives the field back";
  }
}

TEST(TargetWindowNoTextFieldTest, NoKeyGoesOnWhereTheFocusTakesNoText) {
  using enum Shortcut;
  struct Case {
    const char* name;
    bool bus;
    QList<Shortcut> keys;
  };
  const Case cases[] = {
      {"the bus shows a table", true, {}},
      {"off the bus", false, {paste, selectAll, copy}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryClipboard clipboard;
    clipboard.offer(kUserClipboard);
    SimDesktop desktop{clipboard};
    desktop.busEnabled = c.bus;
    StoredFocusManager storedFocus{desktop, desktop, {}};
    AccessibilityManager capture{clipboard, desktop, desktop, {}, &desktop};
    TargetWindow target{{clipboard, desktop, desktop, storedFocus, capture, &desktop}};
    SimTextField& files = desktop.open(QStringLiteral("Mousepad"));
    files.busControl = QStringLiteral("table");
    files.ignoredShortcuts = {paste};
    files.emptyCopyTakesClipboard = true;
    storedFocus.storeFocusedElement();
    const quint64 owners = clipboard.ownerChanges();
    Log::Capture log;

    const auto captured = test::await(target.capture());
    ASSERT_FALSE(captured);
    ASSERT_TRUE(captured.error().as<CaptureError>());
    EXPECT_EQ(captured.error().as<CaptureError>()->kind, CaptureError::Kind::noTextField);
    EXPECT_EQ(files.received, c.keys);
    EXPECT_EQ(clipboard.contents().representations, kUserClipboard);
    if (c.bus) {
      EXPECT_EQ(clipboard.ownerChanges(), owners) << "the clipboard is never touched";
      EXPECT_TRUE(log.contains(capture_log::focusOnControl(QStringLiteral("table"))));
    } else {
      EXPECT_TRUE(log.contains(capture_log::nothingOfItsOwn()));
    }
  }
}

}  // namespace
}  // namespace velto
