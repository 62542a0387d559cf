// Captures against the applications people write in, made as the hot key makes them (the stored
// focus, then TargetWindow::capture() over the X11 ports and the accessibility bus): how long each
// capture takes, and whether it gave the field's text, caret and selection and left the field and
// the user's clipboard as they were.
//
//   velto_bench_capture [--captures N] [--write-backs N] [--editors gedit,mousepad,...]
//                       [--cases fresh,typed,selection,empty] [--extended] [--busy] [--strict]
//
// Applications: gedit, mousepad, kwrite, featherpad, chromium (a text area), firefox (a text
// area), chromium-rich and firefox-rich (a web editor's rich field of <p> paragraphs, with bold
// and italic) and test-editor (our rich QTextEdit); --extended adds geany, abiword, writer
// (LibreOffice Writer) and kwrite-marker (KWrite with its accessibility off) where they are
// installed. Each application is started once and then left as a user leaves it before each of
// its N captures, the cases in turn: fresh, after typing (a word, a space, punctuation, Return),
// with a selection, and empty (--cases picks some of them).
// The user's clipboard is owned by another process: text, HTML and private bytes
// (velto_clipboard_owner) on even captures, an image (xclip) on odd ones. The field afterwards is
// read through the accessibility bus where the application exposes it, from our editor where it is
// ours, else by a probe key. After its captures, each application gets --write-backs N (3)
// write-backs of an edited document (TargetWindow::writeBack, a word of it bold) over the field as
// it was prepared fresh: the field must then hold exactly the document (and its caret where the bus
// shows it, its bold where the field is rich), or the write-back must report that it did not land.
// --busy keeps one spinning process per core running meanwhile. --strict exits with 1 when a
// capture lost the text, got the text, caret or selection wrong, changed the field (its text,
// caret or selection) or changed the user's clipboard, a write-back reported success for a field
// that does not hold the document, or an application could not be set up.
// Run it inside dbus-run-session on a display with a window manager, as .ci/run runs the x11
// tests (Xvfb and openbox); CTest runs one capture per case and application as a smoke test.
// Times are printed, never judged: take figures from an optimised build. Where a capture read the
// field on the bus, its time is split into its steps (the bus's calls, the select all and copy).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "capture/AccessibilityManager.h"
#include "capture/FieldText.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "chat_model/AttributedTextPasteboard.h"
#include "core/AttributedTextFormats.h"
#include "core/Log.h"
#include "core/Rtf.h"
#include "platform/x11/AtSpiBus.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11PermissionProbe.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/keysym.h>

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Typed into a field the bus does not show, after the capture, to find its caret: the documents
// hold no digit.
constexpr unsigned long kProbeKey = XK_0;
const QChar kProbe = u'0';

using test::ExpectedField;
using test::FieldPreparation;

enum class Group { fresh, typed, selection, empty };
constexpr std::array kGroups{Group::fresh, Group::typed, Group::selection, Group::empty};

const char* nameOf(Group group) {
  switch (group) {
    case Group::fresh:
      return "fresh";
    case Group::typed:
      return "typed";
    case Group::selection:
      return "selection";
    case Group::empty:
      return "empty";
  }
  return "";
}

// The group a case's figures are tallied in.
Group groupOf(const FieldPreparation& preparation) {
  if (preparation.empty) return Group::empty;
  if (preparation.selectedLeft > 0) return Group::selection;
  return preparation.typed.isEmpty() ? Group::fresh : Group::typed;
}

QString shown(const QString& text) {
  QString escaped = text;
  escaped.replace(u"\r"_s, u"\\r"_s).replace(u"\n"_s, u"\\n"_s);
  return u"\""_s + escaped + u"\""_s;
}

QString shown(const std::optional<qsizetype>& offset) {
  return offset ? QString::number(*offset) : u"none"_s;
}

QString shown(const std::optional<TextRange>& range) {
  return range ? u"%1+%2"_s.arg(range->location).arg(range->length) : u"none"_s;
}

QString shown(const std::optional<AccessibleFieldState>& state) {
  if (!state) return u"nothing"_s;
  return u"%1 caret %2 selection %3"_s.arg(shown(state->text))
      .arg(state->caret)
      .arg(shown(state->selection));
}

// The steps of a capture that reads the field on the bus, as they happen.
enum class Step { focusedField, read, select, selectAllPressed };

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

// The user's clipboard, owned by another process: a small image, or text with HTML and private
// bytes.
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
    {u"text/plain"_s, "the user's own text"},
    {u"text/html"_s, "<b>the user's own</b> text"},
    {u"application/x-velto-test"_s, QByteArray("\x00\x01\xfe\xff", 4)}};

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

// LibreOffice Writer in a profile of its own, with the plain X11 toolkit (its own clipboard, no
// accessibility bus). A new profile's first start ends asking to be started again, so the
// profile is made by a start that ends once it is ready.
class WriterApp : public test::DesktopApp {
 public:
  explicit WriterApp(const QString& profile)
      : DesktopApp(kProgram, arguments(profile) << u"--writer"_s), profile_(profile) {
    setEnvironment(u"SAL_USE_VCLPLUGIN"_s, u"gen"_s);
  }

