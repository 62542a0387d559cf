// The hot key as a user meets it: the real program signed in on the loopback stand-in, gedit
// with its field on the accessibility bus and Mousepad with its accessibility off (read by its
// copies), each with a document and nothing selected. For each hot key sent by XTest, the time
// from the key's release to the prompt window mapped (a MapNotify on the root window of the
// window manager's frame around Velto's window of class velto) and to the document read (Velto's
// log line, read through a pipe and timed as it arrives); then Escape, and the window unmapped
// before the next key. Beside each of them, in the same run, a baseline: a plain Qt window of the
// prompt window's size that a helper process (this program with --baseline-window) shows on a
// hot key of its own, taken the way Velto takes its own, so that a loaded machine shows as a ratio.
//
//   velto_bench_hot_key [--hot-keys N] [--velto path/to/velto]
//
// It needs no DISPLAY or D-Bus and uses none it is given: the program runs itself again inside
// bench/hot-key.sh, which brings up its own Xvfb with openbox, a private home, a session bus with
// an unlocked keyring;
// the accessibility bus starts on that bus as applications ask for it. The session is put in
// the keyring as an earlier sign-in leaves it. Prints one line per measure, `<measure>: median
// <ms> ms, p95 <ms> ms`; exits 1 when a hot key got no window or no document.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ProgramHome.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "WmPing.h"
#include "X11TestDesktop.h"
#include "core/Instance.h"
#include "platform/HotKeyService.h"
#include "platform/x11/KeychainSecretStore.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11HotKeyService.h"
#include "service/AuthSession.h"
#include "ui/FloatingWindow.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace velto::bench {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Set by bench/hot-key.sh for the run inside its desktop.
constexpr const char* kInsideDesktop = "VELTO_BENCH_HOT_KEY_DESKTOP";
const QString kBaselineOption = u"--baseline-window"_s;
// The baseline's own hot key (Velto holds Ctrl+Shift+Y).
constexpr KeySym kBaselineKey = XK_b;
const QString kBaselineHotKey = u"Ctrl+Shift+B"_s;
constexpr KeySym kVeltoKey = XK_y;

const QString kDocumentRead = u"FloatingWindowController: Document read - length: "_s;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Median and p95 (nearest rank) of a measure, as printed.
QString summary(std::vector<double> ms) {
  if (ms.empty()) return u"no figures"_s;
  std::ranges::sort(ms);
  const size_t n = ms.size();
  const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
  const double p95 = ms[size_t(std::ceil(0.95 * double(n))) - 1];
  return u"median %1 ms, p95 %2 ms"_s.arg(median, 0, 'f', 1).arg(p95, 0, 'f', 1);
}

