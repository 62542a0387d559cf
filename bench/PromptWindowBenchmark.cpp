// The prompt window painting what a response brings, against a frame of 16 ms:
// - BM_DoneRedlinePainted: the chat session publishes the redline document of a response that
//   has ended ("done"); the window's preview is rebuilt and the window painted, for documents of
//   10k and 50k characters with 100 and 1000 edits. The time is the first frame's (the text's
//   beginning and the current edit); later_turn_worst_ms is the slowest of the turns that write
//   the rest of a long text, each painted too.
// - BM_DeltaPainted: a thinking or message delta streamed from the loopback stand-in, from the
//   session publishing it to the window painted, under a short transcript and under one whose
//   earlier answer is 5000 lines long.
// Offscreen, figures from the release preset:
//   QT_QPA_PLATFORM=offscreen build/release/bench/velto_bench_prompt_window
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include "StandInSession.h"
#include "capture/AccessibilityManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "chat/ChatViewModel.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/Scheduler.h"
#include "data/LibraryManager.h"
#include "data/VoiceManager.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "platform/sim/SimDesktop.h"
#include "prompt/window/InputView.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"

namespace {

using namespace Qt::StringLiterals;
using namespace velto;

constexpr int kEvents = 100;  // deltas timed in each case

// Lines of ten words, about 60 characters each.
AttributedText documentOf(qsizetype characters) {
  QString text;
  for (int line = 0; text.size() < characters; ++line) {
    text += u"Line %1 has some words that the editor may want to change.\n"_s.arg(line);
  }
  return AttributedText(text.left(characters));
}

// `count` replacements spread evenly over the document, each of one word.
RedlineDocument redlineOf(const AttributedText& document, qsizetype count, bool accepted) {
  const QString& text = document.text();
  QList<TextEdit> edits;
  const qsizetype step = text.size() / count;
  for (qsizetype i = 0; i < count; ++i) {
    qsizetype start = i * step;
    while (start < text.size() && !text[start].isLetter())
      ++start;
    qsizetype end = start;
    while (end < text.size() && text[end].isLetter())
      ++end;
    if (end == start || end > (i + 1) * step) continue;
    TextEdit edit;
    edit.type = EditType::replace;
    edit.range = {start, end - start};
    edit.originalText = text.mid(start, end - start);
    edit.replacementText = u"better"_s;
    edit.isAccepted = accepted ? std::optional(true) : std::nullopt;
    edit.orderIndex = i;
    edits.append(edit);
  }
  return RedlineDocument(document, edits, {});
}

// The prompt window's view over the session, shown offscreen at the window's size.
std::unique_ptr<InputView> shownView(const std::shared_ptr<ChatViewModel>& session,
                                     VoiceManager& voices, LibraryManager& library) {
  auto view = std::make_unique<InputView>(
      InputViewContext{session, QtScheduler::shared(), std::nullopt, {}, {}}, voices, library);
  view->setAttribute(Qt::WA_DontShowOnScreen);
  view->resize(InputView::kWidth, 680);
  view->show();
  QCoreApplication::processEvents();
  return view;
}

// The program's objects around one prompt window, nothing sent anywhere.
struct Window : bench::SimulatedTarget {
  MemorySecretStore secrets;
  RecordingUrlOpener browser;
  AuthenticationManager account{{u"http://127.0.0.1:9"_s, u"key"_s}, secrets, browser};
  BackendAPIClient backend{QUrl(u"http://127.0.0.1:9"_s), account};
  NotificationCenter notifications;
  LibraryManager library{backend, account};
  VoiceManager voices{backend, account, notifications};
  std::shared_ptr<ChatViewModel> session =
      ChatViewModel::create(backend, library, ChatDesktop{target, [] {}});
  std::unique_ptr<InputView> view;

