#include "X11TestDesktop.h"

#include <QtGui/qguiapplication_platform.h>

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>

#include "TestSupport.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace velto::test {

namespace {

constexpr auto kStartTimeout = 20s;

Display* display() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// A moment for the application to handle the focus it was given before keys arrive.
constexpr auto kSettle = 300ms;

}  // namespace

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

std::optional<QByteArray> readClipboardOutside(const QString& target) {
  QProcess xclip;
  QSignalSpy finished(&xclip, &QProcess::finished);
  xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                        QStringLiteral("-o"), QStringLiteral("-t"), target});
  if (!finished.wait(10'000) || xclip.exitStatus() != QProcess::NormalExit ||
      xclip.exitCode() != 0) {
    return std::nullopt;
  }
  return xclip.readAllStandardOutput();
}

void fakeKey(unsigned long keysym, bool down) {
  Display* x = display();
  XTestFakeKeyEvent(x, XKeysymToKeycode(x, keysym), down ? True : False, CurrentTime);
  XSync(x, False);
}

void clickAt(int x, int y) {
  Display* x11 = display();
  XTestFakeMotionEvent(x11, -1, x, y, CurrentTime);
  XSync(x11, False);
  QTest::qWait(50);
  XTestFakeButtonEvent(x11, 1, True, CurrentTime);
  XSync(x11, False);
  QTest::qWait(30);
  XTestFakeButtonEvent(x11, 1, False, CurrentTime);
  XSync(x11, False);
}

bool handledXEventsSoFar() {
  Display* x = display();
  const Atom mark = XInternAtom(x, "VELTO_TEST_HANDLED", False);
  class Filter final : public QAbstractNativeEventFilter {
   public:
    explicit Filter(Atom mark) : mark_(mark) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
      if (type != "xcb_generic_event_t") return false;
      const auto* event = static_cast<const xcb_generic_event_t*>(message);
      if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE) return false;
      if (static_cast<const xcb_client_message_event_t*>(message)->type != mark_) return false;
      seen = true;
      return true;
    }
    bool seen = false;

   private:
    Atom mark_;
  } filter(mark);
  QWindow own;
  own.create();
  qApp->installNativeEventFilter(&filter);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = own.winId();
  event.xclient.message_type = mark;
  event.xclient.format = 32;
  XSendEvent(x, own.winId(), False, NoEventMask, &event);
  XSync(x, False);
  // The pass of the event loop that hands the message over hands the events before it to their
  // windows too.
  const bool seen = QTest::qWaitFor([&filter] { return filter.seen; }, 10'000);
  qApp->removeNativeEventFilter(&filter);
  test::runQueued();
  return seen;
}

bool isKeyDown(unsigned long keysym) {
  Display* x = display();
  char keys[32] = {};
  XQueryKeymap(x, keys);
  const KeyCode key = XKeysymToKeycode(x, keysym);
  return key != 0 && (keys[key / 8] & (1 << (key % 8)));
}

DesktopApp::DesktopApp(QString program, QStringList arguments)
    : program_(std::move(program)), arguments_(std::move(arguments)) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // GTK applications keep their settings in memory rather than in a dconf of the test's home.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
  process_.setProcessEnvironment(environment);
}

QProcessEnvironment DesktopApp::environment() const {
  return process_.processEnvironment();
}

void DesktopApp::setEnvironment(const QString& name, const QString& value) {
  QProcessEnvironment environment = process_.processEnvironment();
  environment.insert(name, value);
  process_.setProcessEnvironment(environment);
}

DesktopApp::~DesktopApp() {
  stop();
}

