/*
 * Checks StoredFocusManager against a simulated desktop passed for both of its desktop arguments,
 * with the window class xterm excluded. storeFocusedElement records the focused field, and each
 * later call replaces or clears what was stored; getStoredElement checks the stored window is
 * still open, and refocusStoredElement brings the stored application back. The outcome is read
 * both from what is stored and from the log lines captured meanwhile.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "capture/LogLines.h"
#include "capture/StoredFocusManager.h"
#include "core/Log.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"

namespace velto {
namespace {

class StoredFocusManagerTest : public testing::Test {
 protected:
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  StoredFocusManager focus{desktop, desktop, {"xterm"}};
  Log::Capture log;
};

TEST_F(StoredFocusManagerTest, StoresTheFocusedFieldAndItsCaret) {
  SimTextField& field =
      desktop.open(QStringLiteral("Mousepad"), AttributedText(QStringLiteral("0123456789abc")), 10);
  focus.storeFocusedElement();
  ASSERT_TRUE(focus.getStoredElement());
  EXPECT_EQ(focus.getStoredElement()->window, field.window);
  // A caret with nothing selected is stored as the range {10, 0}, at offset 10.
  EXPECT_EQ(focus.getStoredElement()->selectedRange, (TextRange{10, 0}));
  EXPECT_EQ(focus.getStoredElement()->role, QStringLiteral("text"));
  EXPECT_EQ(focus.getStoredElement()->pid, field.pid);

  SimTextField& silent = desktop.open(QStringLiteral("Canvas"));
  silent.reportsCaret = false;
  silent.role.reset();
  // A field that reports no caret and no role is still stored by its window, with no range, and
  // the missing caret is logged.
  focus.storeFocusedElement();
  EXPECT_EQ(focus.getStoredElement()->window, silent.window);
  EXPECT_FALSE(focus.getStoredElement()->selectedRange);
  EXPECT_TRUE(log.contains(capture_log::cursorNotStored()));
}

TEST_F(StoredFocusManagerTest, NoFocusedFieldClearsWhatWasStored) {
  desktop.open(QStringLiteral("Mousepad"));
  focus.storeFocusedElement();
  ASSERT_TRUE(focus.getStoredElement());

  // XTerm is excluded by the lower-case xterm entry, so the match ignores case; velto is marked as
  // the application's own window; the empty class focuses nothing.
  for (const char* windowClass : {"XTerm", "velto", ""}) {
    SimTextField* next = nullptr;
    if (*windowClass) {
      next = &desktop.open(QString::fromLatin1(windowClass));
      next->ownWindow = QLatin1String(windowClass) == QLatin1String("velto");
    }
    desktop.focus(next);
    log.clear();
    focus.storeFocusedElement();
    EXPECT_TRUE(log.contains(capture_log::nothingFocused()));
    EXPECT_FALSE(focus.getStoredElement()) << windowClass;
    // Only an excluded window of another application is named (the prompt window says why).
    const bool excluded = QLatin1String(windowClass) == QLatin1String("XTerm");
    EXPECT_EQ(focus.excludedElement().has_value(), excluded) << windowClass;
    if (excluded) EXPECT_EQ(focus.excludedElement()->windowClass, QStringLiteral("XTerm"));
  }

  desktop.open(QStringLiteral("Mousepad"));
  // Without accessibility nothing is stored, even with a field focused.
  desktop.accessibilityGranted = false;
  log.clear();
  focus.storeFocusedElement();
  EXPECT_FALSE(focus.getStoredElement());
  EXPECT_TRUE(log.contains(capture_log::noAccessibility()));
}

TEST_F(StoredFocusManagerTest, AClosedWindowIsForgotten) {
  SimTextField& field = desktop.open(QStringLiteral("Mousepad"));
  focus.storeFocusedElement();
  ASSERT_TRUE(focus.getStoredElement());
  // Said once, when it is found gone; then there is nothing stored.
  field.windowOpen = false;
  // The closed window is found on this read, which drops the stored element.
  EXPECT_FALSE(focus.getStoredElement());
  EXPECT_TRUE(log.contains(capture_log::storedElementGone()));
  log.clear();
  EXPECT_FALSE(focus.getStoredElement());
  EXPECT_FALSE(log.contains(capture_log::storedElementGone()));
  EXPECT_TRUE(log.contains(capture_log::noStoredElement()));
}

TEST_F(StoredFocusManagerTest, RefocusBringsTheApplicationBackOrSaysWhyNot) {
  {
    Log::Capture nothingStored;
    // With nothing stored, the only line logged is that of the attempt.
    EXPECT_EQ(focus.refocusStoredElement().error(), Error(FocusManagerError{}));
    EXPECT_EQ(nothingStored.lines(), QStringList{capture_log::refocusing()});
  }

  SimTextField& field = desktop.open(QStringLiteral("Mousepad"));
  focus.storeFocusedElement();
  desktop.focus(nullptr);
  ASSERT_TRUE(focus.refocusStoredElement());
  EXPECT_EQ(desktop.focused(), &field);

  // The error is the same for every reason: the log alone tells which.
  field.processRunning = false;
  EXPECT_FALSE(focus.refocusStoredElement());
  EXPECT_TRUE(log.contains(capture_log::noRunningApplication()));
  EXPECT_TRUE(focus.getStoredElement()) << "kept for a later attempt";

  // A closed window, unlike a stopped process, also drops what was stored.
  field.windowOpen = false;
  EXPECT_FALSE(focus.refocusStoredElement());
  EXPECT_TRUE(log.contains(capture_log::storedElementGoneForRefocus()));
  EXPECT_FALSE(focus.getStoredElement());
}

}  // namespace
}  // namespace velto
