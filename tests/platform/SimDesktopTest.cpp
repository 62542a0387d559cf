#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "TestSupport.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

// When the desktop reports an event, against how long the caller waits for it.
struct Timing {
  const char* name;
  std::optional<milliseconds> delay;
  milliseconds timeout;
  bool resolves;
};
const Timing kTimings[] = {
    {"at once", 0ms, 10s, true},
    {"late, within the bound", 30ms, 10s, true},
    {"late, beyond the bound", 300ms, 30ms, false},
    {"never", std::nullopt, 30ms, false},
};

// A desktop with an editor holding "Hello" (caret at the end) and a second window that has the
// focus until the test moves it.
struct Desktop {
  Desktop() { editor.copyFormats = {u"text/plain"_s}; }

  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  SimTextField& other = desktop.open(u"Other"_s);
  SimTextField& editor = desktop.open(u"Editor"_s, AttributedText(u"Hello"_s), 5);
};

// The key's effect comes at once; the wait ends on the event that reports it, or at its bound.
// A late event still comes after a wait that gave up.
void checkWait(const Timing& timing, const std::function<void(Desktop&)>& act,
               const std::function<bool(Desktop&)>& effect,
               const std::function<QCoro::Task<bool>(Desktop&, milliseconds)>& wait) {
  SCOPED_TRACE(timing.name);
  Desktop d;
  d.desktop.setEventDelay(timing.delay);
  act(d);
  EXPECT_TRUE(effect(d));
  QCoro::Task<bool> waiting = wait(d, timing.timeout);
  EXPECT_EQ(waiting.isReady(), timing.delay == 0ms) << "resolves at once when it already holds";
  EXPECT_EQ(test::await(std::move(waiting)), timing.resolves);
  if (timing.delay && !timing.resolves) {
    EXPECT_TRUE(test::await(wait(d, 10s))) << "the late event came after all";
  }
}

TEST(SimDesktopEvents, APastesFetchIsReportedAsTheDesktopIsTold) {
  for (const Timing& timing : kTimings) {
    checkWait(
        timing,
        [](Desktop& d) {
          d.clipboard.writeText(u"◊"_s);
          EXPECT_TRUE(test::await(d.desktop.press(Shortcut::paste)));
        },
        [](Desktop& d) { return d.editor.text.text() == u"Hello◊"_s; },
        [](Desktop& d, milliseconds timeout) { return d.clipboard.awaitFetch(timeout, timeout); });
  }
}

TEST(SimDesktopEvents, ACopysNewOwnerIsReportedAsTheDesktopIsTold) {
  for (const Timing& timing : kTimings) {
    checkWait(
        timing,
        [](Desktop& d) {
          d.clipboard.writeText(u"ours"_s);
          EXPECT_TRUE(test::await(d.desktop.press(Shortcut::selectAll)));
          EXPECT_TRUE(test::await(d.desktop.press(Shortcut::copy)));
        },
        [](Desktop& d) { return d.clipboard.readText() == u"Hello"_s; },
        [](Desktop& d, milliseconds timeout) { return d.clipboard.awaitOwnerChange(0, timeout); });
  }
}

TEST(SimDesktopEvents, AnActivationComesAsTheDesktopIsTold) {
  for (const Timing& timing : kTimings) {
    SCOPED_TRACE(timing.name);
    Desktop d;
    d.desktop.setActivationDelay(timing.delay);
    ASSERT_TRUE(d.desktop.activate(d.other.window));
    QCoro::Task<bool> waiting = d.desktop.awaitActive(d.other.window, timing.timeout);
    EXPECT_EQ(waiting.isReady(), timing.delay == 0ms);
    EXPECT_EQ(test::await(std::move(waiting)), timing.resolves);
    if (timing.delay && !timing.resolves) {
      EXPECT_TRUE(test::await(d.desktop.awaitActive(d.other.window, 10s)));
    }
    EXPECT_EQ(d.desktop.focused() == &d.other, timing.delay.has_value());
  }
}

// A fetch reported late belongs to what was on offer when the paste fetched it.
TEST(SimDesktopEvents, ALateFetchOfAnOlderWriteIsNotReported) {
  Desktop d;
  d.desktop.setEventDelay(30ms);
  d.clipboard.writeText(u"◊"_s);
  ASSERT_TRUE(test::await(d.desktop.press(Shortcut::paste)));
  d.clipboard.writeText(u"next"_s);
  EXPECT_FALSE(test::await(d.clipboard.awaitFetch(300ms, 300ms)));
}

}  // namespace
}  // namespace velto