  explicit Window(const AttributedText& document) {
    session->setInitialDocument(document);
    view = shownView(session, voices, library);
  }
};

void BM_DoneRedlinePainted(benchmark::State& state) {
  const AttributedText document = documentOf(state.range(0));
  Window window(document);
  const RedlineDocument redlines[] = {redlineOf(document, state.range(1), false),
                                      redlineOf(document, state.range(1), true)};
  int round = 0;
  double laterWorst = 0;
  for (auto _ : state) {
    // The first frame: the redline's beginning and the current edit.
    window.session->setCurrentRedlineDocument(redlines[round++ % 2]);
    window.view->repaint();
    // Then the rest of the text, a piece per turn, each turn with its frame: the worst of them.
    state.PauseTiming();
    for (int turn = 0; turn < 100; ++turn) {
      QElapsedTimer clock;
      clock.start();
      QCoreApplication::processEvents();
      window.view->repaint();
      laterWorst = std::max(laterWorst, double(clock.nsecsElapsed()) / 1e6);
    }
    state.ResumeTiming();
  }
  state.counters["edits"] = double(redlines[0].edits.size());
  state.counters["later_turn_worst_ms"] = laterWorst;
}
BENCHMARK(BM_DoneRedlinePainted)
    ->Args({10'000, 100})
    ->Args({10'000, 1000})
    ->Args({50'000, 100})
    ->Args({50'000, 1000})
    ->Unit(benchmark::kMillisecond);

std::string event(const char* name, const QString& delta) {
  const QJsonObject data{{u"delta"_s, delta}};
  return std::string("event: ") + name +
         "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
}

bool waitFor(const std::function<bool()>& condition) {
  QElapsedTimer waited;
  waited.start();
  while (!condition()) {
    if (waited.hasExpired(20'000)) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// A signed-in prompt window over the stand-in, its session capturing from a simulated editor.
struct StreamedWindow : bench::StandInSession {
  std::unique_ptr<InputView> view;
  // Since the first delta published after the last paint.
  QElapsedTimer sincePublished;
  bool published = false;

  StreamedWindow() : StandInSession(AttributedText(u"Hello wrold\n\nSecond line"_s)) {
    // Connected before the view's own handlers, so the clock starts as the session publishes.
    for (auto changed :
         {&ChatViewModel::currentThinkingChanged, &ChatViewModel::currentMsgToUserChanged}) {
      QObject::connect(session.get(), changed, [this] {
        if (published) return;  // a later delta of the same frame
        sincePublished.start();
        published = true;
      });
    }
    view = shownView(session, *voices, *library);
  }

  bool settled() {
    return waitFor([this] { return session->currentChatState() != ChatState::thinking; });
  }

  // Sends a prompt whose answer is these events.
  void send(std::vector<std::string> chunks, std::chrono::milliseconds gap) {
    standIn.scriptNext(
        "POST", "/api/v1/stream",
        {.contentType = "text/event-stream", .chunks = std::move(chunks), .chunkGap = gap});
    session->sendMessage(Prompt{.text = u"Fix the typos"_s});
  }
};

// range(0): lines of the transcript's earlier answer; range(1): 0 thinking, 1 message deltas.
void BM_DeltaPainted(benchmark::State& state) {
  StreamedWindow window;
  QString earlier;
  for (int line = 0; line < state.range(0); ++line) {
    earlier += u"Line %1 of an earlier answer, long enough to wrap once or twice.\n"_s.arg(line);
  }
  window.send({event("message", earlier), "event: done\ndata: {}\n\n"}, {});
  if (!window.settled()) {
    state.SkipWithError("the earlier answer did not arrive");
    return;
  }
  const char* kind = state.range(1) == 0 ? "thinking" : "message";
  std::vector<std::string> deltas;
  for (int i = 0; i < 3 * kEvents; ++i)
    deltas.push_back(event(kind, u"word %1 "_s.arg(i)));
  deltas.push_back("event: done\ndata: {}\n\n");
  window.send(std::move(deltas), std::chrono::milliseconds(20));
  double worst = 0;
  for (auto _ : state) {
    window.published = false;
    if (!waitFor([&] { return window.published; })) {
      state.SkipWithError("a delta did not arrive");
      break;
    }
    window.view->repaint();
    const double seconds = double(window.sincePublished.nsecsElapsed()) / 1e9;
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["worst_ms"] = worst * 1e3;
  window.settled();
}
BENCHMARK(BM_DeltaPainted)
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({500, 0})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Iterations(kEvents)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