  testing::AssertionResult start() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      QProcess prepare;
      prepare.setProcessEnvironment(process_.processEnvironment());
      prepare.start(kProgram, arguments(profile_) << u"--terminate_after_init"_s);
      if (!prepare.waitForFinished(90'000)) {
        prepare.kill();
        prepare.waitForFinished();
        return testing::AssertionFailure() << "Writer did not make its profile";
      }
      if (prepare.exitCode() != kRestart) break;
    }
    // On a busy machine its window takes longer than the 20 s other applications get (17 s at a
    // load of 17, 7 s idle); a start that ends asking to be started again is started again.
    for (int attempt = 0;; ++attempt) {
      auto started = startAndWaitUntilActive(kWindowWait);
      if (started) return started;
      if (process_.state() == QProcess::NotRunning && process_.exitCode() == kRestart &&
          attempt < 2) {
        continue;
      }
      if (process_.state() == QProcess::NotRunning) {
        return testing::AssertionFailure()
               << "Writer ended with exit code " << process_.exitCode() << " before its window "
               << "became active";
      }
      X11FocusProbe probe;
      const auto focused = probe.focusedElement();
      return testing::AssertionFailure()
             << "Writer runs, but its window did not become active in "
             << std::chrono::duration_cast<std::chrono::seconds>(kWindowWait).count()
             << " s; the active window is "
             << (focused ? QStringLiteral("%1's (pid %2)")
                               .arg(focused->windowClass)
                               .arg(focused->pid)
                               .toStdString()
                         : std::string("none"));
    }
  }

 private:
  static constexpr int kRestart = 81;
  static constexpr auto kWindowWait = 90s;
  static inline const QString kProgram = u"/usr/lib/libreoffice/program/soffice.bin"_s;

  static QStringList arguments(const QString& profile) {
    return {u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile).toString(), u"--norestore"_s,
            u"--nologo"_s};
  }

  QString profile_;
};

// One application under test.
struct Application {
  QString name;       // as --editors names it
  QString program;    // checked to be installed; empty for ours
  bool exposed;       // its field is read through the accessibility bus
  bool extended;      // only with --extended (or named)
  bool rich = false;  // its field keeps formatting: a write-back's bold must show
};

const Application kApplications[] = {
    {u"gedit"_s, u"gedit"_s, true, false},
    {u"mousepad"_s, u"mousepad"_s, true, false},
    {u"kwrite"_s, u"kwrite"_s, true, false},
    {u"featherpad"_s, u"featherpad"_s, true, false},
    {u"chromium"_s, u"chromium"_s, true, false},
    {u"firefox"_s, u"firefox-esr"_s, true, false},
    {u"chromium-rich"_s, u"chromium"_s, false, false, true},
    {u"firefox-rich"_s, u"firefox-esr"_s, false, false, true},
    {u"test-editor"_s, {}, false, false, true},
    {u"geany"_s, u"geany"_s, true, true},
    {u"abiword"_s, u"abiword"_s, false, true, true},
    {u"writer"_s, u"lowriter"_s, false, true, true},
    // KWrite with its accessibility off, as a Qt application runs until the desktop enables it.
    {u"kwrite-marker"_s, u"kwrite"_s, false, true},
};

// What a write-back writes: the document with its first line edited, the edit in bold; the caret
// goes after the edited word.
AttributedText editedDocument() {
  AttributedText edited(u"Grüße 😀 the "_s);
  edited.append(AttributedText(u"edited"_s, {{attr::bold, true}}));
  edited.append(AttributedText(u" line\nsecond line, the caret mid-text"_s));
  return edited;
}

// What one write-back did.
struct WriteBackOutcome {
  double ms = 0;
  bool notDone = false;  // it said so
  bool textWrong = false;
  bool caretWrong = false;
  bool formattingLost = false;
  QString note;
  QStringList log;
  bool faulty() const { return textWrong || caretWrong || formattingLost; }
};

const Application* applicationNamed(const QString& name) {
  for (const Application& application : kApplications) {
    if (application.name == name) return &application;
  }
  return nullptr;
}

// A browser's rich field of <p> paragraphs: its page sets it up.
bool isParagraphPage(const Application& application) {
  return application.name.endsWith(u"-rich"_s);
}

// Our editor holds rich text: its preparation pastes it as HTML. A browser's rich field holds it
// in <p> paragraphs.
const QString& documentOf(const Application& application) {
  return application.program.isEmpty() || isParagraphPage(application) ? test::kRichText
                                                                       : test::kPlainText;
}

// What one capture gave and left behind.
struct Outcome {
  Group group = Group::fresh;
  double ms = 0;
  bool image = false;  // on the clipboard, else text
  bool viaBus = false;
  bool lost = false;
  bool textWrong = false;
  bool caretWrong = false;
  bool selectionWrong = false;
  bool fieldTextChanged = false;
  bool fieldCaretChanged = false;
  bool fieldSelectionChanged = false;
  bool fieldUnread = false;
  bool clipboardChanged = false;
  std::optional<Breakdown> breakdown;
  // What went wrong, by kind, for the report.
  std::vector<std::pair<QString, QString>> notes;
  void note(const QString& kind, const QString& text) { notes.emplace_back(kind, text); }
  QStringList log;  // the capture's log lines
};

struct Options {
  int captures = 200;
  int writeBacks = 3;
  QStringList editors;       // empty: the main set
  std::vector<Group> cases;  // empty: every case
  bool extended = false;
  bool busy = false;
  bool strict = false;
};

class Bench {
 public:
  Bench() {
    QFile png(folder_.filePath(u"clipboard.png"_s));
    if (png.open(QIODevice::WriteOnly)) png.write(png_);
  }

