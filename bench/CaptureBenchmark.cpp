// Captures against real editors on the X display: how long each capture takes, and whether it
// gave the field's text and caret and left the field and the user's clipboard as they were.
//
//   velto_bench_capture [--captures N] [--editors mousepad,featherpad,test-editor] [--busy]
//                       [--strict]
//
// Each capture gets a freshly started editor holding a known document with a known caret, and a
// clipboard owned by another process: an image (xclip) on odd captures, text with HTML
// (velto_clipboard_owner) on even ones. --busy keeps one spinning process per core running
// meanwhile. --strict exits with 1 when a capture lost the text, got the text or caret wrong,
// changed the field (its text, caret or selection) or changed the user's clipboard.
// Run it inside dbus-run-session on a display with a window manager, as .ci/run runs the x11
// tests (Xvfb and openbox); CTest runs a few captures per editor as a smoke test. Times are
// printed, never judged: take figures from an optimised build.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QClipboard>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "capture/AccessibilityManager.h"
#include "core/Log.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11KeySender.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/keysym.h>

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using test::kPlainCaret;
using test::kPlainCaretColumn;
using test::kPlainCaretLine;
using test::kPlainText;
using test::kRichCaret;
using test::kRichHtml;
using test::kRichText;

// Typed into a plain editor after the capture to find its caret: the document has no digit.
constexpr unsigned long kProbeKey = XK_0;
const QString kProbe = u"0"_s;

const QString kSelectionChanged = u"field selection changed"_s;

// What a capture left in the field, as far as it can be read.
enum class Field { same, textChanged, selectionChanged, unread };

struct Outcome {
  double ms = 0;
  bool image = false;  // on the clipboard, else text
  bool lost = false;
  bool textWrong = false;
  bool caretWrong = false;
  Field field = Field::same;
  bool clipboardChanged = false;
  // What went wrong, by kind, for the report.
  std::vector<std::pair<QString, QString>> notes;
  void note(const QString& kind, const QString& text) { notes.emplace_back(kind, text); }
  QStringList log;  // the capture's log lines
};

struct Options {
  int captures = 200;
  QStringList editors{u"mousepad"_s, u"featherpad"_s, u"test-editor"_s};
  bool busy = false;
  bool strict = false;
};

QString shown(const QString& text) {
  QString escaped = text;
  escaped.replace(u"\r"_s, u"\\r"_s).replace(u"\n"_s, u"\\n"_s);
  return u"\""_s + escaped + u"\""_s;
}

QString shown(const std::optional<qsizetype>& offset) {
  return offset ? QString::number(*offset) : u"none"_s;
}

