// Replay driver for the fuzz entry points (LLVMFuzzerTestOneInput form): runs every file of a
// seed corpus, then a fixed number of seeded random mutations of them, so a run is repeatable.
// Usage: <target> <corpus-folder> [iterations] [seed]
#ifdef VELTO_FUZZ_GUI
#include <QGuiApplication>
using FuzzApplication = QGuiApplication;
#else
#include <QCoreApplication>
using FuzzApplication = QCoreApplication;
#endif
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

// Defined by the fuzz target this driver is linked with; run passes each input to it once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

// The target's return value is not used.
void run(const Bytes& input) {
  LLVMFuzzerTestOneInput(input.data(), input.size());
}

Bytes mutate(Bytes input, const std::vector<Bytes>& corpus, std::mt19937& random) {
  // Draws uniformly from 0 to bound - 1, and gives 0 for a bound of 0, where the distribution's
  // range would be empty.
  const auto pick = [&](size_t bound) {
    return bound == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, bound - 1)(random);
  };
  static constexpr uint8_t kInteresting[] = {'"',  '\\', '{', '}',  '[',  ']',  ':',  ',',
                                             '\n', '\r', 0,   0x7f, 0x80, 0xc3, 0xf0, 0xff};
  // Between 1 and 8 mutations are applied to one input.
  const int rounds = 1 + static_cast<int>(pick(8));
  for (int round = 0; round < rounds; ++round) {
    switch (pick(6)) {
      case 0:  // flip a bit
        if (!input.empty()) input[pick(input.size())] ^= static_cast<uint8_t>(1u << pick(8));
        break;
      case 1:  // insert an interesting byte
        // Positions run up to size inclusive, so a byte can also be appended.
        input.insert(input.begin() + static_cast<long>(pick(input.size() + 1)),
                     kInteresting[pick(sizeof kInteresting)]);
        break;
      case 2:  // delete a run
        if (!input.empty()) {
          const size_t at = pick(input.size());
          // The run is 1 to min(16, size - at) bytes long, so it never passes the end: at 5 in 8
          // bytes, it is 1 to 3 bytes.
          const size_t length = 1 + pick(std::min<size_t>(16, input.size() - at));
          input.erase(input.begin() + static_cast<long>(at),
                      input.begin() + static_cast<long>(at + length));
        }
        break;
      case 3:  // duplicate a run
        if (!input.empty()) {
          const size_t at = pick(input.size());
          const size_t length = 1 + pick(std::min<size_t>(64, input.size() - at));
          // The run is copied out first, because inserting a range of input into input itself
          // would read through invalidated iterators.
          const Bytes run(input.begin() + static_cast<long>(at),
                          input.begin() + static_cast<long>(at + length));
          input.insert(input.begin() + static_cast<long>(pick(input.size() + 1)), run.begin(),
                       run.end());
        }
        break;
      case 4:  // splice with another seed
        if (!corpus.empty()) {
          const Bytes& other = corpus[pick(corpus.size())];
          // Keeps input up to cut and appends other from from onward; with cut 0 and from at
          // other's end, the result is empty.
          const size_t cut = pick(input.size() + 1);
          const size_t from = pick(other.size() + 1);
          input.resize(cut);
          input.insert(input.end(), other.begin() + static_cast<long>(from), other.end());
        }
        break;
      default:  // truncate
        // pick(6) reaches 5 only here; the input may shrink to nothing.
        input.resize(pick(input.size() + 1));
        break;
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  // An application object is created before any target runs, because the targets use Qt; it is a
  // GUI one when built with VELTO_FUZZ_GUI.
  FuzzApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus-folder> [iterations] [seed]\n", argv[0]);
    return 2;
  }
  // The defaults are 5000 mutations and seed 1, so repeated runs over one corpus feed the same
  // inputs.
  const long iterations = argc > 2 ? std::atol(argv[2]) : 5000;
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 1;

  std::vector<Bytes> corpus;
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  // Files are listed by name, so the seed order, and with it each mutation, repeats; a file that
  // fails to open is skipped.
  for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    corpus.emplace_back(bytes.begin(), bytes.end());
  }
  if (corpus.empty()) {
    std::fprintf(stderr, "no seeds in %s\n", argv[1]);
    return 2;
  }

  // Every seed runs unchanged before any mutation.
  for (const Bytes& input : corpus)
    run(input);
  std::mt19937 random(seed);
  for (long i = 0; i < iterations; ++i) {
    // The mutations cycle through the seeds, with i % size choosing the base: with 3 seeds,
    // iteration 4 mutates the second seed.
    run(mutate(corpus[i % corpus.size()], corpus, random));
  }
  std::printf("%zu seeds and %ld mutations ran\n", corpus.size(), iterations);
  return 0;
}