  // Starts the application and waits until its field shows where it is read from; a reason when
  // it could not.
  std::optional<QString> start(const Application& application) {
    application_ = &application;
    pageShown_ = false;
    app_ = make(application);
    const auto started = application.name == u"writer"_s ? static_cast<WriterApp&>(*app_).start()
                                                         : app_->startAndWaitUntilActive();
    if (!started) return QString::fromStdString(started.message());
    if (application.exposed &&
        !test::waitUntil([&] { return fieldOf(app_->pid()).has_value(); }, 20s)) {
      return u"the field never showed on the accessibility bus"_s;
    }
    return std::nullopt;
  }

  void stop() {
    if (app_) app_->stop();
    app_.reset();
    if (displayBus_) test::setRootProperty("AT_SPI_BUS", std::exchange(displayBus_, std::nullopt));
  }

  // One capture of the case; nothing when the field or the clipboard could not be set up.
  std::optional<Outcome> run(const FieldPreparation& which, int index, QString& setupError) {
    const Application& application = *application_;
    const ExpectedField expected = test::expectedField(documentOf(application), which);
    if (const auto failed = prepare(which, expected)) {
      setupError = u"%1: %2"_s.arg(QString::fromUtf8(which.name), *failed);
      return std::nullopt;
    }
    std::optional<test::TestEditor::State> editorBefore;
    if (application.program.isEmpty()) editorBefore = editor().state();

    // The user's clipboard, served by another process (once an application's late copy, which
    // would take it over again, has come and gone).
    const bool image = index % 2 == 1;
    std::unique_ptr<XclipOwner> xclip;
    std::unique_ptr<test::ClipboardOwnerApp> owner;
    std::map<QString, QByteArray> before;
    if (image) {
      before[u"image/png"_s] = png_;
      xclip = std::make_unique<XclipOwner>(folder_.filePath(u"clipboard.png"_s), u"image/png"_s);
      if (!xclip->takesClipboard()) {
        setupError = u"xclip did not take the clipboard"_s;
        return std::nullopt;
      }
    } else {
      for (const auto& [type, bytes] : kUserText)
        before[type] = bytes;
      owner = std::make_unique<test::ClipboardOwnerApp>(folder_, kUserText);
      const auto taken = owner->takesClipboard();
      if (!taken) {
        setupError = QString::fromStdString(taken.message());
        return std::nullopt;
      }
    }
    for (const auto& [type, bytes] : before) {
      if (!test::waitUntil([&] { return test::readClipboardOutside(type) == bytes; }, 5s)) {
        setupError = u"the clipboard does not serve the user's "_s + type;
        return std::nullopt;
      }
    }

    Outcome outcome{.group = groupOf(which), .image = image};
    Log::Capture log;
    storedFocus_.storeFocusedElement();
    timeline_.begin();
    const auto start = Clock::now();
    const auto captured = test::await(target_.capture());
    outcome.ms = msSince(start);
    outcome.viaBus =
        log.contains(u"✅ AccessibilityManager: Read the field through the accessibility bus"_s);
    if (outcome.viaBus) outcome.breakdown = Breakdown::of(timeline_.events(), outcome.ms);

    if (!captured || !captured->text) {
      outcome.lost = true;
      outcome.note(u"lost"_s, captured ? u"no text"_s : captured.error().description());
    } else {
      const QString text = captured->text->text();
      if (text != expected.text) {
        outcome.textWrong = true;
        outcome.note(u"text wrong"_s, u"%1, not %2"_s.arg(shown(text), shown(expected.text)));
      }
      if (captured->caretOffset != expected.caret) {
        outcome.caretWrong = true;
        outcome.note(u"caret wrong"_s,
                     u"%1, not %2"_s.arg(shown(captured->caretOffset)).arg(expected.caret));
      }
      if (captured->selection != expected.selection) {
        outcome.selectionWrong = true;
        outcome.note(u"selection wrong"_s,
                     u"%1, not %2"_s.arg(shown(captured->selection), shown(expected.selection)));
      }
    }
    if (application.exposed && !outcome.viaBus) {
      outcome.note(u"marker road"_s, u"the field was not read on the accessibility bus"_s);
    }

    // Whoever serves it now (the other process, or Velto after putting it back).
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
    owner.reset();
    xclip.reset();

    if (application.exposed) {
      checkFieldOnBus(expected, outcome);
    } else if (editorBefore) {
      checkEditor(*editorBefore, outcome);
    } else {
      probeField(expected, outcome);
    }
    outcome.log = log.lines();
    return outcome;
  }

