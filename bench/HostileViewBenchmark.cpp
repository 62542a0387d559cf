// What hostile answers cost the prompt window and the review panel, drawn as the user sees them:
// - a million one-character thinking deltas, a million one-character message deltas, and a
//   message of a million characters in lines of 40 (one-character deltas too), streamed from the
//   loopback stand-in through the real client into the chat session and the transcript;
// - one replacement of 2,000,000 characters without a space (and the same with spaces),
//   published as the redline under review to the prompt window's preview and the review panel.
// Per case it prints the longest the event loop went without turning (a 1 ms timer's longest
// gap: what the window manager's ping would wait), the deltas per second up to the frame that
// shows the last one (for the edits, the time until the whole text is in the preview), the frames
// painted and the memory peak (VmHWM, reset before each case). On an X display (xcb) it also
// pings the prompt window as a window manager does (`_NET_WM_PING` every 10 ms from a second
// connection, WmPing.h) and prints the longest the window took to answer. The bars: no stall and
// no answer over 100 ms, a peak under 300 MB.
//
// Release build, offscreen, or on an X display with a window manager for the ping:
//   QT_QPA_PLATFORM=offscreen build/release/bench/velto_bench_hostile_views [--scale N]
//   QT_QPA_PLATFORM=xcb DISPLAY=:N build/release/bench/velto_bench_hostile_views
// --scale N divides every size by N (a quick run, or one against slower code); --case N runs
// only the Nth case (1 to 5).
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "ProcessMemory.h"
#include "StallClock.h"
#include "StandInSession.h"
#include "WmPing.h"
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
#include "prompt/review/EditReviewView.h"
#include "prompt/review/EditReviewViewModel.h"
#include "prompt/review/InputRedlineView.h"
#include "prompt/window/InputView.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"

using velto::bench::resetPeak;
using velto::bench::StallClock;
using velto::bench::statusKiB;
using velto::bench::WmPing;

namespace {

using namespace Qt::StringLiterals;
using namespace velto;

// Counts the frames a window paints.
class FrameCounter : public QObject {
 public:
  int frames = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) {
      ++frames;
    }
    return QObject::eventFilter(watched, event);
  }
};

