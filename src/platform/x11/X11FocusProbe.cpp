#include "platform/x11/X11FocusProbe.h"

#include <signal.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <cerrno>

#include "platform/EventWaits.h"
#include "platform/x11/X11Connection.h"

namespace velto {

namespace {

// ICCCM's WM_STATE values.
constexpr unsigned long kNormalState = 1;
constexpr unsigned long kIconicState = 3;

bool hasProperty(Display* display, Window window, const char* name) {
  return x11::longProperty(display, window, x11::atom(display, name), AnyPropertyType).has_value();
}

// Whether an application marked the window as its top-level one: the window manager puts
// WM_STATE on the windows it manages; without a window manager, _NET_WM_PID still tells.
bool isClientWindow(Display* display, Window window) {
  return hasProperty(display, window, "WM_STATE") || hasProperty(display, window, "_NET_WM_PID");
}

// The parent and the children of a window; false when it is gone.
bool queryTree(Display* display, Window window, Window& parent, QList<Window>* children) {
  Window root = 0;
  Window* list = nullptr;
  unsigned int count = 0;
  x11::ErrorTrap trap(display);
  if (!XQueryTree(display, window, &root, &parent, &list, &count)) return false;
  if (children && list) *children = QList<Window>(list, list + count);
  if (list) XFree(list);
  return true;
}

// A client window inside a window manager's frame, a few levels down at most.
Window clientBelow(Display* display, Window frame) {
  QList<Window> level{frame};
  for (int depth = 0; depth < 3 && !level.isEmpty(); ++depth) {
    QList<Window> next;
    for (const Window window : std::as_const(level)) {
      Window parent = 0;
      QList<Window> children;
      if (!queryTree(display, window, parent, &children)) continue;
      for (const Window child : std::as_const(children)) {
        if (hasProperty(display, child, "WM_STATE")) return child;
      }
      next.append(children);
    }
    level = std::move(next);
  }
  return 0;
}

std::optional<qint64> pidOf(Display* display, Window window) {
  const auto pid =
      x11::longProperty(display, window, x11::atom(display, "_NET_WM_PID"), XA_CARDINAL);
  if (!pid || pid->isEmpty()) return std::nullopt;
  return static_cast<qint64>(pid->first());
}

bool windowExists(Display* display, Window window) {
  if (window == 0) return false;
  XWindowAttributes attributes{};
  {
    x11::ErrorTrap trap(display);
    if (!XGetWindowAttributes(display, window, &attributes) || trap.failed()) return false;
  }
  if (attributes.map_state != IsUnmapped) return true;
  // Unmapped: minimised windows stay, windows their application withdrew (closed but kept)
  // are gone.
  const auto state =
      x11::longProperty(display, window, x11::atom(display, "WM_STATE"), AnyPropertyType);
  return state && !state->isEmpty() &&
         (state->first() == kNormalState || state->first() == kIconicState);
}

// Whether the window's application answers pings (WM_PROTOCOLS holds _NET_WM_PING).
bool takesPings(Display* display, Window window) {
  const auto protocols =
      x11::longProperty(display, window, x11::atom(display, "WM_PROTOCOLS"), XA_ATOM);
  return protocols && protocols->contains(x11::atom(display, "_NET_WM_PING"));
}

bool windowManagerActivates(Display* display) {
  if (!x11::windowManagerCheckWindow(display)) return false;
  const auto supported = x11::longProperty(display, DefaultRootWindow(display),
                                           x11::atom(display, "_NET_SUPPORTED"), XA_ATOM);
  return supported && supported->contains(x11::atom(display, "_NET_ACTIVE_WINDOW"));
}

constexpr auto kFocusPoll = std::chrono::milliseconds(10);

}  // namespace

// Tells the waits for an activation when to look again: the window manager's change of
// _NET_ACTIVE_WINDOW (a PropertyNotify on the root window, on Qt's connection, left to Qt
// as well), or, without a window manager, a poll of the input focus.
class X11FocusProbe::Events final : public QAbstractNativeEventFilter {
 public:
  Events() {
    Display* display = x11::qtDisplay();
    if (!display) return;
    root_ = DefaultRootWindow(display);
    activeWindowAtom_ = x11::atom(display, "_NET_ACTIVE_WINDOW");
    protocolsAtom_ = x11::atom(display, "WM_PROTOCOLS");
    pingAtom_ = x11::atom(display, "_NET_WM_PING");
    // Qt selects the root window's property changes itself. Should it not, they are added to
    // its mask: a client has one mask per window, and selecting anew would replace Qt's.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, root_, &attributes) &&
        !(attributes.your_event_mask & PropertyChangeMask)) {
      XSelectInput(display, root_, attributes.your_event_mask | PropertyChangeMask);
    }
    poll_.setTimerType(Qt::PreciseTimer);
    poll_.setInterval(kFocusPoll);
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      waits.check();
      if (!waits.isWaiting()) poll_.stop();
    });
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  // Called as a wait begins.
  void watch() {
    Display* display = x11::qtDisplay();
    if (display && !x11::windowManagerCheckWindow(display) && !poll_.isActive()) poll_.start();
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    if (!waits.isWaiting() && unanswered_.isEmpty() && !added_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto type = event->response_type & ~0x80;
    if (added_ && isSubstructureNotice(event)) return true;  // Qt never asked for them
    if (type == XCB_PROPERTY_NOTIFY) {
      const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      if (change->window == root_ && change->atom == activeWindowAtom_) waits.check();
    } else if (type == XCB_CLIENT_MESSAGE) {
      // An answer to a ping: the application sends the ping back to the root window.
      const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if (answer->window == root_ && answer->format == 32 && answer->type == protocolsAtom_ &&
          answer->data.data32[0] == pingAtom_ && unanswered_.remove(answer->data.data32[1])) {
        answers.check();
      }
    }
    return false;
  }

  // A notice of a change to a window on the root window (a move, a map, ...), which comes only
  // with SubstructureNotify: the first two fields after the sequence number of each are the
  // window the notice was selected on and the window it tells of.
  bool isSubstructureNotice(const xcb_generic_event_t* event) const {
    switch (event->response_type & ~0x80) {
      case XCB_CIRCULATE_NOTIFY:
      case XCB_CONFIGURE_NOTIFY:
      case XCB_CREATE_NOTIFY:
      case XCB_DESTROY_NOTIFY:
      case XCB_GRAVITY_NOTIFY:
      case XCB_MAP_NOTIFY:
      case XCB_REPARENT_NOTIFY:
      case XCB_UNMAP_NOTIFY: {
        const auto* notice = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        return notice->event == root_ && notice->window != root_;
      }
      default:
        return false;
    }
  }

  // Sends a ping to the window; the number it is answered with.
  quint32 ping(Window window) {
    Display* display = x11::qtDisplay();
    // The window manager numbers its pings by its own clock; ours count down from the top of
    // the range, which a clock in milliseconds reaches after 48 days.
    const quint32 number = --lastPing_;
    unanswered_.insert(number);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocolsAtom_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(pingAtom_);
    event.xclient.data.l[1] = static_cast<long>(number);
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return number;
  }
  bool answered(quint32 number) const { return !unanswered_.contains(number); }
  // A ping no longer waited for.
  void forget(quint32 number) { unanswered_.remove(number); }

  // While one lives, the root window's SubstructureNotify is selected, which the answers to
  // pings come with (and notices of every top-level window's changes, kept from Qt).
  class Listening {
   public:
    explicit Listening(Events& events) : events_(events) {
      if (events_.listeners_++ > 0) return;
      Display* display = x11::qtDisplay();
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display, events_.root_, &attributes) &&
          !(attributes.your_event_mask & SubstructureNotifyMask)) {
        events_.added_ = true;
        XSelectInput(display, events_.root_, attributes.your_event_mask | SubstructureNotifyMask);
      }
    }
    ~Listening() {
      if (--events_.listeners_ > 0 || !events_.added_) return;
      events_.added_ = false;
      Display* display = x11::qtDisplay();
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display, events_.root_, &attributes)) {
        XSelectInput(display, events_.root_, attributes.your_event_mask & ~SubstructureNotifyMask);
        XFlush(display);
      }
    }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

   private:
    Events& events_;
  };

  EventWaits waits;
  EventWaits answers;

 private:
  xcb_window_t root_ = XCB_NONE;
  xcb_atom_t activeWindowAtom_ = XCB_NONE;
  xcb_atom_t protocolsAtom_ = XCB_NONE;
  xcb_atom_t pingAtom_ = XCB_NONE;
  quint32 lastPing_ = 0;  // wraps to the top at the first ping
  QSet<quint32> unanswered_;
  int listeners_ = 0;
  bool added_ = false;  // SubstructureNotify was added to Qt's mask by us
  QTimer poll_;
};

