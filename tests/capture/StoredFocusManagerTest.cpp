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
  ASSERT_TRUE(focus.storedElement());
  EXPECT_EQ(focus.storedElement()->window, field.window);
  EXPECT_EQ(focus.storedElement()->selectedRange, (TextRange{10, 0}));
  EXPECT_EQ(log.lines(), (QStringList{logline::kStoring.toString(), logline::kStored.toString(),
                                      logline::kStoredCursor.toString().arg(10).arg(0),
                                      logline::kElementRole.toString() + QStringLiteral("text"),
                                      logline::kElementPid.toString().arg(field.pid)}));

  SimTextField& silent = desktop.open(QStringLiteral("Canvas"));
  silent.reportsCaret = false;
  silent.role.reset();
  focus.storeFocusedElement();
  EXPECT_EQ(focus.storedElement()->window, silent.window);
  EXPECT_FALSE(focus.storedElement()->selectedRange);
  EXPECT_TRUE(log.contains(logline::kCursorNotStored.toString()));
}

TEST_F(StoredFocusManagerTest, NoFocusedFieldClearsWhatWasStored) {
  desktop.open(QStringLiteral("Mousepad"));
  focus.storeFocusedElement();
  ASSERT_TRUE(focus.storedElement());

  for (const char* windowClass : {"XTerm", "velto", ""}) {
    SimTextField* next = nullptr;
    if (*windowClass) {
      next = &desktop.open(QString::fromLatin1(windowClass));
      next->ownWindow = QLatin1String(windowClass) == QLatin1String("velto");
    }
    desktop.focus(next);
    focus.storeFocusedElement();
    EXPECT_FALSE(focus.storedElement()) << windowClass;
    EXPECT_EQ(log.lines().last(), logline::kNothingFocused.toString());
  }

  desktop.open(QStringLiteral("Mousepad"));
  desktop.accessibilityGranted = false;
  focus.storeFocusedElement();
  EXPECT_FALSE(focus.storedElement());
  EXPECT_EQ(log.lines().last(), logline::kNoAccessibility.toString());
}

TEST_F(StoredFocusManagerTest, AClosedWindowIsForgotten) {
  SimTextField& field = desktop.open(QStringLiteral("Mousepad"));
  focus.storeFocusedElement();
  ASSERT_TRUE(focus.getStoredElement());
  field.windowOpen = false;
  EXPECT_FALSE(focus.getStoredElement());
  EXPECT_EQ(log.lines().last(), logline::kStoredElementGone.toString());
  EXPECT_FALSE(focus.getStoredElement());
  EXPECT_EQ(log.lines().last(), logline::kNoStoredElement.toString());
}

TEST_F(StoredFocusManagerTest, RefocusBringsTheApplicationBackOrSaysWhyNot) {
  {
    Log::Capture nothingStored;
    EXPECT_EQ(focus.refocusStoredElement().error(), Error(FocusManagerError{}));
    EXPECT_EQ(nothingStored.lines(), QStringList{logline::kRefocusing.toString()});
  }

  SimTextField& field = desktop.open(QStringLiteral("Mousepad"));
  focus.storeFocusedElement();
  desktop.focus(nullptr);
  ASSERT_TRUE(focus.refocusStoredElement());
  EXPECT_EQ(desktop.focused(), &field);
  EXPECT_EQ(log.lines().last(), logline::kRefocused.toString());

  field.processRunning = false;
  EXPECT_FALSE(focus.refocusStoredElement());
  EXPECT_EQ(log.lines().last(), logline::kNoRunningApplication.toString());
  EXPECT_TRUE(focus.storedElement()) << "kept for a later attempt";

  field.windowOpen = false;
  EXPECT_FALSE(focus.refocusStoredElement());
  EXPECT_EQ(log.lines().last(), logline::kStoredElementGoneForRefocus.toString());
  EXPECT_FALSE(focus.storedElement());
}

}  // namespace
}  // namespace velto
