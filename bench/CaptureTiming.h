#pragma once

// The time a capture takes, and where a capture through the bus spends it.
#include <QCoroTask>
#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "platform/AccessibilityBus.h"
#include "platform/KeySender.h"

namespace velto::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The steps of a capture that reads the field on the bus, as they happen; the bus's check for a
// field (focusedField, focusedControl, toolkit) also in a capture that then reads it otherwise.
enum class Step { focusedField, focusedControl, toolkit, read, select, selectAllPressed };

class Timeline {
 public:
  struct Event {
    Step step;
    double from;
    double to;
  };
  void begin() {
    events_.clear();
    start_ = Clock::now();
  }
  double now() const { return msSince(start_); }
  void add(Step step, double from) { events_.push_back(Event{step, from, now()}); }
  const std::vector<Event>& events() const { return events_; }

 private:
  Clock::time_point start_ = Clock::now();
  std::vector<Event> events_;
};

// The desktop's bus as the capture uses it, each call's time noted.
class TimedBus final : public AccessibilityBus {
 public:
  TimedBus(AccessibilityBus& bus, Timeline& timeline) : bus_(bus), timeline_(timeline) {}

  QCoro::Task<std::optional<bool>> isEnabled() override { return bus_.isEnabled(); }
  QCoro::Task<bool> enable() override { return bus_.enable(); }

  QCoro::Task<std::optional<AccessibleField>> focusedField(qint64 pid) override {
    const double from = timeline_.now();
    std::optional<AccessibleField> field = co_await bus_.focusedField(pid);
    timeline_.add(Step::focusedField, from);
    co_return field;
  }
  QCoro::Task<std::optional<QString>> focusedControl(qint64 pid) override {
    const double from = timeline_.now();
    std::optional<QString> control = co_await bus_.focusedControl(pid);
    timeline_.add(Step::focusedControl, from);
    co_return control;
  }
  QCoro::Task<std::optional<QString>> toolkitOf(qint64 pid) override {
    const double from = timeline_.now();
    std::optional<QString> toolkit = co_await bus_.toolkitOf(pid);
    timeline_.add(Step::toolkit, from);
    co_return toolkit;
  }
  QCoro::Task<std::optional<AccessibleFieldState>> read(AccessibleField field) override {
    const double from = timeline_.now();
    std::optional<AccessibleFieldState> state = co_await bus_.read(std::move(field));
    timeline_.add(Step::read, from);
    co_return state;
  }
  QCoro::Task<bool> select(AccessibleField field, qsizetype caret,
                           std::optional<TextRange> selection) override {
    const double from = timeline_.now();
    const bool selected = co_await bus_.select(std::move(field), caret, selection);
    timeline_.add(Step::select, from);
    co_return selected;
  }

 private:
  AccessibilityBus& bus_;
  Timeline& timeline_;
};

// The keys as the capture sends them; the moment its select all goes out is noted.
class TimedKeys final : public KeySender {
 public:
  TimedKeys(KeySender& keys, Timeline& timeline) : keys_(keys), timeline_(timeline) {}

  QCoro::Task<Result<>> press(Shortcut shortcut) override {
    if (shortcut == Shortcut::selectAll) timeline_.add(Step::selectAllPressed, timeline_.now());
    Result<> pressed = co_await keys_.press(shortcut);
    co_return pressed;
  }
  bool release(Shortcut shortcut) override { return keys_.release(shortcut); }

 private:
  KeySender& keys_;
  Timeline& timeline_;
};

// Where a capture through the bus spent its time: before its first call on the bus (taking the
// desktop guard, the target's activation), finding the focused field, reading it; for the
// formatting, saving the user's clipboard (until the select all's keys go out), the select all
// and copy (until the caret is put back), putting the caret and selection back; and the rest
// after the last call on the bus (the user's clipboard back).
struct Breakdown {
  static constexpr std::array kColumns{"before",          "focusedField", "read", "save clipboard",
                                       "select all+copy", "select",       "after"};
  std::array<double, kColumns.size()> ms{};

  static std::optional<Breakdown> of(const std::vector<Timeline::Event>& events, double total) {
    const auto first = std::ranges::find(events, Step::focusedField, &Timeline::Event::step);
    if (first == events.end()) return std::nullopt;
    Breakdown breakdown;
    auto& [before, focused, read, save, copy, select, after] = breakdown.ms;
    before = first->from;
    double lastEnd = 0;  // of the latest call on the bus
    std::optional<double> selectAll;
    for (const Timeline::Event& event : events) {
      const double took = event.to - event.from;
      switch (event.step) {
        case Step::focusedField:
        case Step::focusedControl:
        case Step::toolkit:
          focused += took;
          break;
        case Step::read:
          read += took;
          break;
        case Step::select:
          // The first select after the select all ends the copy.
          if (selectAll && copy == 0) copy = event.from - *selectAll;
          select += took;
          break;
        case Step::selectAllPressed:
          if (!selectAll) {
            selectAll = event.from;
            save = event.from - lastEnd;
          }
          continue;
      }
      lastEnd = event.to;
    }
    if (selectAll && copy == 0) {
      copy = total - *selectAll;
      lastEnd = total;
    }
    after = total - lastEnd;
    return breakdown;
  }
};

// How long a capture that did not read the field on the bus spent asking the bus whether it shows
// the field (or a control instead, or the application's toolkit) before it took another road.
inline double busCheckOf(const std::vector<Timeline::Event>& events) {
  double ms = 0;
  for (const Timeline::Event& event : events) {
    if (event.step == Step::focusedField || event.step == Step::focusedControl ||
        event.step == Step::toolkit) {
      ms += event.to - event.from;
    }
  }
  return ms;
}

}  // namespace velto::bench