X11FocusProbe::X11FocusProbe() = default;

X11FocusProbe::~X11FocusProbe() = default;

quint64 X11FocusProbe::clientWindowOf(quint64 window) {
  Display* display = x11::qtDisplay();
  if (!display || window == 0) return 0;
  const Window root = DefaultRootWindow(display);
  Window current = window;
  Window topLevel = 0;
  while (current != 0 && current != root) {
    if (isClientWindow(display, current)) return current;
    Window parent = 0;
    if (!queryTree(display, current, parent, nullptr)) return 0;
    topLevel = current;
    current = parent;
  }
  if (topLevel == 0) return 0;
  if (const Window client = clientBelow(display, topLevel)) return client;
  // Nobody marks top-level windows (no window manager, no _NET_WM_PID).
  return topLevel;
}

std::optional<FocusedElement> X11FocusProbe::focusedElement() {
  Display* display = x11::qtDisplay();
  if (!display) return std::nullopt;
  Window focused = 0;
  // A running window manager that keeps the property is the authority, also when it says
  // "none"; one that has gone may have left it behind.
  const auto active = x11::windowManagerCheckWindow(display)
                          ? x11::longProperty(display, DefaultRootWindow(display),
                                              x11::atom(display, "_NET_ACTIVE_WINDOW"), XA_WINDOW)
                          : std::nullopt;
  if (active) {
    focused = active->value(0, 0);
  } else {
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    if (focused == PointerRoot) focused = 0;
  }
  const Window client = clientWindowOf(focused);
  if (client == 0 || !windowExists(display, client)) return std::nullopt;

  FocusedElement element;
  element.window = client;
  element.pid = pidOf(display, client).value_or(0);
  // WM_CLASS: the instance and the class name, each ending in a NUL.
  const QList<QByteArray> names =
      x11::byteProperty(display, client, XA_WM_CLASS, XA_STRING).value_or(QByteArray()).split('\0');
  element.windowInstance = QString::fromLatin1(names.value(0));
  element.windowClass = QString::fromLatin1(names.value(1));
  // A window without a type that is transient for another is taken for a dialog, as a window
  // manager takes it.
  const auto types =
      x11::longProperty(display, client, x11::atom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM);
  if (types && !types->isEmpty()) {
    element.dialog = types->contains(x11::atom(display, "_NET_WM_WINDOW_TYPE_DIALOG"));
  } else {
    const auto owner = x11::longProperty(display, client, XA_WM_TRANSIENT_FOR, XA_WINDOW);
    element.dialog = owner && !owner->isEmpty() && owner->first() != 0;
  }
  return element;
}