QString loadAverage() {
  QFile file(u"/proc/loadavg"_s);
  if (!file.open(QIODevice::ReadOnly)) return u"?"_s;
  return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

// What a watching thread saw, each entry timed as it came, and the benchmark's wait for the first
// entry that fits.
template <class Entry>
class Journal {
 public:
  void add(std::vector<Entry> entries) {
    const std::lock_guard lock(mutex_);
    for (Entry& entry : entries)
      entries_.push_back(std::move(entry));
    changed_.notify_all();
  }

  std::optional<Entry> waitFor(const std::function<bool(const Entry&)>& fits,
                               std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::optional<Entry> found;
    changed_.wait_for(lock, timeout, [&] {
      const auto entry = std::ranges::find_if(entries_, fits);
      if (entry != entries_.end()) found = *entry;
      return found.has_value();
    });
    return found;
  }

  std::vector<Entry> last(size_t count) {
    const std::lock_guard lock(mutex_);
    return {entries_.end() - qsizetype(std::min(count, entries_.size())), entries_.end()};
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;
};

// The top-level windows the window manager maps and unmaps, seen on the root window
// (SubstructureNotify) from an X connection and a thread of their own: each event is timed as it
// is read, before anything about its window is asked.
class WindowWatch {
 public:
  struct Event {
    bool mapped = false;
    xcb_window_t top = XCB_WINDOW_NONE;     // the root's child: the frame around a client
    xcb_window_t client = XCB_WINDOW_NONE;  // the application's window (mapped only)
    std::uint32_t pid = 0;                  // its _NET_WM_PID
    QByteArray windowClass;                 // its WM_CLASS's class
    Clock::time_point at;
  };

  WindowWatch() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    pidAtom_ = internAtom(connection_, "_NET_WM_PID");
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    sync();
    thread_ = std::thread([this] { run(); });
  }

  ~WindowWatch() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (connection_) xcb_disconnect(connection_);
  }

  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  bool watching() const { return thread_.joinable(); }

  // The first map since `since` of a window of the process `pid`.
  std::optional<Event> waitForMap(std::uint32_t pid, Clock::time_point since,
                                  std::chrono::milliseconds timeout) {
    return events_.waitFor(
        [&](const Event& event) { return event.mapped && event.pid == pid && event.at >= since; },
        timeout);
  }

  // Whether `top` was unmapped (or destroyed) after it was mapped at `mappedAt`.
  bool waitForUnmap(xcb_window_t top, Clock::time_point mappedAt,
                    std::chrono::milliseconds timeout) {
    return events_
        .waitFor(
            [&](const Event& event) {
              return !event.mapped && event.top == top && event.at >= mappedAt;
            },
            timeout)
        .has_value();
  }

 private:
  // A round trip: the server has taken every request before.
  void sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, name, type, 0, 256), nullptr);
    QByteArray value;
    if (reply) {
      value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return value;
  }

  // The window itself or, under a frame, the first window down to two levels that has a pid.
  void findClient(xcb_window_t window, Event& event, int depth = 0) {
    const QByteArray pid = property(window, pidAtom_, XCB_ATOM_CARDINAL);
    if (pid.size() == 4) {
      event.client = window;
      std::memcpy(&event.pid, pid.constData(), 4);
      const QByteArray names = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
      event.windowClass = names.split('\0').value(1);
      return;
    }
    if (depth == 2) return;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !event.client; ++i)
      findClient(children[i], event, depth + 1);
    std::free(tree);
  }

  void run() {
    pollfd display{xcb_get_file_descriptor(connection_), POLLIN, 0};
    std::vector<std::pair<xcb_generic_event_t*, Clock::time_point>> read;
    while (!stopping_ && !xcb_connection_has_error(connection_)) {
      poll(&display, 1, 20);
      // All that came is timed first; what is asked about each comes after.
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
        read.emplace_back(event, Clock::now());
      std::vector<Event> seen;
      for (const auto& [event, at] : read) {
        switch (event->response_type & 0x7f) {
          case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (map->event != root_) break;
            seen.push_back(Event{.mapped = true, .top = map->window, .at = at});
            findClient(map->window, seen.back());
            break;
          }
          case XCB_UNMAP_NOTIFY: {
            const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
            if (unmap->event == root_) seen.push_back(Event{.top = unmap->window, .at = at});
            break;
          }
          case XCB_DESTROY_NOTIFY: {
            const auto* destroy = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (destroy->event == root_) seen.push_back(Event{.top = destroy->window, .at = at});
            break;
          }
          default:
            break;
        }
        std::free(event);
      }
      events_.add(std::move(seen));
      read.clear();
    }
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
  std::thread thread_;
  std::atomic<bool> stopping_ = false;
  Journal<Event> events_;
};

// A program's standard output and error through a pipe, read on a thread of its own: each line
// timed as it arrives.
class OutputLines {
 public:
  struct Line {
    QString text;
    Clock::time_point at;
  };

  explicit OutputLines(int fd) : fd_(fd) {
    thread_ = std::thread([this] { run(); });
  }
  ~OutputLines() {
    stopping_ = true;
    thread_.join();
    ::close(fd_);
  }
  OutputLines(const OutputLines&) = delete;
  OutputLines& operator=(const OutputLines&) = delete;

