// Throughput of the completion stream: the line splitter and parser (with event decoding) on a
// 10 MB body, next to a bound on the same bytes (lines cut with memchr, each event's data parsed
// by QJsonDocument and nothing else), and the cost per event of the whole client path against the
// loopback stand-in.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FixedToken.h"
#include "StandIn.h"
#include "core/Log.h"
#include "service/BackendAPIClient.h"
#include "service/CompletionStream.h"
#include "service/SSELineSplitter.h"
#include "service/SSEParser.h"

using velto::bench::FixedToken;

namespace {

// A body of mixed events: deltas, keep-alives, usage and an edits event now and then.
std::string syntheticBody(size_t targetBytes) {
  std::string body;
  for (size_t i = 0; body.size() < targetBytes; ++i) {
    switch (i % 8) {
      case 0:
        body += ": keep-alive\n";
        break;
      case 1:
      case 2:
        body += "event: thinking\ndata: {\"delta\":\"considering the paragraph \"}\n\n";
        break;
      case 3:
      case 4:
        body += "event: message\r\ndata: {\"delta\":\"Voilà, café \\u00e9 \"}\r\n\r\n";
        break;
      case 5:
        body +=
            "event: edits\ndata: {\"edits\":[{\"operation\":\"replace\",\"id\":\"<<id:3>>\","
            "\"formatSameAs\":\"<<id:3>>\",\"text\":\"The cat sat on the mat.\",\"reason\":"
            "\"Removes a repeated word.\",\"dbId\":\"0b6c1f7e-3a8d-4c1e-9f0a-2b7d5e6c8a91\"}]}\n\n";
        break;
      case 6:
        body += "event: usage\ndata: {\"inputTokens\":1234,\"outputTokens\":567}\n\n";
        break;
      default:
        body += "id: 42\nevent: message\ndata: {\"delta\":\"and \",\n\"extra\":1}\n\n";
        break;
    }
  }
  return body;
}

void BM_SplitAndParse(benchmark::State& state) {
  const std::string body = syntheticBody(10 * 1024 * 1024);
  const size_t readSize = 16 * 1024;
  for (auto _ : state) {
    auto [stream, continuation] = velto::CompletionStream::create();
    size_t events = 0;
    QObject::connect(stream.get(), &velto::CompletionStream::event,
                     [&events](const velto::StreamEvent&) { ++events; });
    velto::SSEParser parser(
        [&continuation](velto::SSEEventType type, const std::optional<QByteArray>& data) {
          velto::yieldStreamEvent(continuation, type, data);
        });
    velto::SSELineSplitter splitter([&parser](QByteArrayView line) { parser.parseLine(line); });
    // As in CompletionStreamReader: one read per turn of the event loop, whose next turn
    // delivers what the read yielded.
    for (size_t at = 0; at < body.size(); at += readSize) {
      splitter.feed(QByteArrayView(body.data() + at,
                                   static_cast<qsizetype>(std::min(readSize, body.size() - at))));
      QCoreApplication::processEvents();
    }
    splitter.finish();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(events);
    state.counters["events"] = static_cast<double>(events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_SplitAndParse)->Unit(benchmark::kMillisecond);

// What any reader of these bytes has to do: find the line feeds, gather each event's data and
// parse it into a document. BM_SplitAndParse reads as a fraction of this figure.
void BM_MemchrJsonBound(benchmark::State& state) {
  const std::string body = syntheticBody(10 * 1024 * 1024);
  for (auto _ : state) {
    size_t documents = 0;
    QByteArray data;
    const char* at = body.data();
    const char* const end = body.data() + body.size();
    while (at < end) {
      const auto* lineFeed = static_cast<const char*>(std::memchr(at, '\n', end - at));
      const char* lineEnd = lineFeed ? lineFeed : end;
      const char* last = lineEnd;
      if (last > at && last[-1] == '\r') --last;
      if (last == at) {
        if (!data.isEmpty()) {
          const QJsonDocument document = QJsonDocument::fromJson(data);
          documents += document.isObject() ? 1 : 0;
          data.resize(0);
        }
      } else if (last - at > 5 && std::memcmp(at, "data:", 5) == 0) {
        if (!data.isEmpty()) data.append('\n');
        data.append(at + 5, last - at - 5);
      }
      at = lineEnd + 1;
    }
    benchmark::DoNotOptimize(documents);
    state.counters["events"] = static_cast<double>(documents);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_MemchrJsonBound)->Unit(benchmark::kMillisecond);

void BM_ClientPathPerEvent(benchmark::State& state) {
  const int eventCount = static_cast<int>(state.range(0));
  velto::Log::Capture quiet;  // the request summary of every iteration
  velto::standin::StandIn standIn;
  FixedToken token(QString::fromStdString(standIn.testToken()));
  velto::BackendAPIClient client(QUrl(QString::fromStdString(standIn.apiBaseUrl())), token);
  std::string body;
  for (int i = 0; i < eventCount; ++i)
    body += "event: message\ndata: {\"delta\":\"word \"}\n\n";
  body += "event: done\ndata: {}\n\n";

  for (auto _ : state) {
    state.PauseTiming();
    standIn.scriptNext("POST", "/api/v1/stream",
                       {.body = body, .contentType = "text/event-stream"});
    state.ResumeTiming();
    auto stream = client.createStream({.userPrompt = "p", .userContext = "c"});
    QEventLoop loop;
    int received = 0;
    QObject::connect(stream.get(), &velto::CompletionStream::event,
                     [&received](const velto::StreamEvent&) { ++received; });
    QObject::connect(stream.get(), &velto::CompletionStream::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (received != eventCount + 1) state.SkipWithError("events were lost");
  }
  state.SetItemsProcessed(state.iterations() * (eventCount + 1));
}
BENCHMARK(BM_ClientPathPerEvent)
    ->Arg(1)
    ->Arg(1000)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The console report, and the reader's throughput as a fraction of the bound of the same run.
// With --benchmark_repetitions=N each counts its best run: on a shared machine the slow runs
// measure the neighbours.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      const std::string name = run.benchmark_name();
      if (name.starts_with("BM_SplitAndParse")) reader_ = std::max(reader_, rate->second.value);
      if (name.starts_with("BM_MemchrJsonBound")) bound_ = std::max(bound_, rate->second.value);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (reader_ > 0 && bound_ > 0) {
      std::printf("stream reader %.0f MB/s, memchr + QJsonDocument bound %.0f MB/s: %.2f of it\n",
                  reader_ / 1e6, bound_ / 1e6, reader_ / bound_);
    }
  }

 private:
  double reader_ = 0;
  double bound_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