  // One write-back of the edited document over the field prepared fresh; nothing when the field
  // could not be prepared.
  std::optional<WriteBackOutcome> writeBack(QString& setupError) {
    const Application& application = *application_;
    const FieldPreparation& fresh = test::kFieldPreparations[0];
    if (const auto failed = prepare(fresh, test::expectedField(documentOf(application), fresh))) {
      setupError = u"write-back: "_s + *failed;
      return std::nullopt;
    }
    const AttributedText edited = editedDocument();
    const qsizetype caret = edited.text().indexOf(u" line"_s);
    WriteBackOutcome outcome;
    Log::Capture log;
    storedFocus_.storeFocusedElement();
    const auto start = Clock::now();
    const auto written = test::await(target_.writeBack(pasteboardItem(edited), caret));
    outcome.ms = msSince(start);
    outcome.log = log.lines();
    if (!written) {
      outcome.notDone = true;
      outcome.note = written.error().description();
      return outcome;
    }
    std::optional<AttributedText> rich;  // the field's content with its formatting
    if (application.exposed) {
      std::optional<AccessibleFieldState> state;
      test::waitUntil(
          [&] { return (state = stateOf(app_->pid())) && state->text == edited.text(); }, 2s);
      outcome.textWrong = !state || state->text != edited.text();
      outcome.caretWrong = !state || state->caret != caret;
      outcome.note = shown(state);
    } else if (application.program.isEmpty()) {
      std::optional<test::TestEditor::State> state;
      test::waitUntil([&] { return (state = editor().state()) && state->text == edited.text(); },
                      2s);
      outcome.textWrong = !state || state->text != edited.text();
      if (state) rich = formats::fromHtml(state->html);
      outcome.note = state ? shown(state->text) : u"the test editor did not answer"_s;
    } else {
      // Copied again until the copy shows it (an application's copy may land late).
      QString copied;
      test::waitUntil([&] { return (copied = fieldText()) == edited.text(); }, 2s);
      outcome.textWrong = copied != edited.text();
      outcome.note = shown(copied);
      // Its RTF first: AbiWord's HTML drops the space before a bold word and marks all of its
      // text bold (its RTF moves a space around an emoji instead: the words are found by name).
      if (const auto rtfBytes = clipboard_.read(u"text/rtf"_s)) {
        if (auto read = rtf::read(*rtfBytes)) rich = std::move(*read);
      }
      const auto html = rich ? std::nullopt : clipboard_.read(u"text/html"_s);
      if (html) rich = formats::fromHtml(formats::decodeHtml(*html));
    }
    if (application.rich && !outcome.textWrong) {
      const auto bold = [&](const QString& word) {
        const qsizetype at = rich ? rich->text().indexOf(word) : -1;
        return at >= 0 && rich->attributesAt(at).value(attr::bold).toBool();
      };
      const bool found =
          rich && rich->text().contains(u"edited"_s) && rich->text().contains(u"second"_s);
      outcome.formattingLost =
          !found || !bold(u"edited"_s) || bold(u"Grüße"_s) || bold(u"second"_s);
      if (outcome.formattingLost) {
        QString runs;
        if (rich) {
          for (const auto& run : rich->runs()) {
            runs += (run.attributes.value(attr::bold).toBool() ? u"[b]"_s : u"[ ]"_s) +
                    shown(rich->text().mid(run.start, run.length));
          }
        }
        outcome.note = rich ? u"the field's copy: "_s + runs : u"the field's copy is not rich"_s;
      }
    }
    return outcome;
  }

 private:
  std::unique_ptr<test::DesktopApp> make(const Application& application) {
    if (application.program.isEmpty()) {
      return std::make_unique<test::TestEditor>(test::kRichHtml, test::kRichCaret);
    }
    const QString file = folder_.filePath(application.name + u".txt"_s);
    QFile(file).open(QIODevice::WriteOnly | QIODevice::Truncate);
    const QString& name = application.name;
    if (name == u"gedit"_s) return test::gedit(file);
    if (name == u"mousepad"_s) return test::mousepad(file, 1, 0);
    if (name == u"kwrite"_s) return test::kwrite(file);
    if (name == u"kwrite-marker"_s) {
      // Off the bus also where another application's bus left its address on the root window.
      displayBus_ = test::rootProperty("AT_SPI_BUS");
      test::setRootProperty("AT_SPI_BUS", std::nullopt);
      return std::make_unique<test::DesktopApp>(u"kwrite"_s, QStringList{file});
    }
    if (name == u"featherpad"_s) {
      auto app = test::featherPad(file, 1, 0);
      app->setEnvironment(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
      return app;
    }
    if (name == u"chromium"_s) return test::chromium(page(), profile(name));
    if (name == u"firefox"_s) return test::firefox(page(), profile(name));
    if (name == u"chromium-rich"_s) return test::chromium(paragraphPage(), profile(name));
    if (name == u"firefox-rich"_s) return test::firefox(paragraphPage(), profile(name));
    if (name == u"geany"_s) {
      return std::make_unique<test::DesktopApp>(u"geany"_s, QStringList{u"--new-instance"_s, file});
    }
    if (name == u"abiword"_s)
      return std::make_unique<test::DesktopApp>(u"abiword"_s, QStringList{file});
    return std::make_unique<WriterApp>(profile(name));
  }

  QString profile(const QString& name) {
    const QString path = folder_.filePath(name + u"-profile"_s);
    QDir().mkpath(path);
    return path;
  }

  // A page with one text area that has the focus as the page loads.
  QString page() {
    const QString path = folder_.filePath(u"page.html"_s);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(
          "<!doctype html><meta charset=\"utf-8\"><title>Velto benchmark page</title>"
          "<textarea id=\"field\" rows=\"8\" cols=\"60\"></textarea>"
          "<script>document.getElementById('field').focus()</script>");
    }
    return path;
  }