testing::AssertionResult DesktopApp::startAndWaitUntilActive(
    std::optional<std::chrono::milliseconds> timeout) {
  process_.start(program_, arguments_);
  if (!process_.waitForStarted()) {
    return testing::AssertionFailure() << program_.toStdString() << " did not start";
  }
  if (!waitUntil([this] { return isActive(); }, timeout.value_or(kStartTimeout))) {
    return testing::AssertionFailure()
           << program_.toStdString() << " did not become the active window";
  }
  // The window manager has activated it; wait until the X input focus is inside it too.
  X11FocusProbe probe;
  const bool focused = waitUntil([&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display(), &focus, &revert);
    return focus > PointerRoot && probe.clientWindowOf(focus) == window_;
  });
  if (!focused) {
    return testing::AssertionFailure() << program_.toStdString() << " has no input focus";
  }
  QTest::qWait(static_cast<int>(kSettle.count()));
  return testing::AssertionSuccess();
}

QString DesktopApp::name() const {
  return QFileInfo(program_).fileName();
}

bool DesktopApp::isActive() {
  X11FocusProbe probe;
  const auto focused = probe.focusedElement();
  if (!focused || focused->pid != pid() || pid() == 0) return false;
  window_ = focused->window;
  return true;
}

std::optional<std::string> DesktopApp::howItEnded() {
  if (process_.state() != QProcess::NotRunning) process_.waitForFinished(0);
  if (process_.state() != QProcess::NotRunning) return std::nullopt;
  return process_.exitStatus() == QProcess::CrashExit
             ? "a signal ended it"
             : "it exited with code " + std::to_string(process_.exitCode());
}

void DesktopApp::stop() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished();
  }
}

TestEditor::TestEditor(const QString& html, qsizetype caret, const QString& title)
    : DesktopApp(QStringLiteral(VELTO_TEST_EDITOR),
                 {QStringLiteral("--html"), html, QStringLiteral("--caret"), QString::number(caret),
                  QStringLiteral("--title"), title}) {}

std::optional<TestEditor::State> TestEditor::state() {
  process_.readAllStandardOutput();
  process_.write("state\n");
  if (!waitUntil([this] { return process_.canReadLine(); })) return std::nullopt;
  const QJsonObject json = QJsonDocument::fromJson(process_.readLine()).object();
  return State{json.value(QStringLiteral("text")).toString(),
               json.value(QStringLiteral("html")).toString(),
               json.value(QStringLiteral("caret")).toInteger(),
               json.value(QStringLiteral("anchor")).toInteger()};
}

std::unique_ptr<DesktopApp> mousepad(const QString& file, int line, int column) {
  // Its own process (no hand-over to a running one over D-Bus), so that the test can end it.
  return std::make_unique<DesktopApp>(
      QStringLiteral("mousepad"),
      QStringList{QStringLiteral("--disable-server"), QStringLiteral("--line"),
                  QString::number(line), QStringLiteral("--column"), QString::number(column),
                  file});
}

std::unique_ptr<DesktopApp> featherPad(const QString& file, int line, int position) {
  return std::make_unique<DesktopApp>(
      QStringLiteral("featherpad"),
      QStringList{QStringLiteral("--standalone"), QStringLiteral("+%1,%2").arg(line).arg(position),
                  file});
}

std::unique_ptr<DesktopApp> gedit(const QString& file) {
  return std::make_unique<DesktopApp>(QStringLiteral("gedit"),
                                      QStringList{QStringLiteral("--standalone"), file});
}

