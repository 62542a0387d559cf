// What answers no real backend sends cost the completion stream: a local server that misbehaves
// on purpose streams each case to the real client (BackendAPIClient over loopback HTTP, release
// build), whose consumer takes every event as the chat session does. Per case it prints the
// memory peak of the process (VmHWM, reset before each case), the resident memory before the
// case and once the stream has ended (the streamed text still held), the longest the event loop
// went without turning (a 1 ms timer's longest gap: what the window manager's ping would wait), how
// long the stream ran, how much the server got out before the client stopped reading, and how the
// stream ended: the error as the prompt window shows it (shownError), when it ended with one.
//
//   build/release/bench/velto_bench_hostile_answer [--scale N] [--only TEXT]
//
// --scale N divides every size by N (a quick run, or one against a reader without limits);
// --only TEXT runs the cases whose name holds it.
#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "FixedToken.h"
#include "ProcessMemory.h"
#include "StallClock.h"
#include "core/Allocator.h"
#include "core/Log.h"
#include "prompt/transcript/TranscriptText.h"
#include "service/BackendAPIClient.h"
#include "service/CompletionStream.h"
#include "service/StreamLimits.h"

using velto::bench::FixedToken;
using velto::bench::resetPeak;
using velto::bench::StallClock;
using velto::bench::statusKiB;

namespace {

using namespace Qt::StringLiterals;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

// A hostile body: its head, then one piece repeated, then its tail, `size` bytes in all; sent
// with its status (an event stream for 200, JSON for another).
struct HostileAnswer {
  const char* name;
  std::string head;
  std::string piece;
  std::uint64_t size;
  int status = 200;
  std::string tail;
};

struct Served {
  std::atomic<std::uint64_t> sent{0};
  std::atomic<bool> closedByClient{false};
};

// Sends the current answer in 64 KiB chunks, as fast as the client takes them.
class MisbehavingServer {
 public:
  MisbehavingServer() {
    server_.Post("/api/v1/stream", [this](const httplib::Request&, httplib::Response& response) {
      const HostileAnswer answer = answer_;
      served_.sent = 0;
      served_.closedByClient = false;
      auto chunk = std::make_shared<std::string>();
      while (chunk->size() < 64 * 1024)
        chunk->append(answer.piece);
      response.status = answer.status;
      const std::uint64_t tailAt = answer.size - answer.tail.size();
      response.set_chunked_content_provider(
          answer.status == 200 ? "text/event-stream" : "application/json",
          [this, answer, chunk, tailAt](size_t, httplib::DataSink& sink) {
            const std::uint64_t sent = served_.sent;
            if (sent >= answer.size) {
              sink.done();
              return true;
            }
            const std::string& next = sent == 0 && !answer.head.empty() ? answer.head
                                      : sent >= tailAt                  ? answer.tail
                                                                        : *chunk;
            const std::uint64_t upTo = sent < tailAt ? tailAt : answer.size;
            const std::size_t length =
                static_cast<std::size_t>(std::min<std::uint64_t>(next.size(), upTo - sent));
            if (!sink.write(next.data(), length)) {
              served_.closedByClient = true;
              return false;
            }
            served_.sent += length;
            return true;
          });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The socket listens from bind on: a request made before the thread runs waits for it.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~MisbehavingServer() {
    server_.stop();
    thread_.join();
  }

  void serve(HostileAnswer answer) { answer_ = std::move(answer); }
  const Served& served() const { return served_; }
  QUrl apiBaseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port_)); }

