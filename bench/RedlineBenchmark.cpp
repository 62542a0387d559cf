// The edit pipeline of one response on documents of 10k to 50k characters with one edit per
// 50 characters (1000 edits on 50k): text blocks, edit conversion, final text and redline. The
// times should grow with the document, not with its square: after the runs the program prints
// the final text and redline of 50k characters and the exponent of their time against the size
// from 10k to 200k characters (a least-squares fit of log time on log size, best run per size),
// with the minor page faults per run beside each time: memory the allocator gave back to the
// system between runs and faulted in again.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "chat_model/DocumentTextProcessor.h"
#include "chat_model/RedlineDocument.h"
#include "core/Allocator.h"

namespace {

using namespace Qt::StringLiterals;
using velto::AttributedText;
using velto::DocumentTextProcessor;

// Lines of 49 characters and a line feed, with a bold or italic word now and then.
AttributedText makeDocument(qsizetype characters) {
  const QStringList words{u"Review"_s, u"the"_s,     u"café"_s,  u"draft"_s, u"😀"_s,
                          u"before"_s, u"sending"_s, u"naïve"_s, u"edits"_s};
  QList<AttributedText> lines;
  qsizetype length = 0;
  for (qsizetype w = 0; length < characters;) {
    QString line;
    AttributedText formatted;
    while (line.size() < 49) {
      const QString word = words[w % words.size()] + u' ';
      const QString fitted = word.left(49 - line.size());
      line += fitted;
      velto::Attributes attributes;
      if (w % 7 == 3) attributes.insert(velto::attr::bold, true);
      if (w % 11 == 5) attributes.insert(velto::attr::italic, true);
      formatted.append(AttributedText(fitted, attributes));
      ++w;
    }
    formatted.append(AttributedText(u"\n"_s));
    length += formatted.length();
    lines.append(formatted);
  }
  // Joined pairwise: appending to one growing text would take longer than the work measured.
  while (lines.size() > 1) {
    QList<AttributedText> joined;
    for (qsizetype i = 0; i < lines.size(); i += 2) {
      AttributedText pair = lines[i];
      if (i + 1 < lines.size()) pair.append(lines[i + 1]);
      joined.append(pair);
    }
    lines = joined;
  }
  return lines.first();
}

// One proposed edit per block, of every kind.
QList<velto::ProposedEdit> makeStreamedEdits(qsizetype blocks) {
  QList<velto::ProposedEdit> edits;
  for (qsizetype b = 1; b <= blocks; ++b) {
    const QString id = u"<<id:%1>>"_s.arg(b);
    switch (b % 4) {
      case 0:
        edits.append({.type = velto::EditType::replace,
                      .blockId = id,
                      .formatSameAs = id,
                      .text = u"A clearer sentence in place of the old one."_s,
                      .reason = u"clarity"_s});
        break;
      case 1:
        edits.append({.type = velto::EditType::remove, .blockId = id, .reason = u"redundant"_s});
        break;
      case 2:
        edits.append({.type = velto::EditType::insert,
                      .position = velto::InsertPosition::after,
                      .blockId = id,
                      .text = u"An added line."_s,
                      .reason = u"missing"_s});
        break;
      default:
        edits.append({.type = velto::EditType::insert,
                      .position = velto::InsertPosition::before,
                      .blockId = id,
                      .text = u"This sentence introduces the paragraph below it."_s,
                      .reason = u"flow"_s});
        break;
    }
  }
  return edits;
}

struct Response {
  AttributedText document;
  DocumentTextProcessor::AnnotatedDocument annotated;
  QList<velto::ProposedEdit> streamed;
  velto::RedlineDocument redline;
};

Response makeResponse(qsizetype characters) {
  Response response;
  response.document = makeDocument(characters);
  response.annotated = DocumentTextProcessor::makeTextBlocks(response.document);
  response.streamed = makeStreamedEdits(response.annotated.blocks.size());
  auto edits = DocumentTextProcessor::convertStreamingEdits(
                   response.streamed, response.annotated.blocks, response.document, 0)
                   .edits;
  // Two of three decided: accepted, rejected, pending in turn.
  for (qsizetype i = 0; i < edits.size(); ++i) {
    if (i % 3 == 0) edits[i].isAccepted = true;
    if (i % 3 == 1) edits[i].isAccepted = false;
  }
  response.redline = velto::RedlineDocument(response.document, edits, response.annotated.blocks);
  return response;
}

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Counts the minor page faults of the timed runs: memory the allocator gave back to the system
// and has to fault in again, which costs more than the work at the larger sizes.
class FaultCount {
 public:
  FaultCount() : start_(minorFaults()) {}
  long faults() const { return minorFaults() - start_; }