  // A rich field of <p> paragraphs as web editors make them, the caret at the end of the first;
  // Escape puts both back as the page loaded them.
  QString paragraphPage() {
    const QString path = folder_.filePath(u"paragraphs.html"_s);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
      file.write((u"<!doctype html><meta charset=\"utf-8\"><title>Velto benchmark page</title>"
                  "<div id=\"field\" contenteditable=\"true\" style=\"min-height: 8em\"></div>"
                  "<script>"
                  "const field = document.getElementById('field');"
                  "function reset() {"
                  "  field.innerHTML = '"_s +
                  test::kRichHtml +
                  u"';"
                  "  const range = document.createRange();"
                  "  range.selectNodeContents(field.firstChild);"
                  "  range.collapse(false);"
                  "  getSelection().removeAllRanges();"
                  "  getSelection().addRange(range);"
                  "}"
                  "document.addEventListener('keydown', (event) => {"
                  "  if (event.key === 'Escape') { event.preventDefault(); reset(); }"
                  "});"
                  "field.focus();"
                  "reset();"
                  "</script>"_s)
                     .toUtf8());
    }
    return path;
  }

  // The field's text as the application holds it: a browser's rich field's as its copy's HTML
  // reads (its plain text has a blank line between paragraphs), else its copy's plain text.
  QString fieldText() {
    const QString copied = copiedText();
    if (!isParagraphPage(*application_)) return copied;
    const auto html = clipboard_.read(u"text/html"_s);
    return html ? formats::toPlainText(formats::fromHtml(formats::decodeHtml(*html))) : QString();
  }

  test::TestEditor& editor() { return static_cast<test::TestEditor&>(*app_); }

  // The document in the field (pasted over everything), the caret at the end of its first line,
  // then as the case says; a reason when the field did not take it.
  std::optional<QString> prepare(const FieldPreparation& preparation,
                                 const ExpectedField& expected) {
    const Application& application = *application_;
    const QString& document = documentOf(application);
    const auto field =
        application.exposed ? fieldOf(app_->pid()) : std::optional<AccessibleField>();
    if (application.exposed && !field) return u"the field is not on the accessibility bus"_s;
    if (isParagraphPage(application)) return prepareParagraphPage(preparation);
    // A browser's page may not have the keys yet right after it starts: pasted again until the
    // field shows the document, the caret after it.
    bool pasted = false;
    for (int attempt = 0; attempt < 10 && !pasted; ++attempt) {
      // LibreOffice pastes from the list of formats it read last for up to two seconds, whoever
      // offers them now (the user's clipboard put back, an image say): it would ask for a format
      // the document does not have, and say so in a dialog.
      test::await(clipboard_.awaitFreshFormatLists());
      const bool written = application.program.isEmpty()
                               ? clipboard_.write({{u"text/html"_s, test::kRichHtml.toUtf8()},
                                                   {u"text/plain"_s, document.toUtf8()}})
                               : clipboard_.writeText(document);
      if (!written) return u"the clipboard refused the document"_s;
      test::typeChord({XK_Control_L}, XK_a);
      test::typeChord({XK_Control_L}, XK_v);
      // A browser's paste reads the clipboard more than once: it stays until the reads end.
      if (test::await(clipboard_.awaitFetch(2s))) {
        test::await(clipboard_.awaitRequestsEnd(80ms, 1s));
      }
      if (field) {
        pasted = test::waitUntil(
            [&] {
              const auto state = test::await(bus_.read(*field));
              return state && state->text == document && state->caret == document.size();
            },
            2s);
      } else if (application.program.isEmpty()) {
        pasted = test::waitUntil(
            [&] {
              const auto state = editor().state();
              return state && state->text == document;
            },
            2s);
      } else {
        pasted = copiedText() == document;
      }
    }
    if (!pasted) return u"the field never showed the document"_s;
    if (field) {
      if (!test::await(bus_.select(*field, document.indexOf(u'\n'), std::nullopt))) {
        return u"the caret could not be put at the end of the first line"_s;
      }
    } else {
      test::typeChord({XK_Control_L}, XK_Home);
      test::typeChord({}, XK_End);
    }
    test::typeText(preparation.typed);
    for (int i = 0; i < preparation.selectedLeft; ++i)
      test::typeChord({XK_Shift_L}, XK_Left);
    if (preparation.empty) {
      test::typeChord({XK_Control_L}, XK_a);
      test::typeChord({}, XK_Delete);
    }

    if (field) {
      const AccessibleFieldState wanted{expected.text, expected.caret, expected.selection};
      std::optional<AccessibleFieldState> state;
      if (!test::waitUntil([&] { return (state = stateOf(app_->pid())) == wanted; })) {
        return u"the field did not take the preparation: "_s + shown(state);
      }
    } else if (application.program.isEmpty()) {
      const qsizetype anchor =
          expected.selection ? expected.caret + expected.selection->length : expected.caret;
      std::optional<test::TestEditor::State> state;
      const bool taken = test::waitUntil([&] {
        state = editor().state();
        return state && state->text == expected.text && state->caret == expected.caret &&
               state->anchor == anchor;
      });
      if (!taken) {
        return u"the editor did not take the preparation: "_s +
               (state ? u"%1 caret %2 anchor %3"_s.arg(shown(state->text))
                            .arg(state->caret)
                            .arg(state->anchor)
                      : u"no answer"_s);
      }
    }
    return std::nullopt;
  }

  QString copiedText() { return test::copiedFieldText(clipboard_); }

  // The page's field as it loaded (Escape, once the page shows it: Escape would stop its
  // loading), checked by its copy and put back once more, then as the case says.
  std::optional<QString> prepareParagraphPage(const FieldPreparation& preparation) {
    if (!pageShown_) {
      pageShown_ = test::waitUntil([&] { return fieldText() == test::kRichText; }, 20s);
      if (!pageShown_) return u"the page never showed its field"_s;
    }
    test::typeChord({}, XK_Escape);
    const QString loaded = fieldText();
    test::typeChord({}, XK_Escape);
    if (loaded != test::kRichText)
      return u"the page did not put its field back: "_s + shown(loaded);
    test::typeText(preparation.typed);
    for (int i = 0; i < preparation.selectedLeft; ++i)
      test::typeChord({XK_Shift_L}, XK_Left);
    if (preparation.empty) {
      test::typeChord({XK_Control_L}, XK_a);
      test::typeChord({}, XK_Delete);
    }
    return std::nullopt;
  }

  std::optional<AccessibleField> fieldOf(qint64 pid) { return test::await(bus_.focusedField(pid)); }

  std::optional<AccessibleFieldState> stateOf(qint64 pid) {
    const auto field = fieldOf(pid);
    return field ? test::await(bus_.read(*field)) : std::nullopt;
  }

  void checkFieldOnBus(const ExpectedField& expected, Outcome& outcome) {
    const auto state = stateOf(app_->pid());
    if (!state) {
      outcome.fieldUnread = true;
      outcome.note(u"field unread"_s, u"the accessibility bus did not give it"_s);
      return;
    }
    outcome.fieldTextChanged = state->text != expected.text;
    outcome.fieldCaretChanged = state->caret != expected.caret;
    outcome.fieldSelectionChanged = state->selection != expected.selection;
    if (outcome.fieldTextChanged || outcome.fieldCaretChanged || outcome.fieldSelectionChanged) {
      outcome.note(u"field changed"_s, shown(state) + u", was left "_s +
                                           shown(AccessibleFieldState{expected.text, expected.caret,
                                                                      expected.selection}));
    }
  }

  void checkEditor(const test::TestEditor::State& before, Outcome& outcome) {
    const auto after = editor().state();
    if (!after) {
      outcome.fieldUnread = true;
      outcome.note(u"field unread"_s, u"the test editor did not answer"_s);
      return;
    }
    outcome.fieldTextChanged = after->text != before.text || after->html != before.html;
    outcome.fieldCaretChanged = after->caret != before.caret;
    outcome.fieldSelectionChanged = after->anchor - after->caret != before.anchor - before.caret;
    if (outcome.fieldTextChanged || outcome.fieldCaretChanged || outcome.fieldSelectionChanged) {
      outcome.note(u"field changed"_s,
                   u"%1 caret %2 anchor %3, was caret %4 anchor %5"_s.arg(shown(after->text))
                       .arg(after->caret)
                       .arg(after->anchor)
                       .arg(before.caret)
                       .arg(before.anchor));
    }
  }

  // A field the bus does not show tells neither text nor caret: a digit typed next goes in at
  // the caret, or replaces the selection. When the copy then differs, the digit is undone and the
  // text read again, to tell a changed text from a moved caret or a lost selection.
  void probeField(const ExpectedField& expected, Outcome& outcome) {
    test::typeChord({}, kProbeKey);
    const QString probed = fieldText();
    QString wanted = expected.text;
    if (expected.selection) wanted.remove(expected.selection->location, expected.selection->length);
    wanted.insert(expected.selection ? expected.selection->location : expected.caret, kProbe);
    if (probed == wanted) return;
    test::typeChord({XK_Control_L}, XK_z);
    const QString text = fieldText();
    if (text != expected.text) {
      outcome.fieldTextChanged = true;
      outcome.note(u"field changed"_s, u"text "_s + shown(text));
    } else if (expected.selection) {
      outcome.fieldSelectionChanged = true;
      outcome.note(u"field changed"_s, u"a digit typed next gives "_s + shown(probed));
    } else {
      outcome.fieldCaretChanged = true;
      outcome.note(u"field changed"_s, u"a digit typed next gives "_s + shown(probed));
    }
  }

  const QByteArray png_ = tinyPng();
  QTemporaryDir folder_;
  X11Clipboard clipboard_;
  X11KeySender x11Keys_;
  X11FocusProbe probe_;
  X11PermissionProbe permissions_;
  AtSpiBus bus_;
  Timeline timeline_;
  TimedBus timedBus_{bus_, timeline_};
  TimedKeys keys_{x11Keys_, timeline_};
  AccessibilityManager capture_{clipboard_, keys_, probe_, {u"xterm"_s}, &timedBus_};
  StoredFocusManager storedFocus_{probe_, permissions_, {u"xterm"_s}};
  TargetWindow target_{
      TargetDesktop{clipboard_, keys_, probe_, storedFocus_, capture_, &timedBus_}};
  const Application* application_ = nullptr;
  std::unique_ptr<test::DesktopApp> app_;
  bool pageShown_ = false;                // a paragraph page has shown its field
  std::optional<QByteArray> displayBus_;  // the bus's address, taken off the root window
};