std::optional<qint64> X11FocusProbe::processOf(quint64 window) {
  Display* display = x11::qtDisplay();
  if (!display || !windowExists(display, window)) return std::nullopt;
  return pidOf(display, window).value_or(0);
}

std::optional<QRect> X11FocusProbe::geometryOf(quint64 window) {
  Display* display = x11::qtDisplay();
  if (!display || !windowExists(display, window)) return std::nullopt;
  x11::ErrorTrap trap(display);
  XWindowAttributes attributes{};
  Window child = 0;
  int x = 0;
  int y = 0;
  if (!XGetWindowAttributes(display, window, &attributes) ||
      !XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child) ||
      trap.failed()) {
    return std::nullopt;
  }
  return QRect(x, y, attributes.width, attributes.height);
}

bool X11FocusProbe::isRunning(qint64 pid) {
  if (pid == 0) return true;
  if (pid < 0) return false;
  // A process that has ended but was not yet reaped ("Z") still answers kill().
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (stat.open(QIODevice::ReadOnly)) {
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) != "Z";
  }
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool X11FocusProbe::activate(quint64 window) {
  Display* display = x11::qtDisplay();
  if (!display || !windowExists(display, window)) return false;
  x11::ErrorTrap trap(display);
  if (windowManagerActivates(display)) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x11::atom(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // the request comes from a pager: no focus-stealing guard
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
  }
  XRaiseWindow(display, window);
  XFlush(display);
  return !trap.failed();
}

QCoro::Task<bool> X11FocusProbe::awaitActive(quint64 window, std::chrono::milliseconds timeout) {
  if (!events_) events_ = std::make_shared<Events>();
  events_->watch();
  return events_->waits.until(
      [this, window] {
        const auto focused = focusedElement();
        return focused && focused->window == window;
      },
      timeout);
}

QCoro::Task<std::optional<bool>> X11FocusProbe::awaitHandled(quint64 window, int rounds,
                                                             std::chrono::milliseconds timeout) {
  Display* display = x11::qtDisplay();
  if (!display || !takesPings(display, window)) co_return std::nullopt;
  if (!events_) events_ = std::make_shared<Events>();
  const std::shared_ptr<Events> held = events_;
  Events& events = *held;
  const Events::Listening listening(events);
  const QDeadlineTimer deadline(timeout);
  for (int round = 0; round < rounds; ++round) {
    const quint32 number = events.ping(window);
    const std::chrono::milliseconds left(deadline.remainingTime());
    const auto answered = [&events, number] { return events.answered(number); };
    const bool done = co_await events.answers.until(answered, left);
    if (!done) {
      events.forget(number);
      co_return false;
    }
  }
  co_return true;
}

bool X11FocusProbe::isOwnWindow(quint64 window) {
  for (const QWindow* own : QGuiApplication::allWindows()) {
    if (own->handle() && own->winId() == window) return true;
  }
  Display* display = x11::qtDisplay();
  return display && pidOf(display, window) == QCoreApplication::applicationPid();
}

}  // namespace velto
