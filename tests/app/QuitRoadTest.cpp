// The way out over the simulated desktop: a termination signal, or a logout's two at once, at
// each moment of a capture (the field is not on the accessibility bus: read by its copies, or with
// the marker) leaves the field and the user's clipboard as they were when Velto ends, and Velto
// ends with 0; Quit and the session's end take the same way; signals that come on the way join it,
// and only Ctrl+C pressed again a while after the first ends Velto at once with 128 + its number.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <csignal>
#include <tuple>

#include "SimulatedProgram.h"
#include "app/LogLines.h"
#include "core/Log.h"
#include "platform/sim/MemoryClipboard.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// Presses go on to the desktop; after the `at`-th the request comes, on a later turn of the
// event loop, as a signal does through its pipe.
class RequestAfterPress final : public KeySender {
 public:
  explicit RequestAfterPress(KeySender& keys) : keys_(keys) {}

  QCoro::Task<Result<>> press(Shortcut shortcut) override {
    Result<> pressed = co_await keys_.press(shortcut);
    if (++presses_ == at) QTimer::singleShot(0, &context_, request);
    co_return pressed;
  }
  bool release(Shortcut shortcut) override { return keys_.release(shortcut); }

  int at = -1;
  std::function<void()> request;

 private:
  KeySender& keys_;
  QObject context_;
  int presses_ = 0;
};

// How the user left the field before the hot key.
enum class Field { afterTyping, withSelection, empty };

std::string nameOf(Field field) {
  switch (field) {
    case Field::afterTyping:
      return "AfterTyping";
    case Field::withSelection:
      return "WithSelection";
    case Field::empty:
      return "Empty";
  }
  return {};
}

// What the user finds once Velto has ended.
struct Left {
  QString text;
  qsizetype caret = 0;
  std::optional<TextRange> selection;
  ClipboardContents clipboard;
  bool operator==(const Left&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Left& left) {
  out << '"' << left.text.toStdString() << "\" caret " << left.caret;
  if (left.selection)
    out << " selection " << left.selection->location << '+' << left.selection->length;
  out << ", clipboard:";
  for (const auto& [type, bytes] : left.clipboard.representations)
    out << ' ' << type.toStdString() << '=' << bytes.toStdString();
  return out;
}

const ClipboardContents kUserClipboard{
    {{u"text/plain"_s, "the user's own text"}, {u"text/html"_s, "<b>the user's own</b> text"}}};

// Past the shortcuts a capture sends, the request comes once the capture has ended: by its
// copies (Mousepad) 9 with nothing selected, 13 with a selection; with the marker (any application
// not read by its copies) 5, 7 with a selection.
struct Road {
  const char* name;
  QString windowClass;
  int afterTheCapture;
};
const Road kRoads[] = {{"by its copies", u"Mousepad"_s, 14}, {"with the marker", u"AbiWord"_s, 8}};

class QuitRoadTest : public testing::TestWithParam<std::tuple<Field, bool>> {
 protected:
  struct Ending {
    std::optional<Left> left;  // when Velto ended
    std::optional<int> code;   // the exit code it ended with: 0 through Quit's way
  };

  // Builds the program over a field left as the case says, presses the hot key and sends the
  // request after the `at`-th shortcut (0: with the hot key); what the user finds when Velto
  // ends.
  Ending run(int at, const std::function<void(VeltoApp&)>& request,
             const QString& windowClass = u"Mousepad"_s) {
    const auto [how, ownClipboard] = GetParam();
    test::SimulatedProgram sim;
    RequestAfterPress keys(sim.desktop);
    sim.keys = &keys;
    SimTextField& field =
        sim.desktop.open(windowClass, AttributedText(u"Dear Ann,\nthe plan"_s), 9);
    field.joinsOneCharacterInserts = true;
    switch (how) {
      case Field::afterTyping:
        sim.desktop.type(field, u" hello"_s);
        break;
      case Field::withSelection:
        field.selection = TextRange{5, 3};
        field.caret = 5;
        break;
      case Field::empty:
        field.text = AttributedText();
        field.caret = 0;
        break;
    }
    if (ownClipboard) sim.clipboard.restore(kUserClipboard);
    const auto leftNow = [&] {
      return Left{field.text.text(), field.caret, field.selection, sim.clipboard.save()};
    };
    before = leftNow();

    Ending ending;
    bool roadEnded = false;
    Program::Options options;
    options.quit = [&] {
      roadEnded = true;
      if (!ending.code) ending = {leftNow(), 0};
    };
    options.exitNow = [&](int code) {
      if (!ending.code) ending = {leftNow(), code};
    };
    options.now = [this] { return clock; };
    Program& program = sim.start({}, std::move(options));
    program.start(nullptr);
    bool requested = false;
    const auto requestOnce = [&] {
      if (!requested) request(program.app());
      requested = true;
    };
    keys.request = requestOnce;
    keys.at = at;
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.hotKeys.registered.has_value(); }, 10000));
    // A capture that sent fewer shortcuts has ended by the moment.
    FloatingWindowController& prompt = sim.services().promptWindow();
    QObject::connect(&prompt, &FloatingWindowController::captureFinished, &prompt, requestOnce);
    sim.hotKeys.release();
    if (at == 0) QTimer::singleShot(0, &prompt, requestOnce);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ending.code.has_value(); }, 20000)) << "never ended";
    // The road (which goes on here after an exit at once) and the show end before the program
    // goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return roadEnded && !prompt.isShowing(); }, 20000));
    sim.program.reset();
    return ending;
  }

  Left before;
  Log::Capture log;
  // The signals' clock, moved on by the cases.
  std::chrono::steady_clock::time_point clock;
};