// The user's clipboard, owned by another process: a small image, or text with HTML.
QByteArray tinyPng() {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixelColor(1, 2, QColor(200, 30, 90));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

const QList<std::pair<QString, QByteArray>> kUserText{
    {u"text/plain"_s, "the user's own text"}, {u"text/html"_s, "<b>the user's own</b> text"}};

// xclip in the foreground: it serves the file until another application takes the clipboard, and
// then exits.
class XclipOwner {
 public:
  XclipOwner(const QString& file, const QString& type) {
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    arguments_ =
        QStringList{u"-quiet"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s, type, u"-i"_s, file};
  }
  ~XclipOwner() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  bool takesClipboard() {
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
    process_.start(u"xclip"_s, arguments_);
    return changed.wait(10'000);
  }

 private:
  QStringList arguments_;
  QProcess process_;
};

// One spinning child process per core, killed with this process at the latest.
class BusyLoops {
 public:
  BusyLoops() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    const pid_t parent = getpid();
    for (long i = 0; i < cores; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        std::atomic<unsigned long> spins{0};
        for (;;) {
          spins.fetch_add(1, std::memory_order_relaxed);
        }
      }
      if (child > 0) children_.push_back(child);
    }
  }
  ~BusyLoops() {
    for (const pid_t child : children_) {
      kill(child, SIGKILL);
    }
    for (const pid_t child : children_) {
      waitpid(child, nullptr, 0);
    }
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;
  size_t count() const { return children_.size(); }

 private:
  std::vector<pid_t> children_;
};

QCoro::Task<bool> stroke(KeySender& keys, Shortcut shortcut) {
  const auto pressed = co_await keys.press(shortcut);
  if (!pressed) co_return false;
  keys.release(shortcut);
  co_await QCoro::sleepFor(100ms);
  co_return true;
}

class Bench {
 public:
  Bench() {
    QFile png(folder_.filePath(u"clipboard.png"_s));
    if (png.open(QIODevice::WriteOnly)) png.write(tinyPng());
  }

  struct Editor {
    QString name;
    QString program;  // checked to be installed; empty for ours
    QString text;
    qsizetype caret;
  };

  static std::optional<Editor> editorNamed(const QString& name) {
    if (name == u"mousepad"_s) return Editor{name, u"mousepad"_s, kPlainText, kPlainCaret};
    if (name == u"featherpad"_s) return Editor{name, u"featherpad"_s, kPlainText, kPlainCaret};
    if (name == u"test-editor"_s) return Editor{name, {}, kRichText, kRichCaret};
    return std::nullopt;
  }

  // One capture in a fresh editor; nothing when the editor or the clipboard could not be set up.
  std::optional<Outcome> run(const Editor& editor, int index, QString& setupError) {
    // The user's clipboard, and its bytes as another application reads them.
    const bool image = index % 2 == 1;
    const QStringList offered =
        image ? QStringList{u"image/png"_s} : QStringList{kUserText[0].first, kUserText[1].first};
    std::unique_ptr<XclipOwner> xclip;
    std::unique_ptr<test::ClipboardOwnerApp> owner;
    if (image) {
      xclip = std::make_unique<XclipOwner>(folder_.filePath(u"clipboard.png"_s), u"image/png"_s);
      if (!xclip->takesClipboard()) {
        setupError = u"xclip did not take the clipboard"_s;
        return std::nullopt;
      }
    } else {
      owner = std::make_unique<test::ClipboardOwnerApp>(folder_, kUserText);
      const auto taken = owner->takesClipboard();
      if (!taken) {
        setupError = QString::fromStdString(taken.message());
        return std::nullopt;
      }
    }
    std::map<QString, QByteArray> before;
    for (const QString& type : offered) {
      std::optional<QByteArray> read;
      test::waitUntil([&] { return (read = test::readClipboardOutside(type)).has_value(); }, 5s);
      if (!read) {
        setupError = u"the clipboard's "_s + type + u" could not be read"_s;
        return std::nullopt;
      }
      before[type] = *read;
    }

    auto app = startEditor(editor);
    const auto started = app->startAndWaitUntilActive();
    if (!started) {
      setupError = QString::fromStdString(started.message());
      return std::nullopt;
    }
    std::optional<test::TestEditor::State> stateBefore;
    if (editor.program.isEmpty()) {
      stateBefore = static_cast<test::TestEditor&>(*app).state();
      if (!stateBefore || stateBefore->text != editor.text || stateBefore->caret != editor.caret ||
          stateBefore->anchor != editor.caret) {
        setupError = u"the test editor does not hold the document"_s;
        return std::nullopt;
      }
    }

    Outcome outcome{.image = image};
    Log::Capture log;
    const auto start = std::chrono::steady_clock::now();
    const auto capture = test::await(manager_.getNSAttributedStringAllWithCursor());
    outcome.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    if (!capture.text) {
      outcome.lost = true;
      outcome.note(u"lost"_s, u"no text"_s);
    } else {
      if (capture.text->text() != editor.text) {
        outcome.textWrong = true;
        outcome.note(u"text wrong"_s, shown(capture.text->text()));
      }
      if (capture.caretOffset != editor.caret) {
        outcome.caretWrong = true;
        outcome.note(u"caret wrong"_s,
                     u"%1, not %2"_s.arg(shown(capture.caretOffset)).arg(editor.caret));
      }
    }

    // The clipboard first: reading the plain editors' field copies from it.
    for (const auto& [type, bytes] : before) {
      const auto after = test::readClipboardOutside(type);
      if (after != bytes) {
        outcome.clipboardChanged = true;
        outcome.note(u"clipboard changed"_s,
                     u"%1: %2 bytes, were %3"_s.arg(type)
                         .arg(after ? QString::number(after->size()) : u"none"_s)
                         .arg(bytes.size()));
      }
    }

    if (stateBefore) {
      const auto after = static_cast<test::TestEditor&>(*app).state();
      if (!after) {
        outcome.field = Field::unread;
        outcome.note(u"field unread"_s, u"the test editor did not answer"_s);
      } else if (after->text != stateBefore->text || after->html != stateBefore->html) {
        outcome.field = Field::textChanged;
        outcome.note(u"field text changed"_s, shown(after->text));
      } else if (after->caret != stateBefore->caret || after->anchor != stateBefore->anchor) {
        outcome.field = Field::selectionChanged;
        outcome.note(kSelectionChanged, u"anchor %1, caret %2 (were both %3)"_s.arg(after->anchor)
                                            .arg(after->caret)
                                            .arg(stateBefore->caret));
      }
    } else {
      outcome.field = readPlainField(editor, outcome);
    }
    outcome.log = log.lines();
    app->stop();
    // The editor's and the owners' departures reach Qt before the next capture's owner arrives.
    QTest::qWait(50);
    return outcome;
  }

 private:
  std::unique_ptr<test::DesktopApp> startEditor(const Editor& editor) {
    if (editor.program.isEmpty()) return std::make_unique<test::TestEditor>(kRichHtml, kRichCaret);
    QFile file(folder_.filePath(u"document.txt"_s));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(kPlainText.toUtf8());
    file.close();
    if (editor.program == u"mousepad"_s) {
      return test::mousepad(file.fileName(), kPlainCaretLine, kPlainCaretColumn);
    }
    return test::featherPad(file.fileName(), kPlainCaretLine, kPlainCaretColumn);
  }

  // The whole field as select all and copy give it; UTF8_STRING keeps the field's line ends
  // (GTK's text/plain has CR LF).
  std::optional<QString> copyField() {
    clipboard_.clear();
    const bool selected = test::await(stroke(keys_, Shortcut::selectAll));
    const bool copied = selected && test::await(stroke(keys_, Shortcut::copy));
    if (!copied) return std::nullopt;
    std::optional<QString> text;
    test::waitUntil(
        [&] {
          const auto bytes = test::readClipboardOutside(u"UTF8_STRING"_s);
          if (bytes && !bytes->isEmpty()) text = QString::fromUtf8(*bytes);
          return text.has_value();
        },
        5s);
    return text;
  }

  // A plain editor tells neither text nor caret: a digit typed at its caret and read back with
  // the text shows both (typed over a selection, it replaces it). When the field differs, the
  // digit is undone and the text read again, to tell a changed text from a moved caret.
  Field readPlainField(const Editor& editor, Outcome& outcome) {
    test::fakeKey(kProbeKey, true);
    test::fakeKey(kProbeKey, false);
    const auto probed = copyField();
    if (!probed) {
      outcome.note(u"field unread"_s, u"no copy of it"_s);
      return Field::unread;
    }
    const QString expected = QString(editor.text).insert(editor.caret, kProbe);
    if (*probed == expected) return Field::same;
    const bool undone = test::await(stroke(keys_, Shortcut::undo));
    const auto text = undone ? copyField() : std::nullopt;
    if (!text) {
      outcome.note(u"field unread"_s, u"a digit typed at the caret gives "_s + shown(*probed));
      return Field::unread;
    }
    if (*text != editor.text) {
      outcome.note(u"field text changed"_s, shown(*text));
      return Field::textChanged;
    }
    outcome.note(kSelectionChanged, u"a digit typed at the caret gives "_s + shown(*probed));
    return Field::selectionChanged;
  }

  QTemporaryDir folder_;
  X11Clipboard clipboard_;
  X11KeySender keys_;
  X11FocusProbe probe_;
  AccessibilityManager manager_{clipboard_, keys_, probe_, {u"xterm"_s}};
};

struct Tally {
  QString editor;
  std::vector<double> ms;
  int lost = 0, textWrong = 0, caretWrong = 0, clipboardChanged = 0;
  std::map<Field, int> field;
  int setupFailures = 0;
  QString skipped;  // why the editor was not run

  void add(const Outcome& outcome) {
    ms.push_back(outcome.ms);
    lost += outcome.lost;
    textWrong += outcome.textWrong;
    caretWrong += outcome.caretWrong;
    clipboardChanged += outcome.clipboardChanged;
    ++field[outcome.field];
  }
  int fieldCount(Field kind) const { return field.contains(kind) ? field.at(kind) : 0; }
  int fieldChanged() const {
    return fieldCount(Field::textChanged) + fieldCount(Field::selectionChanged);
  }
};

// Nearest rank.
double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void printTable(const std::vector<Tally>& tallies) {
  std::printf("%-12s %5s %9s %9s %9s %5s %10s %11s %13s %17s\n", "editor", "N", "median ms",
              "p95 ms", "max ms", "lost", "text wrong", "caret wrong", "field changed",
              "clipboard changed");
  for (const Tally& t : tallies) {
    if (!t.skipped.isEmpty()) {
      std::printf("%-12s skipped: %s\n", qPrintable(t.editor), qPrintable(t.skipped));
      continue;
    }
    std::printf("%-12s %5zu %9.1f %9.1f %9.1f %5d %10d %11d %13d %17d\n", qPrintable(t.editor),
                t.ms.size(), percentile(t.ms, 0.5), percentile(t.ms, 0.95), percentile(t.ms, 1.0),
                t.lost, t.textWrong, t.caretWrong, t.fieldChanged(), t.clipboardChanged);
  }
  for (const Tally& t : tallies) {
    if (!t.skipped.isEmpty()) continue;
    std::printf(
        "%-12s field changed: text %d, caret/selection only %d; field unread %d; setup "
        "failures %d\n",
        qPrintable(t.editor), t.fieldCount(Field::textChanged),
        t.fieldCount(Field::selectionChanged), t.fieldCount(Field::unread), t.setupFailures);
  }
}

std::optional<Options> parseOptions(const QStringList& arguments) {
  Options options;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == u"--captures"_s && i + 1 < arguments.size()) {
      bool ok = false;
      options.captures = arguments[++i].toInt(&ok);
      if (!ok || options.captures < 1) return std::nullopt;
    } else if (argument == u"--editors"_s && i + 1 < arguments.size()) {
      options.editors = arguments[++i].split(u',', Qt::SkipEmptyParts);
      for (const QString& name : options.editors) {
        if (!Bench::editorNamed(name)) return std::nullopt;
      }
    } else if (argument == u"--busy"_s) {
      options.busy = true;
    } else if (argument == u"--strict"_s) {
      options.strict = true;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Editors and owners write their settings into a private home, not the user's.
bool enterPrivateHome(const QTemporaryDir& home) {
  if (!home.isValid()) return false;
  // Xlib finds the display's cookie in the real home unless told where it is.
  if (qEnvironmentVariableIsEmpty("XAUTHORITY")) {
    const QString cookie = QDir::homePath() + u"/.Xauthority"_s;
    if (QFile::exists(cookie)) qputenv("XAUTHORITY", QFile::encodeName(cookie));
  }
  return test::usePrivateHome(home.path());
}

constexpr int kMaxSetupFailures = 5;  // in a row, per editor
constexpr int kNotesShown = 3;        // faults described per kind and editor

int runBenchmark(const Options& options) {
  std::unique_ptr<BusyLoops> busy;
  if (options.busy) busy = std::make_unique<BusyLoops>();
  std::printf("Capture benchmark: %d captures per editor, %s\n", options.captures,
              busy ? qPrintable(u"busy (%1 spinning processes)"_s.arg(busy->count())) : "idle");
  std::fflush(stdout);

  Bench bench;
  std::vector<Tally> tallies;
  bool setupBroken = false;
  for (const QString& name : options.editors) {
    const auto editor = Bench::editorNamed(name);
    Tally tally{.editor = name};
    if (!editor->program.isEmpty() && QStandardPaths::findExecutable(editor->program).isEmpty()) {
      tally.skipped = u"%1 is not installed"_s.arg(editor->program);
      tallies.push_back(tally);
      continue;
    }
    std::map<QString, int> described;  // faults by kind
    int failuresInARow = 0;
    for (int i = 0; std::ssize(tally.ms) < options.captures;) {
      QString setupError;
      const auto outcome = bench.run(*editor, i, setupError);
      if (!outcome) {
        ++tally.setupFailures;
        std::printf("  %s: setup failed: %s\n", qPrintable(name), qPrintable(setupError));
        if (++failuresInARow >= kMaxSetupFailures) {
          std::printf("  %s: stopped after %d setup failures in a row\n", qPrintable(name),
                      failuresInARow);
          setupBroken = true;
          break;
        }
        continue;
      }
      failuresInARow = 0;
      tally.add(*outcome);
      // The log tells how a capture went wrong; a caret or selection left moved needs none.
      bool withLog = false;
      for (const auto& [kind, text] : outcome->notes) {
        if (described[kind]++ < kNotesShown) {
          std::printf("  %s #%d (%s on the clipboard, %.1f ms): %s: %s\n", qPrintable(name), i + 1,
                      outcome->image ? "image" : "text", outcome->ms, qPrintable(kind),
                      qPrintable(text));
          withLog = withLog || kind != kSelectionChanged;
        }
      }
      if (withLog) {
        std::printf("    its log:\n      %s\n", qPrintable(outcome->log.join(u"\n      "_s)));
      }
      ++i;
    }
    for (const auto& [kind, count] : described) {
      if (count > kNotesShown) {
        std::printf("  %s: %d more of \"%s\" not described\n", qPrintable(name),
                    count - kNotesShown, qPrintable(kind));
      }
    }
    std::fflush(stdout);
    tallies.push_back(tally);
  }
  printTable(tallies);
  std::fflush(stdout);

  if (!options.strict) return 0;
  bool failed = setupBroken;
  for (const Tally& t : tallies) {
    failed = failed || t.lost || t.textWrong || t.caretWrong || t.clipboardChanged ||
             t.fieldChanged() > 0;
  }
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace velto

int main(int argc, char** argv) {
  using namespace velto;
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    arguments << QString::fromLocal8Bit(argv[i]);
  }
  const auto options = parseOptions(arguments);
  if (!options) {
    std::fputs(
        "usage: velto_bench_capture [--captures N] [--editors mousepad,featherpad,test-editor] "
        "[--busy] [--strict]\n",
        stderr);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fputs("velto_bench_capture: no X display (DISPLAY is not set)\n", stderr);
    return 2;
  }
  QTemporaryDir home(QDir::tempPath() + u"/velto-bench-XXXXXX"_s);
  if (!enterPrivateHome(home)) {
    std::fputs("velto_bench_capture: cannot make a private home\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  return runBenchmark(*options);
}