bool runUntil(const std::function<bool()>& condition, int seconds) {
  QElapsedTimer waited;
  waited.start();
  while (!condition()) {
    if (waited.hasExpired(qint64(seconds) * 1000)) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

// The window manager's ping of the window while a case runs: only on an X display.
std::unique_ptr<WmPing> pingOnX11(const QWidget& window) {
  if (QGuiApplication::platformName() != u"xcb"_s) return nullptr;
  auto ping = std::make_unique<WmPing>(std::uint32_t(window.winId()));
  return ping->connected() ? std::move(ping) : nullptr;
}

void report(const char* name, StallClock& stall, WmPing* ping, double seconds, std::uint64_t units,
            const char* unit, int frames, long before, bool finished) {
  stall.stop();  // the last turn counts too
  char answer[64] = "";
  if (ping) {
    ping->stop();
    std::snprintf(answer, sizeof answer, "  ping answered in %6.1f ms (%d sent%s)",
                  ping->longestAnswerMs(), ping->sent(),
                  ping->unanswered() > 0 ? ", the last still waiting" : "");
  }
  std::printf(
      "%-48s longest stall %8.1f ms (ended at %5.2f s)%s  %10.0f %s/s painted  %5d frames  peak "
      "%5ld MB (%4ld MB before)  ran %7.1f s%s\n",
      name, stall.longestGapNs() / 1e6, stall.longestEndedNs() / 1e9, answer,
      seconds > 0 ? units / seconds : 0.0, unit, frames, statusKiB("VmHWM") / 1024, before / 1024,
      seconds, finished ? "" : "  (NOT FINISHED)");
  std::fflush(stdout);
}

// One prompt window over a session signed in to the stand-in.
struct Window : bench::StandInSession {
  std::unique_ptr<InputView> view;

  explicit Window(const AttributedText& document) : StandInSession(document) {
    view = std::make_unique<InputView>(
        InputViewContext{session, QtScheduler::shared(), std::nullopt, {}, {}}, *voices, *library);
    view->resize(InputView::kWidth, 680);
    view->show();
    QCoreApplication::processEvents();
  }
};

// A body of `count` events of one kind, each with a one-character delta (every
// `lineLength`th a line break when given), in chunks of 64 KiB.
std::vector<std::string> deltaChunks(const char* kind, std::uint64_t count,
                                     std::uint64_t lineLength = 0) {
  const std::string event =
      std::string("event: ") + kind + "\ndata: {\"delta\":\"" + kind[0] + "\"}\n\n";
  const std::string lineBreak = std::string("event: ") + kind + "\ndata: {\"delta\":\"\\n\"}\n\n";
  std::vector<std::string> chunks;
  std::string chunk;
  for (std::uint64_t i = 0; i < count; ++i) {
    chunk += lineLength > 0 && i % lineLength == lineLength - 1 ? lineBreak : event;
    if (chunk.size() >= 64 * 1024) chunks.push_back(std::exchange(chunk, {}));
  }
  chunk += "event: done\ndata: {}\n\n";
  chunks.push_back(std::move(chunk));
  return chunks;
}

void streamDeltas(const char* name, const char* kind, std::uint64_t count,
                  std::uint64_t lineLength = 0) {
  Window window(AttributedText(u"Hello wrold\n\nSecond line"_s));
  const bool thinking = std::strcmp(kind, "thinking") == 0;
  std::uint64_t deltas = 0;
  QObject::connect(
      window.session.get(),
      thinking ? &ChatViewModel::currentThinkingChanged : &ChatViewModel::currentMsgToUserChanged,
      [&deltas] { ++deltas; });
  FrameCounter frames;
  window.view->windowHandle()->installEventFilter(&frames);
  window.view->installEventFilter(&frames);
  window.standIn.scriptNext("POST", "/api/v1/stream",
                            {.contentType = "text/event-stream",
                             .chunks = deltaChunks(kind, count, lineLength),
                             .chunkGap = {}});
  QCoreApplication::processEvents();
  const long before = statusKiB("VmRSS");
  resetPeak();

  StallClock stall;
  const std::unique_ptr<WmPing> ping = pingOnX11(*window.view);
  window.session->sendMessage(Prompt{.text = u"Fix the typos"_s});
  // Until the response has ended, then the frame that shows it.
  bool finished = runUntil(
      [&] { return deltas >= count && window.session->currentChatState() != ChatState::thinking; },
      600);
  const int framesBefore = frames.frames;
  window.view->update();
  finished = finished && runUntil([&] { return frames.frames > framesBefore; }, 60);
  const double seconds = double(stall.elapsedNs()) / 1e9;
  report(name, stall, ping.get(), seconds, deltas, "deltas", frames.frames, before, finished);
}

// One replacement of `length` characters at the start of a short document, under review.
void reviewEdit(const char* name, bool withSpaces, qsizetype length) {
  const AttributedText document(u"Hello wrold, and more of the document.\n\nSecond line"_s);
  Window window(document);
  QString replacement;
  replacement.reserve(length);
  while (replacement.size() < length)
    replacement += withSpaces ? u"word "_s : u"x"_s;
  replacement.truncate(length);
  TextEdit edit;
  edit.type = EditType::replace;
  edit.range = {0, 11};
  edit.originalText = u"Hello wrold"_s;
  edit.replacementText = replacement;
  edit.reasoning = u"A longer greeting."_s;
  edit.orderIndex = 0;
  const RedlineDocument redline(document, {edit}, {});

  EditReviewViewModel panelModel(window.session);
  EditReviewView panel(panelModel);
  panel.show();
  FrameCounter frames;
  window.view->installEventFilter(&frames);
  panel.installEventFilter(&frames);
  QCoreApplication::processEvents();
  const long before = statusKiB("VmRSS");
  resetPeak();

  StallClock stall;
  const std::unique_ptr<WmPing> ping = pingOnX11(*window.view);
  window.session->setCurrentRedlineDocument(redline);
  QTextDocument* shown = window.view->preview()->textView()->document();
  const qsizetype expected = document.length() + length;
  // Until the preview holds the whole redline, then its next frame.
  bool finished = runUntil(
      [&] {
        shown = window.view->preview()->textView()->document();
        return shown->characterCount() >= expected;
      },
      600);
  const int framesBefore = frames.frames;
  window.view->update();
  finished = finished && runUntil([&] { return frames.frames > framesBefore; }, 60);
  const double seconds = double(stall.elapsedNs()) / 1e9;
  report(name, stall, ping.get(), seconds, std::uint64_t(length), "chars", frames.frames, before,
         finished);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::uint64_t scale = 1;
  int only = 0;  // every case
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) scale = std::stoull(argv[++i]);
    if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc) only = std::stoi(argv[++i]);
  }
  const std::uint64_t million = 1'000'000 / scale;
  const std::function<void()> cases[] = {
      [&] { streamDeltas("a million one-character thinking deltas", "thinking", million); },
      [&] { streamDeltas("a million one-character message deltas", "message", million); },
      [&] {
        streamDeltas("a message of a million characters, lines of 40", "message", million, 40);
      },
      [&] {
        reviewEdit("an edit of 2,000,000 characters, no space", false,
                   qsizetype(2'000'000 / scale));
      },
      [&] {
        reviewEdit("an edit of 2,000,000 characters, with spaces", true,
                   qsizetype(2'000'000 / scale));
      },
  };
  for (int i = 0; i < int(std::size(cases)); ++i) {
    if (only == 0 || only == i + 1) cases[i]();
  }
  return 0;
}