// One signal, and a logout's two at once (both pending, taken on one turn), at each moment of a
// capture on either road.
class QuitRoadMomentsTest : public QuitRoadTest {
 protected:
  void everyMoment(const std::function<void(VeltoApp&)>& request) {
    for (const Road& road : kRoads) {
      SCOPED_TRACE(road.name);
      for (int at = 0; at <= road.afterTheCapture; ++at) {
        SCOPED_TRACE(at == road.afterTheCapture ? std::string("after the capture")
                                                : "after shortcut " + std::to_string(at));
        const Ending ending = run(at, request, road.windowClass);
        EXPECT_EQ(ending.code, 0);
        ASSERT_TRUE(ending.left);
        EXPECT_EQ(*ending.left, before);
        if (HasFailure()) {
          for (const QString& line : log.lines())
            std::cout << "  | " << line.toStdString() << '\n';
          return;
        }
        log.clear();
      }
    }
  }
};

TEST_P(QuitRoadMomentsTest, ASignalAtAnyMomentOfACaptureLeavesTheFieldAndTheClipboardAsTheyWere) {
  everyMoment([](VeltoApp& app) { app.quitOnSignal(SIGTERM); });
}

TEST_P(QuitRoadMomentsTest, ALogoutsTwoSignalsAtAnyMomentLeaveTheFieldAndTheClipboardAsTheyWere) {
  everyMoment([](VeltoApp& app) {
    app.quitOnSignal(SIGTERM);
    app.quitOnSignal(SIGHUP);
  });
}

// The menu's Quit and the session manager's request take the same way, in the middle of the
// capture, and so do signals that come on the way; Ctrl+C pressed again two seconds after the
// first ends Velto at once.
TEST_P(QuitRoadTest, QuitAndTheSessionsEndTakeTheSameWayAndOnlyCtrlCAgainEndsAtOnce) {
  constexpr int kMidCapture = 3;
  const std::pair<const char*, std::function<void(VeltoApp&)>> ways[] = {
      {"Quit", [](VeltoApp& app) { app.quit(); }},
      {"the session's end", [](VeltoApp& app) { app.quitForSessionEnd(); }},
      {"a signal after the session's end",
       [](VeltoApp& app) {
         app.quitForSessionEnd();
         app.quitOnSignal(SIGTERM);
       }},
      {"SIGTERM, then SIGINT",
       [](VeltoApp& app) {
         app.quitOnSignal(SIGTERM);
         app.quitOnSignal(SIGINT);
       }},
      {"SIGINT, and again a second later",
       [this](VeltoApp& app) {
         app.quitOnSignal(SIGINT);
         clock += std::chrono::seconds(1);
         app.quitOnSignal(SIGINT);
       }},
  };
  for (const auto& [name, way] : ways) {
    SCOPED_TRACE(name);
    const Ending ending = run(kMidCapture, way);
    EXPECT_EQ(ending.code, 0);
    ASSERT_TRUE(ending.left);
    EXPECT_EQ(*ending.left, before);
  }
  EXPECT_TRUE(log.contains(app_log::alreadyQuitting(u"SIGINT"_s)));
  const Ending again = run(kMidCapture, [this](VeltoApp& app) {
    app.quitOnSignal(SIGINT);
    app.quitOnSignal(SIGTERM);
    clock += VeltoApp::kInterruptAgain;
    app.quitOnSignal(SIGINT);
  });
  EXPECT_EQ(again.code, 128 + SIGINT);
  EXPECT_TRUE(log.contains(app_log::endingAtOnce(u"SIGINT"_s)));
}

const auto kFields = testing::Combine(
    testing::Values(Field::afterTyping, Field::withSelection, Field::empty), testing::Bool());

std::string nameOfCase(const testing::TestParamInfo<std::tuple<Field, bool>>& info) {
  return nameOf(std::get<0>(info.param)) +
         (std::get<1>(info.param) ? "WithTheirClipboard" : "WithAnEmptyClipboard");
}

INSTANTIATE_TEST_SUITE_P(, QuitRoadTest, kFields, nameOfCase);
INSTANTIATE_TEST_SUITE_P(, QuitRoadMomentsTest, kFields, nameOfCase);

}  // namespace
}  // namespace velto
