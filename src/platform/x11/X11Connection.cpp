#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>
#include <QHash>
#include <cstdlib>
#include <cstring>

// After the Qt headers: it brings Xlib, whose macros clash with Qt's names.
#include <xcb/xcbext.h>

#include "platform/x11/X11Connection.h"

namespace velto::x11 {

namespace {
// Only the main thread talks to the X server through Qt's display.
ErrorTrap* activeTrap = nullptr;
}  // namespace

Display* qtDisplay() {
  const auto* application =
      qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return application ? application->display() : nullptr;
}

xcb_connection_t* qtConnection() {
  const auto* application =
      qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return application ? application->connection() : nullptr;
}

Atom atom(Display* display, const char* name) {
  static QHash<QByteArray, Atom> atoms;
  const QByteArray key(name);
  const auto found = atoms.constFind(key);
  if (found != atoms.cend()) return *found;
  const Atom interned = XInternAtom(display, name, False);
  atoms.insert(key, interned);
  return interned;
}

namespace {

// X-Resource's QueryClientIds (version 1.2), spoken through xcb's generic requests: the
// extension's own xcb library is not among our dependencies.
xcb_extension_t resourceExtension = {"X-Resource", 0};
constexpr quint8 kQueryClientIds = 4;
constexpr quint32 kLocalClientPid = 2;  // the mask asking for the client's process

struct ClientIdSpec {
  quint32 client;
  quint32 mask;
};

struct QueryClientIdsRequest {
  quint8 majorOpcode;
  quint8 minorOpcode;
  quint16 length;
  quint32 specs;
};

struct QueryClientIdsReply {
  quint8 responseType;
  quint8 pad0;
  quint16 sequence;
  quint32 length;
  quint32 ids;
  quint8 pad1[20];
};

// One id in the reply: its spec, the length of its value in bytes, then the value.
struct ClientIdValue {
  ClientIdSpec spec;
  quint32 length;
};

}  // namespace

std::optional<qint64> clientProcess(xcb_connection_t* connection, quint32 resource) {
  const xcb_query_extension_reply_t* extension =
      xcb_get_extension_data(connection, &resourceExtension);
  if (!extension || !extension->present) return std::nullopt;
  QueryClientIdsRequest request{};
  request.specs = 1;
  ClientIdSpec spec{resource, kLocalClientPid};
  iovec parts[4];
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof(request);
  parts[3].iov_base = &spec;
  parts[3].iov_len = sizeof(spec);
  const xcb_protocol_request_t protocol = {2, &resourceExtension, kQueryClientIds, 0};
  const unsigned int sequence =
      xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &protocol);
  xcb_generic_error_t* error = nullptr;
  void* reply = xcb_wait_for_reply(connection, sequence, &error);
  std::free(error);
  if (!reply) return std::nullopt;
  std::optional<qint64> process;
  const auto* header = static_cast<const QueryClientIdsReply*>(reply);
  const auto* bytes = static_cast<const char*>(reply);
  const qsizetype size = sizeof(QueryClientIdsReply) + qsizetype(header->length) * 4;
  qsizetype at = sizeof(QueryClientIdsReply);
  for (quint32 id = 0; id < header->ids && at + qsizetype(sizeof(ClientIdValue)) <= size; ++id) {
    ClientIdValue value;
    std::memcpy(&value, bytes + at, sizeof(value));
    at += sizeof(value);
    if ((value.spec.mask & kLocalClientPid) && value.length == 4 && at + 4 <= size) {
      quint32 pid = 0;
      std::memcpy(&pid, bytes + at, sizeof(pid));
      process = pid;
    }
    at += value.length;
  }
  std::free(reply);
  return process;
}

namespace {

struct Property {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned char* data = nullptr;
  ~Property() {
    if (data) XFree(data);
  }
};

// Reads up to 1 MiB of a property; the properties read here are a few items long.
bool readProperty(Display* display, Window window, Atom property, Atom type, Property& out) {
  ErrorTrap trap(display);
  unsigned long remaining = 0;
  const int status = XGetWindowProperty(display, window, property, 0, 1L << 18, False, type,
                                        &out.type, &out.format, &out.items, &remaining, &out.data);
  return status == Success && !trap.failed() && out.type != 0 && out.data;
}

}  // namespace

std::optional<QList<unsigned long>> longProperty(Display* display, Window window, Atom property,
                                                 Atom type) {
  Property value;
  if (!readProperty(display, window, property, type, value) || value.format != 32) {
    return std::nullopt;
  }
  // Xlib hands 32-bit items over as longs.
  const auto* items = reinterpret_cast<const unsigned long*>(value.data);
  return QList<unsigned long>(items, items + value.items);
}

std::optional<QByteArray> byteProperty(Display* display, Window window, Atom property, Atom type) {
  Property value;
  if (!readProperty(display, window, property, type, value) || value.format != 8) {
    return std::nullopt;
  }
  return QByteArray(reinterpret_cast<const char*>(value.data), static_cast<qsizetype>(value.items));
}

std::optional<Window> windowManagerCheckWindow(Display* display) {
  const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
  const auto onRoot = longProperty(display, DefaultRootWindow(display), check, XA_WINDOW);
  if (!onRoot || onRoot->isEmpty() || onRoot->first() == 0) return std::nullopt;
  // A window manager that has gone leaves the root's property behind; its window is gone with
  // it or no longer names itself.
  const auto onChild = longProperty(display, onRoot->first(), check, XA_WINDOW);
  if (!onChild || onChild->isEmpty() || onChild->first() != onRoot->first()) return std::nullopt;
  return onRoot->first();
}

ErrorTrap::ErrorTrap(Display* display)
    : display_(display),
      firstRequest_(NextRequest(display)),
      outer_(activeTrap),
      previousHandler_(XSetErrorHandler(&ErrorTrap::record)) {
  activeTrap = this;
}

ErrorTrap::~ErrorTrap() {
  if (NextRequest(display_) != syncedBefore_) XSync(display_, False);
  XSetErrorHandler(previousHandler_);
  activeTrap = outer_;
}

bool ErrorTrap::failed() {
  if (NextRequest(display_) != syncedBefore_) {
    XSync(display_, False);
    syncedBefore_ = NextRequest(display_);
  }
  return failed_;
}

int ErrorTrap::record(Display*, XErrorEvent* error) {
  for (ErrorTrap* trap = activeTrap; trap; trap = trap->outer_) {
    if (error->serial >= trap->firstRequest_) {
      trap->failed_ = true;
      break;
    }
  }
  return 0;
}

}  // namespace velto::x11
