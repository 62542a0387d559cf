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
  EXPECT_EQ(log.lines(), (QStringList{logline::kStoring.toString(), logline::kStored.toString(),
                                      logline::kStoredCursor.toString().arg(10).arg(0),
                                      logline::kElementRole.toString() + QStringLiteral("text"),
                                      logline::kElementPid.toString().arg(field.pid)}));
  ASSERT_TRUE(focus.getStoredElement());
  EXPECT_EQ(focus.getStoredElement()->window, field.window);
  EXPECT_EQ(focus.getStoredElement()->selectedRange, (TextRange{10, 0}));

  SimTextField& silent = desktop.open(QStringLiteral("Canvas"));
  silent.reportsCaret = false;
  silent.role.reset();
  focus.storeFocusedElement();
  EXPECT_EQ(focus.getStoredElement()->window, silent.window);
  EXPECT_FALSE(focus.getStoredElement()->selectedRange);
  EXPECT_TRUE(log.contains(logline::kCursorNotStored.toString()));
}

TEST_F(StoredFocusManagerTest, NoFocusedFieldClearsWhatWasStored) {
  desktop.open(QStringLiteral("Mousepad"));
  focus.storeFocusedElement();
  ASSERT_TRUE(focus.getStoredElement());

  for (const char* windowClass : {"XTerm", "velto", ""}) {
    SimTextField* next = nullptr;
    if (*windowClass) {
      next = &desktop.open(QString::fromLatin1(windowClass));
      next->ownWindow = QLatin1String(windowClass) == QLatin1String("velto");
    }
    desktop.focus(next);
    focus.storeFocusedElement();
    EXPECT_EQ(log.lines().last(), logline::kNothingFocused.toString());
    EXPECT_FALSE(focus.getStoredElement()) << windowClass;
  }

  desktop.open(QStringLiteral("Mousepad"));
  desktop.accessibilityGranted = false;
  focus.storeFocusedElement();
  EXPECT_EQ(log.lines().last(), logline::kNoAccessibility.toString());
  EXPECT_FALSE(focus.getStoredElement());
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
  EXPECT_TRUE(focus.getStoredElement()) << "kept for a later attempt";

  field.windowOpen = false;
  EXPECT_FALSE(focus.refocusStoredElement());
  EXPECT_EQ(log.lines().last(), logline::kStoredElementGoneForRefocus.toString());
  EXPECT_FALSE(focus.getStoredElement());
}

}  // namespace
}  // namespace velto