std::unique_ptr<DesktopApp> kwrite(const QString& file) {
  auto app = std::make_unique<DesktopApp>(QStringLiteral("kwrite"), QStringList{file});
  app->setEnvironment(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  return app;
}

std::unique_ptr<DesktopApp> chromium(const QString& page, const QString& profile) {
  return chromium(page, profile, {});
}

std::unique_ptr<DesktopApp> chromium(const QString& page, const QString& profile,
                                     const QStringList& more) {
  // No keyring prompt, no sandbox (tests may run as root), nothing from the network.
  auto app = std::make_unique<DesktopApp>(
      QStringLiteral("chromium"),
      QStringList{QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"),
                  QStringLiteral("--disable-gpu"), QStringLiteral("--password-store=basic"),
                  QStringLiteral("--disable-background-networking"),
                  QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                  QStringLiteral("--force-renderer-accessibility"),
                  QStringLiteral("--user-data-dir=") + profile} +
          more + QStringList{QStringLiteral("file://") + page});
  // As when the desktop's accessibility bus is enabled: Chromium exposes its windows only then.
  app->setEnvironment(QStringLiteral("ACCESSIBILITY_ENABLED"), QStringLiteral("1"));
  return app;
}

std::unique_ptr<DesktopApp> firefox(const QString& page, const QString& profile) {
  auto app = std::make_unique<DesktopApp>(
      QStringLiteral("firefox-esr"),
      QStringList{QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile,
                  QStringLiteral("file://") + page});
  app->setEnvironment(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
  return app;
}

QString copiedFieldText(X11Clipboard& clipboard) {
  typeChord({XK_Control_L}, XK_a);
  return copiedSelection(clipboard);
}

QString copiedSelection(X11Clipboard& clipboard) {
  // What is on offer stays until the field's copy replaces it: a browser's paste just before may
  // still be reading it (its last read can come well after the others, and it inserts what it
  // read last), and the field copies only once that paste is done. It is written again as it is,
  // which ends a capture's keep of the user's clipboard (that would put it back over this copy).
  clipboard.restore(clipboard.save());
  const quint64 owners = clipboard.ownerChanges();
  typeChord({XK_Control_L}, XK_c);
  const bool copiedIt = test::await(clipboard.awaitOwnerChange(owners, 2s));
  if (!copiedIt) return {};
  QString copied;
  waitUntil(
      [&] {
        copied = clipboard.readText().value_or(QString()).remove(u'\r');
        return !copied.isEmpty();
      },
      2s);
  return copied;
}

void pressOneByOne(const QList<unsigned long>& modifiers, unsigned long keysym, int times) {
  for (int i = 0; i < times; ++i) {
    typeChord(modifiers, keysym);
    QTest::qWait(30);
  }
}

void typeChord(const QList<unsigned long>& modifiers, unsigned long keysym) {
  for (const unsigned long modifier : modifiers)
    fakeKey(modifier, true);
  fakeKey(keysym, true);
  fakeKey(keysym, false);
  for (const unsigned long modifier : modifiers)
    fakeKey(modifier, false);
}

void typeText(const QString& text) {
  unsigned long previous = 0;
  for (const QChar c : text) {
    unsigned long keysym = c.unicode();
    bool shifted = c.isUpper();
    if (c == u'\n') {
      keysym = XK_Return;
    } else if (c == u' ') {
      keysym = XK_space;
    } else if (c == u'.') {
      keysym = XK_period;
    } else if (c == u',') {
      keysym = XK_comma;
    } else if (shifted) {
      keysym = c.toLower().unicode();
    }
    // A key released and pressed again at the same server time is taken for the key's own
    // repeat (Writer and AbiWord then drop the second or make it a step of its own): a user's
    // second press comes later.
    if (keysym == previous) QTest::qSleep(10);
    previous = keysym;
    typeChord(shifted ? QList<unsigned long>{XK_Shift_L} : QList<unsigned long>{}, keysym);
  }
}

PrivateSessionBus::PrivateSessionBus(const QTemporaryDir& folder) {
  const QString home = folder.filePath(QStringLiteral("session-home"));
  for (const char* sub : {"", "/.config", "/.cache", "/.local/share", "/runtime"}) {
    QDir().mkpath(home + QLatin1String(sub));
  }
  QFile::setPermissions(home + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  environment_ = QProcessEnvironment::systemEnvironment();
  environment_.insert(QStringLiteral("HOME"), home);
  environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  environment_.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
  environment_.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
  environment_.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
  environment_.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
  daemon_.setProcessEnvironment(environment_);
  daemon_.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
  if (!daemon_.waitForStarted()) return;
  waitUntil([this] { return daemon_.canReadLine(); });
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
}

PrivateSessionBus::~PrivateSessionBus() {
  if (daemon_.state() != QProcess::NotRunning) {
    daemon_.kill();
    daemon_.waitForFinished();
  }
}

QString activeWindowTitle() {
  Display* x = display();
  const auto property = [x](Window window, const char* name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QByteArray value;
    const int status = XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 65536, False,
                                          type, &actual, &format, &items, &after, &data);
    if (status == Success && data) {
      value =
          QByteArray(reinterpret_cast<const char*>(data),
                     static_cast<qsizetype>(items * (format == 32 ? sizeof(long) : format / 8)));
    }
    if (data) XFree(data);
    return value;
  };
  const QByteArray active = property(DefaultRootWindow(x), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (active.size() < static_cast<qsizetype>(sizeof(long))) return {};
  const Window window = *reinterpret_cast<const long*>(active.constData());
  return QString::fromUtf8(property(window, "_NET_WM_NAME", XInternAtom(x, "UTF8_STRING", False)));
}

QList<quint64> stackedWindows() {
  Display* x = display();
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  QList<quint64> windows;
  const int status = XGetWindowProperty(x, DefaultRootWindow(x),
                                        XInternAtom(x, "_NET_CLIENT_LIST_STACKING", False), 0, 4096,
                                        False, XA_WINDOW, &type, &format, &items, &after, &data);
  if (status == Success && type == XA_WINDOW && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < items; ++i)
      windows.append(ids[i]);
  }
  if (data) XFree(data);
  return windows;
}

std::optional<QRect> viewableGeometry(quint64 window) {
  Display* x = display();
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x, window, &attributes) || attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  int left = 0;
  int top = 0;
  Window child = 0;
  XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
  return QRect(left, top, attributes.width, attributes.height);
}

std::optional<QByteArray> rootProperty(const char* name) {
  Display* x = display();
  const Atom atom = XInternAtom(x, name, False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(x, DefaultRootWindow(x), atom, 0, 4096, False,
                                        AnyPropertyType, &type, &format, &items, &after, &data);
  std::optional<QByteArray> value;
  if (status == Success && type != None && format == 8) {
    value = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(items));
  }
  if (data) XFree(data);
  return value;
}

void setRootProperty(const char* name, const std::optional<QByteArray>& value) {
  Display* x = display();
  const Atom atom = XInternAtom(x, name, False);
  if (value) {
    XChangeProperty(x, DefaultRootWindow(x), atom, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value->constData()),
                    static_cast<int>(value->size()));
  } else {
    XDeleteProperty(x, DefaultRootWindow(x), atom);
  }
  XSync(x, False);
}

