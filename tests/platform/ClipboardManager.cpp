// A clipboard manager for the X11 tests, in plain Xlib. It owns CLIPBOARD_MANAGER, says "ready",
// and keeps the clipboard of an application that quits: asked to convert CLIPBOARD_MANAGER to
// SAVE_TARGETS (as the freedesktop clipboard manager convention has it), it fetches every target
// the clipboard offers, prints each as "saved <target> <base64>", answers the application and
// prints "saved". A line "read <target>" on standard input reads the clipboard in that target
// from the manager's own window and prints "read <base64>" ("read none" when refused). After a
// line "watch" it reads every new owner's offer as an event-driven manager does and prints
// "offered <plain text base64> <x-kde-passwordManagerHint base64, or - when not on offer>". It
// quits when its standard input closes.
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <QSet>
#include <cstdio>
#include <optional>

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/extensions/Xfixes.h>

#include "XSelection.h"

namespace {

namespace xs = velto::test::xselection;
using namespace std::chrono_literals;

void print(const QByteArray& line) {
  std::puts(line.constData());
  std::fflush(stdout);
}

class Manager {
 public:
  explicit Manager(Display* display)
      : display_(display),
        window_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)),
        clipboard_(xs::atom(display, "CLIPBOARD")),
        manager_(xs::atom(display, "CLIPBOARD_MANAGER")),
        targets_(xs::atom(display, "TARGETS")),
        timestamp_(xs::atom(display, "TIMESTAMP")),
        saveTargets_(xs::atom(display, "SAVE_TARGETS")),
        property_(xs::atom(display, "VELTO_MANAGER_SELECTION")) {}

  bool own() {
    ownedSince_ = xs::serverTime(display_, window_);
    XSetSelectionOwner(display_, manager_, window_, ownedSince_);
    return XGetSelectionOwner(display_, manager_) == window_;
  }

  void handle(const XEvent& event) {
    if (event.type != SelectionRequest) return;
    const XSelectionRequestEvent& request = event.xselectionrequest;
    if (request.selection != manager_) {
      xs::reply(display_, request, None);
    } else if (request.target == targets_) {
      xs::replyLongs(display_, request, XA_ATOM, {targets_, timestamp_, saveTargets_});
    } else if (request.target == timestamp_) {
      xs::replyLongs(display_, request, XA_INTEGER, {ownedSince_});
    } else if (request.target == saveTargets_) {
      save();
      // A target with a side effect answers with an empty property of type NULL (ICCCM 2.6.3).
      xs::replyBytes(display_, request, xs::atom(display_, "NULL"), QByteArray());
      print("saved");
    } else {
      xs::reply(display_, request, None);
    }
  }

  // XFixes reports each new owner of the clipboard from now on.
  bool watch() {
    int error = 0;
    if (!XFixesQueryExtension(display_, &fixesEvent_, &error)) return false;
    XFixesSelectSelectionInput(display_, window_, clipboard_, XFixesSetSelectionOwnerNotifyMask);
    return true;
  }

  void handleOwner(const XEvent& event) {
    if (fixesEvent_ < 0 || event.type != fixesEvent_ + XFixesSelectionNotify) return;
    const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    if (notify.selection != clipboard_ || notify.owner == None) return;
    const auto list = convert(targets_);
    if (!list) return;
    const auto* atoms = reinterpret_cast<const unsigned long*>(list->constData());
    const Atom hint = xs::atom(display_, "x-kde-passwordManagerHint");
    const Atom text = xs::atom(display_, "UTF8_STRING");
    std::optional<QByteArray> plain;
    std::optional<QByteArray> secret;
    for (qsizetype i = 0; i < list->size() / qsizetype(sizeof(unsigned long)); ++i) {
      if (atoms[i] == text) plain = convert(text);
      if (atoms[i] == hint) secret = convert(hint);
    }
    print("offered " + plain.value_or(QByteArray()).toBase64() + ' ' +
          (secret ? secret->toBase64() : QByteArray("-")));
  }

  void read(const QByteArray& target) {
    const auto bytes = convert(xs::atom(display_, target.constData()));
    print(bytes ? "read " + bytes->toBase64() : QByteArray("read none"));
  }

 private:
  // Every target but those of the protocol.
  void save() {
    static const QSet<QByteArray> protocol = {"TARGETS",        "MULTIPLE", "TIMESTAMP",
                                              "SAVE_TARGETS",   "DELETE",   "INSERT_SELECTION",
                                              "INSERT_PROPERTY"};
    const auto list = convert(targets_);
    if (!list) return;
    const auto* atoms = reinterpret_cast<const unsigned long*>(list->constData());
    for (qsizetype i = 0; i < list->size() / qsizetype(sizeof(unsigned long)); ++i) {
      char* name = XGetAtomName(display_, atoms[i]);
      const QByteArray target(name);
      XFree(name);
      if (protocol.contains(target)) continue;
      if (const auto bytes = convert(atoms[i])) print("saved " + target + ' ' + bytes->toBase64());
    }
  }

  // The clipboard in the target, as this client reads it; 32-bit items come as longs.
  std::optional<QByteArray> convert(Atom target) {
    XDeleteProperty(display_, window_, property_);
    XConvertSelection(display_, clipboard_, target, property_, window_, CurrentTime);
    XFlush(display_);
    XEvent event;
    const auto answer = [this, target](const XEvent& candidate) {
      return candidate.type == SelectionNotify && candidate.xselection.requestor == window_ &&
             candidate.xselection.target == target;
    };
    if (!xs::waitForEvent(display_, event, answer, 5s) || event.xselection.property == None) {
      return std::nullopt;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window_, property_, 0, 1L << 24, True, AnyPropertyType, &type,
                           &format, &items, &left, &data) != Success) {
      return std::nullopt;
    }
    const qsizetype size =
        format == 32 ? qsizetype(items * sizeof(long)) : qsizetype(items) * (format / 8);
    QByteArray bytes(reinterpret_cast<const char*>(data), size);
    if (data) XFree(data);
    return bytes;
  }

  Display* display_;
  Window window_;
  Atom clipboard_;
  Atom manager_;
  Atom targets_;
  Atom timestamp_;
  Atom saveTargets_;
  Atom property_;
  Time ownedSince_ = CurrentTime;
  int fixesEvent_ = -1;  // while it watches the clipboard's owners
};

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("no X display\n", stderr);
    return 2;
  }
  Manager manager(display);
  if (!manager.own()) {
    std::fputs("another clipboard manager runs\n", stderr);
    return 2;
  }
  print("ready");

  QByteArray input;
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      manager.handle(event);
      manager.handleOwner(event);
    }
    pollfd sources[] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    poll(sources, 2, -1);
    if (sources[1].revents) {
      char buffer[256];
      const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) break;
      input.append(buffer, got);
      for (qsizetype end = input.indexOf('\n'); end >= 0; end = input.indexOf('\n')) {
        const QByteArray line = input.left(end).trimmed();
        input.remove(0, end + 1);
        if (line.startsWith("read ")) manager.read(line.mid(5));
        if (line == "watch") print(manager.watch() ? "watching" : "no XFixes");
      }
    }
  }
  XCloseDisplay(display);
  return 0;
}