struct Tally {
  std::vector<double> ms;
  int viaBus = 0, lost = 0, textWrong = 0, caretWrong = 0, selectionWrong = 0;
  int fieldText = 0, fieldCaret = 0, fieldSelection = 0, fieldUnread = 0, clipboardChanged = 0;
  std::vector<Breakdown> breakdowns;

  void add(const Outcome& outcome) {
    ms.push_back(outcome.ms);
    viaBus += outcome.viaBus;
    lost += outcome.lost;
    textWrong += outcome.textWrong;
    caretWrong += outcome.caretWrong;
    selectionWrong += outcome.selectionWrong;
    fieldText += outcome.fieldTextChanged;
    fieldCaret += outcome.fieldCaretChanged;
    fieldSelection += outcome.fieldSelectionChanged;
    fieldUnread += outcome.fieldUnread;
    clipboardChanged += outcome.clipboardChanged;
    if (outcome.breakdown) breakdowns.push_back(*outcome.breakdown);
  }
  bool faulty() const {
    return lost || textWrong || caretWrong || selectionWrong || fieldText || fieldCaret ||
           fieldSelection || clipboardChanged;
  }
};

struct ApplicationTally {
  QString name;
  QString skipped;      // why it was not run
  bool broken = false;  // could not be set up
  int setupFailures = 0;
  Tally all;
  std::map<Group, Tally> groups;
  std::vector<WriteBackOutcome> writeBacks;
  int writeBacksNotDone() const {
    return int(std::ranges::count_if(writeBacks, &WriteBackOutcome::notDone));
  }
  int writeBackFaults() const {
    return int(std::ranges::count_if(writeBacks, &WriteBackOutcome::faulty));
  }
};