  // The first line since `since` that contains `text`.
  std::optional<Line> waitFor(const QString& text, Clock::time_point since,
                              std::chrono::milliseconds timeout) {
    return lines_.waitFor(
        [&](const Line& line) { return line.at >= since && line.text.contains(text); }, timeout);
  }

  QString last(size_t count) {
    QStringList texts;
    for (const Line& line : lines_.last(count))
      texts << line.text;
    return texts.join(u"\n    "_s);
  }

 private:
  void run() {
    QByteArray pending;
    char buffer[4096];
    pollfd pipe{fd_, POLLIN, 0};
    while (!stopping_) {
      if (poll(&pipe, 1, 50) <= 0) continue;
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) {
        if (got == 0) return;  // every writer has gone
        continue;
      }
      const Clock::time_point at = Clock::now();
      pending.append(buffer, got);
      std::vector<Line> lines;
      for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        lines.push_back(Line{QString::fromUtf8(pending.left(end)), at});
        pending.remove(0, end + 1);
      }
      lines_.add(std::move(lines));
    }
  }

  int fd_;
  std::thread thread_;
  std::atomic<bool> stopping_ = false;
  Journal<Line> lines_;
};

// Keys by XTest and the active window, on an Xlib connection of the benchmark's own.
class Keyboard {
 public:
  Keyboard() : x_(XOpenDisplay(nullptr)) {}
  ~Keyboard() {
    if (x_) XCloseDisplay(x_);
  }
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Ctrl+Shift+`key` as a hand presses it; the moment the key's release went out.
  Clock::time_point hotKey(KeySym key) {
    press(XK_Control_L, true);
    press(XK_Shift_L, true);
    press(key, true);
    XSync(x_, False);
    std::this_thread::sleep_for(30ms);
    press(key, false);
    XFlush(x_);
    const Clock::time_point released = Clock::now();
    press(XK_Shift_L, false);
    press(XK_Control_L, false);
    XSync(x_, False);
    return released;
  }

  void tap(KeySym key) {
    press(key, true);
    press(key, false);
    XSync(x_, False);
  }

  // _NET_ACTIVE_WINDOW.
  Window activeWindow() {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window active = 0;
    if (XGetWindowProperty(x_, DefaultRootWindow(x_), XInternAtom(x_, "_NET_ACTIVE_WINDOW", False),
                           0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1) {
      active = *reinterpret_cast<Window*>(data);
    }
    if (data) XFree(data);
    return active;
  }

 private:
  void press(KeySym key, bool down) {
    XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, key), down ? True : False, CurrentTime);
  }

  Display* x_;
};