 private:
  httplib::Server server_;
  HostileAnswer answer_;
  Served served_;
  int port_ = 0;
  std::thread thread_;
};

void run(MisbehavingServer& server, velto::BackendAPIClient& client, const HostileAnswer& answer) {
  server.serve(answer);
  // What the previous case left behind settles first.
  QCoreApplication::processEvents();
  const long before = statusKiB("VmRSS");
  resetPeak();

  StallClock stall;

  auto stream = client.createStream({.userPrompt = "p", .userContext = "c"});
  QEventLoop loop;
  std::uint64_t events = 0;
  QString text;  // the consumer keeps the streamed text, as the chat session does
  QString ending;
  QString errorEvent;  // an error within the stream, as the chat session keeps it
  QString shown;       // the error as the window shows it
  QObject::connect(stream.get(), &velto::CompletionStream::event,
                   [&](const velto::StreamEvent& event) {
                     ++events;
                     if (auto* thinking = event.as<velto::StreamEvent::Thinking>())
                       text += thinking->delta;
                     if (auto* failed = event.as<velto::StreamEvent::Error>())
                       errorEvent = failed->message;
                   });
  QObject::connect(stream.get(), &velto::CompletionStream::finished,
                   [&](const std::optional<velto::Error>& error) {
                     if (error) ending = error->description();
                     // What the prompt window's error badge would show of it.
                     if (!errorEvent.isEmpty()) shown = velto::shownError(errorEvent);
                     if (error) shown = velto::shownError(ending);
                     loop.quit();
                   });
  loop.exec();
  stall.stop();
  const qint64 elapsed = stall.elapsedNs();
  stream.reset();
  errorEvent = QString();
  ending = QString();
  // The reply and its reader go on later turns. The streamed text stays, as the transcript
  // keeps showing it.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 200)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

  std::printf(
      "%6.0f MiB %-32s peak %5ld MB (%4ld MB before, %4ld MB after)  longest stall %6.1f ms (%5.1f "
      "on a core, %5.1f waiting for one, %ld blocks, %ld disk faults)  ran %7.1f ms  server sent "
      "%7.1f MiB%s  %llu events  "
      "shown: \"%s\" (%lld characters)\n",
      answer.size / double(kMiB), answer.name, statusKiB("VmHWM") / 1024, before / 1024,
      statusKiB("VmRSS") / 1024, stall.longestGapNs() / 1e6, stall.longestWorkedNs() / 1e6,
      stall.longestQueuedNs() / 1e6, stall.longestBlocks(), stall.longestDiskFaults(),
      elapsed / 1e6, server.served().sent / double(kMiB),
      server.served().closedByClient ? " (then closed)" : "",
      static_cast<unsigned long long>(events),
      qPrintable(shown.size() > 60 ? shown.first(30) + u"…"_s + shown.last(30) : shown),
      static_cast<long long>(shown.size()));
  std::fflush(stdout);
  text = QString();
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator as the program runs it (its main does the same).
  velto::keepFreedMemoryForReuse();
  QCoreApplication app(argc, argv);
  std::uint64_t scale = 1;
  QString only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) scale = std::stoull(argv[++i]);
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = QString::fromUtf8(argv[++i]);
  }
  velto::Log::Capture quiet;  // the request summary of every case
  MisbehavingServer server;
  FixedToken token;
  velto::BackendAPIClient client(server.apiBaseUrl(), token);

  const std::string dataLine = "data: " + std::string(1017, 'x') + "\n";  // 1 KiB
  // An error's text of `size` bytes or so, in whole pieces of eight bytes: a character and a BEL
  // (escaped), so that every cut between chunks falls between two pieces.
  const std::string bel = "xy\\u0007";
  const auto errorOf = [&bel](const char* name, int status, std::string head, std::string tail,
                              std::uint64_t size) {
    const std::uint64_t pieces = (size - head.size() - tail.size()) / bel.size();
    const std::uint64_t total = head.size() + pieces * bel.size() + tail.size();
    return HostileAnswer{name, std::move(head), bel, total, status, std::move(tail)};
  };
  const std::string thinkingDelta = "event: thinking\ndata: {\"delta\":\"t\"}\n\n";
  constexpr std::uint64_t million = 1'000'000;
  const std::string done = "event: done\ndata: {}\n\n";
  const HostileAnswer answers[] = {
      errorOf("a 500 with an error message", 500,
              R"({"error":{"code":"E","timestamp":1,"message":")", R"("}})", 100 * kMiB / scale),
      errorOf("an error event with BELs", 200, "event: error\ndata: {\"message\":\"", "\"}\n\n",
              velto::StreamLimits::kEventBytes - 64),
      {"without a line feed", "", std::string(4096, 'a'), 2 * kGiB / scale},
      {"data lines without a blank line", "event: message\n", dataLine, kGiB / scale},
      {"one-character thinking deltas", "", thinkingDelta, kGiB / scale},
      // A whole answer that ends with done, as a long thinking turn does: what the process holds
      // after it is what a program that runs all day keeps.
      {"a million thinking deltas, done", "", thinkingDelta,
       (million / scale) * thinkingDelta.size() + done.size(), 200, done},
  };
  for (const HostileAnswer& answer : answers) {
    if (QString::fromUtf8(answer.name).contains(only)) run(server, client, answer);
  }
  return 0;
}