ClipboardOwnerApp::ClipboardOwnerApp(const QTemporaryDir& folder,
                                     const QList<std::pair<QString, QByteArray>>& data) {
  for (qsizetype i = 0; i < data.size(); ++i) {
    QFile file(folder.filePath(QStringLiteral("clipboard-%1").arg(i)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) &&
                file.write(data[i].second) == data[i].second.size());
    arguments_ << data[i].first << file.fileName();
  }
}

ClipboardOwnerApp::~ClipboardOwnerApp() {
  stop();
}

testing::AssertionResult ClipboardOwnerApp::takesClipboard() {
  process_.start(QStringLiteral(VELTO_CLIPBOARD_OWNER), arguments_);
  // Its types on offer show it owns the clipboard (a change heard now could be an earlier
  // owner's, an application's copy that came just before).
  const bool owns = waitUntil([this] {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return false;
    const QStringList offered = data->formats();
    for (qsizetype i = 0; i < arguments_.size(); i += 2) {
      if (!offered.contains(arguments_[i])) return false;
    }
    return true;
  });
  if (!owns) return testing::AssertionFailure() << "the clipboard owner did not take the clipboard";
  return testing::AssertionSuccess();
}

void ClipboardOwnerApp::stop() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished();
  }
}

}  // namespace velto::test