// Nearest rank.
double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void printRow(const QString& name, const char* group, const Tally& t) {
  std::printf("%-12s %-9s %4zu %7.1f %7.1f %7.1f %4d %5d %5d %6d %5d %6d %6d %6d %6d\n",
              qPrintable(name), group, t.ms.size(), percentile(t.ms, 0.5), percentile(t.ms, 0.95),
              percentile(t.ms, 1.0), t.viaBus, t.lost, t.textWrong, t.caretWrong, t.selectionWrong,
              t.fieldText, t.fieldCaret, t.fieldSelection, t.clipboardChanged);
}

void printTables(const std::vector<ApplicationTally>& tallies) {
  std::printf(
      "\n%-12s %-9s %4s %7s %7s %7s %4s %5s %5s %6s %5s %6s %6s %6s %6s\n"
      "%-12s %-9s %4s %7s %7s %7s %4s %5s %5s %6s %5s %6s %6s %6s %6s\n",
      "", "", "", "median", "p95", "max", "via", "", "wrong", "wrong", "wrong", "field", "field",
      "field", "clip-", "application", "case", "N", "ms", "ms", "ms", "bus", "lost", "text",
      "caret", "sel.", "text", "caret", "sel.", "board");
  for (const ApplicationTally& a : tallies) {
    if (!a.skipped.isEmpty()) {
      std::printf("%-12s skipped: %s\n", qPrintable(a.name), qPrintable(a.skipped));
      continue;
    }
    for (const Group group : kGroups) {
      if (a.groups.contains(group)) printRow(a.name, nameOf(group), a.groups.at(group));
    }
    printRow(a.name, "all", a.all);
  }
  for (const ApplicationTally& a : tallies) {
    if (a.skipped.isEmpty() && (a.all.fieldUnread > 0 || a.setupFailures > 0)) {
      std::printf("%-12s field unread %d; setup failures %d\n", qPrintable(a.name),
                  a.all.fieldUnread, a.setupFailures);
    }
  }

  std::printf("\n%-12s %4s %7s %7s %8s %6s %6s %10s\n", "write-back", "N", "median", "max",
              "not done", "wrong", "wrong", "formatting");
  std::printf("%-12s %4s %7s %7s %8s %6s %6s %10s\n", "application", "", "ms", "ms", "(said so)",
              "text", "caret", "lost");
  for (const ApplicationTally& a : tallies) {
    if (a.writeBacks.empty()) continue;
    std::vector<double> ms;
    int text = 0, caret = 0, formatting = 0;
    for (const WriteBackOutcome& w : a.writeBacks) {
      ms.push_back(w.ms);
      text += w.textWrong;
      caret += w.caretWrong;
      formatting += w.formattingLost;
    }
    std::printf("%-12s %4zu %7.1f %7.1f %8d %6d %6d %10d\n", qPrintable(a.name), ms.size(),
                percentile(ms, 0.5), percentile(ms, 1.0), a.writeBacksNotDone(), text, caret,
                formatting);
  }

  std::printf("\nCaptures through the accessibility bus, by step (median ms; p95 in brackets):\n");
  std::printf("%-12s %4s", "application", "N");
  for (const char* column : Breakdown::kColumns)
    std::printf(" %16s", column);
  std::printf("\n");
  for (const ApplicationTally& a : tallies) {
    const auto& breakdowns = a.all.breakdowns;
    if (breakdowns.empty()) continue;
    std::printf("%-12s %4zu", qPrintable(a.name), breakdowns.size());
    for (size_t column = 0; column < Breakdown::kColumns.size(); ++column) {
      std::vector<double> values;
      for (const Breakdown& breakdown : breakdowns)
        values.push_back(breakdown.ms[column]);
      std::printf(" %7.1f (%6.1f)", percentile(values, 0.5), percentile(values, 0.95));
    }
    std::printf("\n");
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
    } else if (argument == u"--write-backs"_s && i + 1 < arguments.size()) {
      bool ok = false;
      options.writeBacks = arguments[++i].toInt(&ok);
      if (!ok || options.writeBacks < 0) return std::nullopt;
    } else if (argument == u"--editors"_s && i + 1 < arguments.size()) {
      options.editors = arguments[++i].split(u',', Qt::SkipEmptyParts);
      for (const QString& name : options.editors) {
        if (!applicationNamed(name)) return std::nullopt;
      }
    } else if (argument == u"--cases"_s && i + 1 < arguments.size()) {
      for (const QString& name : arguments[++i].split(u',', Qt::SkipEmptyParts)) {
        const auto group = std::ranges::find_if(
            kGroups, [&](Group g) { return name == QString::fromUtf8(nameOf(g)); });
        if (group == kGroups.end()) return std::nullopt;
        options.cases.push_back(*group);
      }
    } else if (argument == u"--extended"_s) {
      options.extended = true;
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

// The applications named, else the main set; the extended set after them with --extended.
QList<const Application*> chosen(const Options& options) {
  QList<const Application*> applications;
  for (const QString& name : options.editors) {
    if (!applications.contains(applicationNamed(name))) applications << applicationNamed(name);
  }
  for (const Application& application : kApplications) {
    const bool wanted = application.extended ? options.extended : options.editors.isEmpty();
    if (wanted && !applications.contains(&application)) applications << &application;
  }
  return applications;
}

// Applications and owners write their settings into a private home, not the user's.
bool enterPrivateHome(const QTemporaryDir& home) {
  if (!home.isValid()) return false;
  // Xlib finds the display's cookie in the real home unless told where it is.
  if (qEnvironmentVariableIsEmpty("XAUTHORITY")) {
    const QString cookie = QDir::homePath() + u"/.Xauthority"_s;
    if (QFile::exists(cookie)) qputenv("XAUTHORITY", QFile::encodeName(cookie));
  }
  return test::usePrivateHome(home.path());
}

constexpr int kMaxSetupFailures = 5;  // in a row, per application
constexpr int kNotesShown = 3;        // faults described per kind and application

int runBenchmark(const Options& options) {
  std::unique_ptr<BusyLoops> busy;
  if (options.busy) busy = std::make_unique<BusyLoops>();
  std::printf("Capture benchmark: %d captures per application, %s\n", options.captures,
              busy ? qPrintable(u"busy (%1 spinning processes)"_s.arg(busy->count())) : "idle");
  std::fflush(stdout);

  Bench bench;
  std::vector<ApplicationTally> tallies;
  for (const Application* application : chosen(options)) {
    const QString& name = application->name;
    ApplicationTally tally{.name = name};
    if (!application->program.isEmpty() &&
        QStandardPaths::findExecutable(application->program).isEmpty()) {
      tally.skipped = u"%1 is not installed"_s.arg(application->program);
      std::printf("  %s: skipped, %s is not installed\n", qPrintable(name),
                  qPrintable(application->program));
      tallies.push_back(tally);
      continue;
    }
    const auto startedAt = Clock::now();
    if (const auto failed = bench.start(*application)) {
      tally.skipped = u"could not be set up: "_s + *failed;
      tally.broken = true;
      std::printf("  %s: could not be set up: %s\n", qPrintable(name), qPrintable(*failed));
      bench.stop();
      tallies.push_back(tally);
      continue;
    }
    std::printf("  %s: started in %.1f s\n", qPrintable(name), msSince(startedAt) / 1000);
    std::fflush(stdout);

    std::map<QString, int> described;  // faults by kind
    int failuresInARow = 0;
    for (int i = 0; std::ssize(tally.all.ms) < options.captures;) {
      const FieldPreparation& which =
          test::kFieldPreparations[i % std::size(test::kFieldPreparations)];
      if (!options.cases.empty() &&
          std::ranges::find(options.cases, groupOf(which)) == options.cases.end()) {
        ++i;
        continue;
      }
      QString setupError;
      const auto outcome = bench.run(which, i, setupError);
      if (!outcome) {
        ++tally.setupFailures;
        std::printf("  %s: setup failed: %s\n", qPrintable(name), qPrintable(setupError));
        if (++failuresInARow >= kMaxSetupFailures) {
          std::printf("  %s: stopped after %d setup failures in a row\n", qPrintable(name),
                      failuresInARow);
          tally.broken = true;
          break;
        }
        continue;
      }
      failuresInARow = 0;
      tally.all.add(*outcome);
      tally.groups[outcome->group].add(*outcome);
      // The log tells how a capture went wrong.
      bool withLog = false;
      for (const auto& [kind, text] : outcome->notes) {
        if (described[kind]++ < kNotesShown) {
          std::printf("  %s #%d (%s, %s on the clipboard, %.1f ms): %s: %s\n", qPrintable(name),
                      i + 1, which.name, outcome->image ? "image" : "text", outcome->ms,
                      qPrintable(kind), qPrintable(text));
          withLog = true;
        }
      }
      if (withLog) {
        std::printf("    its log:\n      %s\n", qPrintable(outcome->log.join(u"\n      "_s)));
      }
      ++i;
    }
    for (int i = 0; !tally.broken && i < options.writeBacks; ++i) {
      QString setupError;
      const auto outcome = bench.writeBack(setupError);
      if (!outcome) {
        ++tally.setupFailures;
        std::printf("  %s: setup failed: %s\n", qPrintable(name), qPrintable(setupError));
        continue;
      }
      tally.writeBacks.push_back(*outcome);
      if (outcome->notDone || outcome->faulty()) {
        std::printf("  %s write-back #%d (%.1f ms): %s: %s\n    its log:\n      %s\n",
                    qPrintable(name), i + 1, outcome->ms, outcome->notDone ? "not done" : "wrong",
                    qPrintable(outcome->note), qPrintable(outcome->log.join(u"\n      "_s)));
      }
    }
    for (const auto& [kind, count] : described) {
      if (count > kNotesShown) {
        std::printf("  %s: %d more of \"%s\" not described\n", qPrintable(name),
                    count - kNotesShown, qPrintable(kind));
      }
    }
    bench.stop();
    // The application's departure reaches Qt before the next one starts.
    QTest::qWait(200);
    std::fflush(stdout);
    tallies.push_back(tally);
  }
  printTables(tallies);
  std::fflush(stdout);

  if (!options.strict) return 0;
  bool failed = false;
  for (const ApplicationTally& t : tallies)
    failed = failed || t.broken || t.all.faulty() || t.writeBackFaults() > 0;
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
        "usage: velto_bench_capture [--captures N] [--write-backs N]\n"
        "         [--editors gedit,mousepad,kwrite,featherpad,chromium,firefox,test-editor,\n"
        "                    geany,abiword,writer,kwrite-marker]\n"
        "         [--cases fresh,typed,selection,empty]\n"
        "         [--extended] [--busy] [--strict]\n",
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