// --baseline-window: a plain Qt window of the prompt window's size, shown on the baseline's hot
// key (taken as Velto takes its own, acting on the release) and taken away on the next.
int runBaselineWindow(int& argc, char** argv) {
  QApplication app(argc, argv);
  X11HotKeyService keys;
  QPointer<QWidget> shown;
  const auto registered = keys.registerHotKey(*HotKey::parse(kBaselineHotKey), [&] {
    if (shown) {
      shown->hide();
      shown->deleteLater();
      shown = nullptr;
      return;
    }
    auto* window = new QWidget;
    window->setWindowTitle(u"Baseline"_s);
    window->resize(ui::FloatingWindow::kSize);
    window->show();
    shown = window;
  });
  if (!registered) {
    std::fprintf(stderr, "baseline window: %s\n", qPrintable(registered.error().description()));
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  return app.exec();
}

struct Options {
  int hotKeys = 20;
  QString velto = QStringLiteral(VELTO_PROGRAM);
};

std::optional<Options> parseOptions(const QStringList& arguments) {
  Options options;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == u"--hot-keys"_s && i + 1 < arguments.size()) {
      bool ok = false;
      options.hotKeys = arguments[++i].toInt(&ok);
      if (!ok || options.hotKeys < 1) return std::nullopt;
    } else if (arguments[i] == u"--velto"_s && i + 1 < arguments.size()) {
      options.velto = QFileInfo(arguments[++i]).absoluteFilePath();
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// One editor's run: its name in the measures, and how it is started with the document.
struct Editor {
  QString name;
  std::function<std::unique_ptr<test::DesktopApp>(const QString& file)> start;
};

struct Figures {
  std::vector<double> baseline;
  std::vector<double> mapped;
  std::vector<double> read;
  int failures = 0;
};

class HotKeyBenchmark {
 public:
  explicit HotKeyBenchmark(const Options& options) : options_(options) {}

  ~HotKeyBenchmark() {
    for (QProcess* process : {&velto_, &baseline_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(10000)) process->kill();
      process->waitForFinished(5000);
    }
  }

  // Velto signed in with its hot key, and the baseline's helper; a reason when either failed.
  std::optional<QString> start() {
    if (!watch_.watching()) return u"cannot watch the display's windows"_s;
    if (const auto stored = storeSession()) return stored;

    baseline_.setProgram(QCoreApplication::applicationFilePath());
    baseline_.setArguments({kBaselineOption});
    baseline_.start();
    if (!baseline_.waitForStarted(5000) ||
        !test::waitUntil([&] { return baseline_.canReadLine(); }, 10s) ||
        baseline_.readLine().trimmed() != "ready") {
      return u"the baseline window's helper did not start: "_s +
             QString::fromLocal8Bit(baseline_.readAllStandardError());
    }

    standIn_.setOnboardingCompleted(standin::StandIn::kTestUserId, true);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return u"no pipe"_s;
    velto_.setProcessEnvironment(home_.environment);
    velto_.setProcessChannelMode(QProcess::ForwardedChannels);
    velto_.setChildProcessModifier([writeEnd = ends[1]] {
      ::dup2(writeEnd, STDOUT_FILENO);
      ::dup2(writeEnd, STDERR_FILENO);
    });
    // As the login item starts it: in the tray, no window open.
    velto_.start(options_.velto, {u"--background"_s});
    ::close(ends[1]);
    lines_.emplace(ends[0]);
    if (!velto_.waitForStarted(5000)) return u"velto did not start: "_s + options_.velto;
    const Clock::time_point ever{};  // any line since the start
    const bool signedIn =
        lines_->waitFor(u"Auth state updated: Authenticated as "_s + email(), ever, 30s)
            .has_value();
    const bool launched =
        lines_->waitFor(u"AppDelegate: URL handler registered"_s, ever, 30s).has_value();
    if (!signedIn || !launched) {
      return u"velto did not start signed in; its last lines:\n    "_s + lines_->last(30);
    }
    if (lines_->waitFor(u"❌ AppDelegate: "_s, ever, 1s)) {
      return u"velto has no hot key; its last lines:\n    "_s + lines_->last(30);
    }
    return std::nullopt;
  }

  // The editor with the document in front, then the hot keys, each after the baseline's.
  std::optional<QString> run(const Editor& editor, Figures& figures) {
    const QString file = folder_.filePath(editor.name + u".txt"_s);
    QFile document(file);
    if (!document.open(QIODevice::WriteOnly)) return u"cannot write "_s + file;
    document.write(test::kPlainText.toUtf8());
    document.close();
    editor_ = editor.start(file);
    if (!editor_->startAndWaitUntilActive()) return editor.name + u" did not start"_s;
    for (int i = 0; i < options_.hotKeys; ++i) {
      if (const auto baseline = showBaseline()) {
        figures.baseline.push_back(*baseline);
      } else {
        ++figures.failures;
      }
      if (!backToEditor()) return editor.name + u" did not get the focus back"_s;
      showPrompt(editor.name, i, figures);
      if (!backToEditor()) return editor.name + u" did not get the focus back"_s;
    }
    editor_->stop();
    editor_.reset();
    QTest::qWait(200);
    return std::nullopt;
  }

 private:
  static QString email() { return QString::fromUtf8(standin::StandIn::kTestUserEmail); }

  // The session in the keyring, as an earlier run of Velto that signed in leaves it.
  std::optional<QString> storeSession() {
    const auto minted = standIn_.mintSession(standin::StandIn::kTestUserId);
    const AuthSession session{QString::fromStdString(minted.accessToken),
                              QString::fromStdString(minted.refreshToken), minted.expiresAt,
                              AuthUser{QString::fromUtf8(standin::StandIn::kTestUserId), email()}};
    KeychainSecretStore keyring(Instance::name());
    const auto written = test::await(
        keyring.write(u"session"_s, QString::fromUtf8(QJsonDocument(session.toJson()).toJson())));
    if (!written) return u"cannot store the session: "_s + written.error().description();
    if (keyring.keptForThisRunOnly()) return u"no keyring: "_s + *keyring.keptForThisRunOnly();
    return std::nullopt;
  }

  // The editor in front again, as closing a window leaves it; some quiet before the next key.
  bool backToEditor() {
    const bool active = test::waitUntil(
        [&] {
          if (editor_->isActive()) return true;
          probe_.activate(editor_->window());
          QTest::qWait(50);
          return false;
        },
        10s);
    QTest::qWait(300);
    return active;
  }

  // The baseline's key to its window mapped; the same key takes it away.
  std::optional<double> showBaseline() {
    const std::uint32_t pid = std::uint32_t(baseline_.processId());
    const Clock::time_point released = keys_.hotKey(kBaselineKey);
    const auto mapped = watch_.waitForMap(pid, released, 10s);
    if (!mapped) {
      std::printf("  baseline: no window in 10 s\n");
      return std::nullopt;
    }
    keys_.hotKey(kBaselineKey);
    if (!watch_.waitForUnmap(mapped->top, mapped->at, 10s))
      std::printf("  baseline: the window stayed\n");
    return msBetween(released, mapped->at);
  }

  // Velto's hot key: to its window mapped and to the document read; Escape once the window has
  // the focus, and its unmap.
  void showPrompt(const QString& editor, int index, Figures& figures) {
    const std::uint32_t pid = std::uint32_t(velto_.processId());
    const Clock::time_point released = keys_.hotKey(kVeltoKey);
    const auto mapped = watch_.waitForMap(pid, released, 15s);
    const auto read = lines_->waitFor(kDocumentRead, released, 15s);
    const auto fail = [&](const char* what) {
      ++figures.failures;
      std::printf("  %s #%d: %s; Velto's last lines:\n    %s\n", qPrintable(editor), index + 1,
                  what, qPrintable(lines_->last(15)));
    };
    if (!mapped) return fail("no prompt window in 15 s");
    if (mapped->windowClass != "velto") return fail("a window of another class mapped");
    if (!read) return fail("no document read in 15 s");
    // The whole document, as the editor holds it.
    const qsizetype length =
        read->text.mid(read->text.indexOf(kDocumentRead) + kDocumentRead.size())
            .section(u',', 0, 0)
            .toLongLong();
    if (length != test::kPlainText.size()) {
      ++misread_;
      if (misread_ <= 3) {
        std::printf("  %s #%d: read %lld characters of %lld; Velto's last lines:\n    %s\n",
                    qPrintable(editor), index + 1, qlonglong(length),
                    qlonglong(test::kPlainText.size()), qPrintable(lines_->last(25)));
      }
    }
    figures.mapped.push_back(msBetween(released, mapped->at));
    figures.read.push_back(msBetween(released, read->at));
    // Velto takes the focus once the field is read; Escape then closes its window.
    if (!test::waitUntil([&] { return keys_.activeWindow() == mapped->client; }, 10s))
      return fail("the prompt window never took the focus");
    keys_.tap(XK_Escape);
    if (!watch_.waitForUnmap(mapped->top, mapped->at, 10s))
      return fail("Escape did not close the prompt window");
  }

  Options options_;
  WindowWatch watch_;
  Keyboard keys_;
  X11FocusProbe probe_;
  QTemporaryDir folder_;
  standin::StandIn standIn_;
  test::ProgramHome home_{standIn_};
  QProcess baseline_;
  QProcess velto_;
  std::optional<OutputLines> lines_;
  std::unique_ptr<test::DesktopApp> editor_;
  int misread_ = 0;
};

int runBenchmark(const Options& options) {
  std::printf("Hot key benchmark: %d hot keys per editor, %s; load average %s\n", options.hotKeys,
              qPrintable(options.velto), qPrintable(loadAverage()));
  std::fflush(stdout);
  const Editor editors[] = {
      {u"gedit"_s, [](const QString& file) { return test::gedit(file); }},
      {u"mousepad"_s,
       [](const QString& file) {
         auto app = test::mousepad(file, test::kPlainCaretLine, test::kPlainCaretColumn);
         app->setEnvironment(u"NO_AT_BRIDGE"_s, u"1"_s);
         return app;
       }},
  };
  HotKeyBenchmark bench(options);
  if (const auto failed = bench.start()) {
    std::fprintf(stderr, "velto_bench_hot_key: %s\n", qPrintable(*failed));
    return 1;
  }
  std::vector<double> baseline;
  std::vector<std::pair<QString, Figures>> results;
  int failures = 0;
  for (const Editor& editor : editors) {
    Figures figures;
    if (const auto failed = bench.run(editor, figures)) {
      std::fprintf(stderr, "velto_bench_hot_key: %s\n", qPrintable(*failed));
      return 1;
    }
    baseline.insert(baseline.end(), figures.baseline.begin(), figures.baseline.end());
    failures += figures.failures;
    results.emplace_back(editor.name, std::move(figures));
  }
  std::printf("load average after: %s; %d hot keys without a window or a document\n",
              qPrintable(loadAverage()), failures);
  std::printf("baseline window: %s\n", qPrintable(summary(baseline)));
  for (const auto& [name, figures] : results) {
    std::printf("window mapped (%s): %s\n", qPrintable(name), qPrintable(summary(figures.mapped)));
    std::printf("document read (%s): %s\n", qPrintable(name), qPrintable(summary(figures.read)));
  }
  std::fflush(stdout);
  return failures ? 1 : 0;
}

// Runs this program again inside bench/hot-key.sh: its own display, window manager, session
// bus and keyring.
int runInsideDesktop(char** argv) {
  std::vector<char*> arguments{const_cast<char*>("bash"),
                               const_cast<char*>(VELTO_BENCH_DESKTOP_SCRIPT)};
  const QByteArray self = QFile::encodeName(QFileInfo(u"/proc/self/exe"_s).canonicalFilePath());
  arguments.push_back(const_cast<char*>(self.constData()));
  for (char** argument = argv + 1; *argument; ++argument)
    arguments.push_back(*argument);
  arguments.push_back(nullptr);
  ::execvp("bash", arguments.data());
  std::perror("velto_bench_hot_key: bash");
  return 2;
}

}  // namespace
}  // namespace velto::bench

int main(int argc, char** argv) {
  using namespace velto::bench;
  qputenv("QT_QPA_PLATFORM", "xcb");
  if (argc == 2 && QString::fromLocal8Bit(argv[1]) == kBaselineOption)
    return runBaselineWindow(argc, argv);
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  const auto options = parseOptions(arguments);
  if (!options) {
    std::fputs("usage: velto_bench_hot_key [--hot-keys N] [--velto path/to/velto]\n", stderr);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty(kInsideDesktop)) return runInsideDesktop(argv);
  QApplication app(argc, argv);
  return runBenchmark(*options);
}
