// One streamed thinking event in the transcript's thinking view, with the text already that
// long: the delta is appended and the view painted, as the prompt window does for each event.
// The time per event should stay flat as the text grows and well inside a frame (16 ms); a view
// that rebuilt its lines each time would grow with the text. Figures from the release preset:
//   build/release/bench/velto_bench_thinking
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

#include "core/Scheduler.h"
#include "prompt/transcript/ThinkingTokensInnerView.h"

namespace {

using namespace Qt::StringLiterals;

// Runs the view's follow-up scroll at once, so each event pays for it.
class ImmediateScheduler final : public velto::Scheduler {
 public:
  void postDelayed(QObject*, std::chrono::milliseconds, std::function<void()> fn) override { fn(); }
};

// Lines of about 60 characters.
QString thinkingOf(qsizetype characters) {
  QString text;
  text.reserve(characters + 64);
  for (int line = 0; text.size() < characters; ++line) {
    text += u"Step %1: the second paragraph repeats what the first one said.\n"_s.arg(line);
  }
  return text;
}

void BM_ThinkingEvent(benchmark::State& state) {
  ImmediateScheduler scheduler;
  velto::ThinkingTokensInnerView view(scheduler);
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.resize(520, 140);
  view.fixExpanded();
  view.setStreaming(true);
  QString thinking = thinkingOf(state.range(0));
  view.setThinking(thinking);
  view.show();
  QCoreApplication::processEvents();

  const QString deltas[] = {u"Looking at the next sentence, "_s, u"which is fine.\n"_s};
  int event = 0;
  for (auto _ : state) {
    thinking += deltas[event++ % 2];
    view.setThinking(thinking);
    view.repaint();
  }
  state.counters["lines"] = double(view.lineCount());
}
BENCHMARK(BM_ThinkingEvent)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