 private:
  long start_;
};

void finish(benchmark::State& state, const Response& response, const FaultCount& faults) {
  const long counted = faults.faults();
  state.SetComplexityN(response.document.length());
  state.counters["edits"] = static_cast<double>(response.redline.edits.size());
  state.counters["faults"] =
      benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}

void BM_MakeTextBlocks(benchmark::State& state) {
  const Response response = makeResponse(state.range(0));
  const FaultCount faults;
  for (auto _ : state)
    benchmark::DoNotOptimize(DocumentTextProcessor::makeTextBlocks(response.document));
  finish(state, response, faults);
}

void BM_ConvertStreamingEdits(benchmark::State& state) {
  const Response response = makeResponse(state.range(0));
  const FaultCount faults;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DocumentTextProcessor::convertStreamingEdits(
        response.streamed, response.annotated.blocks, response.document, 0));
  }
  finish(state, response, faults);
}

void BM_FinalAttributedText(benchmark::State& state) {
  const Response response = makeResponse(state.range(0));
  const FaultCount faults;
  for (auto _ : state)
    benchmark::DoNotOptimize(response.redline.finalAttributedText());
  finish(state, response, faults);
}

void BM_RenderRedline(benchmark::State& state) {
  const Response response = makeResponse(state.range(0));
  const FaultCount faults;
  for (auto _ : state)
    benchmark::DoNotOptimize(response.redline.renderRedline());
  finish(state, response, faults);
}

// All four, as one response goes from request to review and apply.
void BM_WholeResponse(benchmark::State& state) {
  const Response response = makeResponse(state.range(0));
  const FaultCount faults;
  for (auto _ : state) {
    const auto annotated = DocumentTextProcessor::makeTextBlocks(response.document);
    auto edits = DocumentTextProcessor::convertStreamingEdits(response.streamed, annotated.blocks,
                                                              response.document, 0)
                     .edits;
    for (qsizetype i = 0; i < edits.size(); ++i)
      edits[i].isAccepted = response.redline.edits[i].isAccepted;
    const velto::RedlineDocument redline(response.document, edits, annotated.blocks);
    benchmark::DoNotOptimize(redline.renderRedline());
    benchmark::DoNotOptimize(redline.finalAttributedText());
  }
  finish(state, response, faults);
}

// Final text and redline of one response, as a review ends; the series for the printed fit.
void BM_FinalAndRedline(benchmark::State& state) {
  const Response response = makeResponse(state.range(0));
  const FaultCount faults;
  for (auto _ : state) {
    benchmark::DoNotOptimize(response.redline.renderRedline());
    benchmark::DoNotOptimize(response.redline.finalAttributedText());
  }
  finish(state, response, faults);
}

void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->DenseRange(10000, 50000, 10000)
      ->Complexity(benchmark::oN)
      ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_MakeTextBlocks)->Apply(sizes);
BENCHMARK(BM_ConvertStreamingEdits)->Apply(sizes);
BENCHMARK(BM_FinalAttributedText)->Apply(sizes);
BENCHMARK(BM_RenderRedline)->Apply(sizes);
BENCHMARK(BM_WholeResponse)->Apply(sizes);
BENCHMARK(BM_FinalAndRedline)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

// The console report, then the figures of BM_FinalAndRedline: its time at 50k characters and
// the exponent of its time against the size. With repetitions the best run of each size counts.
class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_name.function_name != "BM_FinalAndRedline" || run.run_type != Run::RT_Iteration ||
          run.error_occurred || run.complexity_n <= 0) {
        continue;
      }
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const auto faults = run.counters.find("faults");
      const Best best{seconds, faults == run.counters.end() ? 0.0 : faults->second.value};
      const auto [it, added] = best_.try_emplace(run.complexity_n, best);
      if (!added && seconds < it->second.seconds) it->second = best;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (best_.empty()) return;
    // The size nearest 50k characters (the document is a little longer than asked).
    const auto near50k = std::min_element(best_.begin(), best_.end(), [](auto& a, auto& b) {
      return std::abs(a.first - 50000) < std::abs(b.first - 50000);
    });
    std::printf("\nFinal text and redline, %lld characters: %.3f ms, %.1f page faults a run\n",
                static_cast<long long>(near50k->first), near50k->second.seconds * 1e3,
                near50k->second.faults);
    if (best_.size() < 2) return;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [size, best] : best_) {
      std::printf("  %lld characters: %.3f ms, %.1f page faults a run\n",
                  static_cast<long long>(size), best.seconds * 1e3, best.faults);
      const double x = std::log(static_cast<double>(size));
      const double y = std::log(best.seconds);
      sx += x;
      sy += y;
      sxx += x * x;
      sxy += x * y;
    }
    const double n = static_cast<double>(best_.size());
    const double exponent = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    std::printf("Growth from %lld to %lld characters: time ~ size^%.3f\n",
                static_cast<long long>(best_.begin()->first),
                static_cast<long long>(best_.rbegin()->first), exponent);
  }

 private:
  struct Best {
    double seconds;
    double faults;  // minor page faults per run, of the run with the best time
  };
  std::map<int64_t, Best> best_;  // per document length
};

}  // namespace

int main(int argc, char** argv) {
  // The allocator as the program runs it (its main does the same).
  velto::keepFreedMemoryForReuse();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
