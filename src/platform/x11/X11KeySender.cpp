#include "platform/x11/X11KeySender.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QList>
#include <chrono>

#include "platform/x11/X11Connection.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace velto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto kModifierWait = 1000ms;
constexpr auto kModifierPoll = 10ms;
constexpr auto kGiveBackAfter = 2000ms;
// A key pressed again sooner after its release waits: the press then comes at a later server time
// than the release (a few milliseconds at least once the server has taken the release).
constexpr auto kSameKeyAgain = 10ms;
constexpr auto kSameKeyAfterSync = 3ms;

KeySym letterOf(Shortcut shortcut) {
  switch (shortcut) {
    case Shortcut::selectAll:
      return XK_a;
    case Shortcut::copy:
      return XK_c;
    case Shortcut::paste:
      return XK_v;
    case Shortcut::undo:
      return XK_z;
    case Shortcut::selectLeft:
    case Shortcut::left:
      return XK_Left;
    case Shortcut::selectRight:
    case Shortcut::right:
      return XK_Right;
    case Shortcut::selectToStart:
      return XK_Home;
    case Shortcut::selectToEnd:
      return XK_End;
  }
  return NoSymbol;
}

// NoSymbol for an arrow alone.
KeySym modifierOf(Shortcut shortcut) {
  switch (shortcut) {
    case Shortcut::selectLeft:
    case Shortcut::selectRight:
      return XK_Shift_L;
    case Shortcut::left:
    case Shortcut::right:
      return NoSymbol;
    default:
      return XK_Control_L;
  }
}

// Shift for the shortcuts that hold it with Control; NoSymbol for the others.
KeySym shiftOf(Shortcut shortcut) {
  const bool both = shortcut == Shortcut::selectToStart || shortcut == Shortcut::selectToEnd;
  return both ? XK_Shift_L : NoSymbol;
}

bool hasXTest(Display* display) {
  int event = 0, error = 0, major = 0, minor = 0;
  return XTestQueryExtension(display, &event, &error, &major, &minor);
}

bool fakeKey(Display* display, KeyCode key, bool down) {
  const bool sent = XTestFakeKeyEvent(display, key, down ? True : False, CurrentTime) != 0;
  XFlush(display);
  return sent;
}

// The keys of modifiers that are down now: Shift, Control, Alt, Super and the rest, but not
// Caps Lock, whose key only toggles.
QList<KeyCode> heldModifierKeys(Display* display) {
  char keys[32] = {};
  XQueryKeymap(display, keys);
  QList<KeyCode> held;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return held;
  for (int modifier = 0; modifier < 8; ++modifier) {
    if (modifier == LockMapIndex) continue;
    for (int i = 0; i < map->max_keypermod; ++i) {
      const KeyCode key = map->modifiermap[modifier * map->max_keypermod + i];
      if (key != 0 && (keys[key / 8] & (1 << (key % 8))) && !held.contains(key)) {
        held.append(key);
      }
    }
  }
  XFreeModifiermap(map);
  return held;
}

// The server's key map as it is now (Xlib's own copy goes stale: it never sees the
// notifications, which Qt's event queue takes).
struct KeyMap {
  explicit KeyMap(Display* display)
      : xkb(XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd)) {
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) group = state.group;
  }
  ~KeyMap() {
    if (xkb) XkbFreeKeyboard(xkb, 0, True);
  }
  KeyMap(const KeyMap&) = delete;
  KeyMap& operator=(const KeyMap&) = delete;

  // The key whose first level in the active group gives the symbol.
  KeyCode keyFor(KeySym symbol) const {
    if (!xkb) return 0;
    for (int key = xkb->min_key_code; key <= xkb->max_key_code; ++key) {
      const int groups = XkbKeyNumGroups(xkb, key);
      if (groups > 0 && XkbKeySymEntry(xkb, key, 0, group % groups) == symbol) {
        return static_cast<KeyCode>(key);
      }
    }
    return 0;
  }

  // A key that gives no symbol at all, from the top of the range (the bottom holds the keys of
  // real keyboards).
  KeyCode spareKey() const {
    if (!xkb) return 0;
    for (int key = xkb->max_key_code; key >= xkb->min_key_code; --key) {
      if (XkbKeyNumGroups(xkb, key) == 0) return static_cast<KeyCode>(key);
    }
    return 0;
  }

  XkbDescPtr xkb;
  int group = 0;
};

}  // namespace

X11KeySender::X11KeySender() {
  giveBack_.setSingleShot(true);
  giveBack_.setInterval(kGiveBackAfter);
  giveBack_.callOnTimeout([this] { returnBorrowedKeys(); });
}

X11KeySender::~X11KeySender() {
  if (pressed_) release(pressed_->shortcut);
  returnBorrowedKeys();
}

quint8 X11KeySender::keyForLetter(Shortcut shortcut) {
  Display* display = x11::qtDisplay();
  const KeySym letter = letterOf(shortcut);
  const KeyMap map(display);
  if (const KeyCode key = map.keyFor(letter)) return key;

  const KeyCode spare = map.spareKey();
  if (!spare) return 0;
  KeySym lower = NoSymbol, upper = NoSymbol;
  XConvertCase(letter, &lower, &upper);
  KeySym symbols[] = {lower, upper};
  x11::ErrorTrap trap(display);
  XChangeKeyboardMapping(display, spare, 2, symbols, 1);
  if (trap.failed()) return 0;
  borrowed_.insert(letter, spare);
  return spare;
}

QCoro::Task<Result<>> X11KeySender::press(Shortcut shortcut) {
  Display* display = x11::qtDisplay();
  if (!display || !hasXTest(display)) {
    co_return fail(KeySenderError{u"The X server offers no XTEST: keys cannot be sent"_s});
  }
  if (pressed_) release(pressed_->shortcut);

  const std::weak_ptr<int> alive = alive_;
  QElapsedTimer waited;
  waited.start();
  QList<KeyCode> held = heldModifierKeys(display);
  while (!held.isEmpty() && waited.elapsed() < kModifierWait.count()) {
    co_await QCoro::sleepFor(kModifierPoll);
    if (alive.expired()) co_return fail(KeySenderError{u"The key sender is gone"_s});
    held = heldModifierKeys(display);
  }
  for (const KeyCode key : held) {
    fakeKey(display, key, false);
  }

  giveBack_.stop();
  const KeySym modifierSymbol = modifierOf(shortcut);
  const KeyCode modifier = modifierSymbol == NoSymbol ? 0 : KeyMap(display).keyFor(modifierSymbol);
  const KeySym shiftSymbol = shiftOf(shortcut);
  const KeyCode shift = shiftSymbol == NoSymbol ? 0 : KeyMap(display).keyFor(shiftSymbol);
  const bool shiftFound = shiftSymbol == NoSymbol || shift;
  const KeyCode letter =
      shiftFound && (modifier || modifierSymbol == NoSymbol) ? keyForLetter(shortcut) : 0;
  if (letter && lastReleased_ && lastReleased_->key == letter) {
    const auto since = std::chrono::steady_clock::now() - lastReleased_->at;
    if (since < kSameKeyAgain) {
      // The release reaches the server first, then the press comes later by the server's clock.
      XSync(display, False);
      const auto rest = std::max(
          std::chrono::ceil<std::chrono::milliseconds>(kSameKeyAgain - since), kSameKeyAfterSync);
      co_await QCoro::sleepFor(rest);
      if (alive.expired()) co_return fail(KeySenderError{u"The key sender is gone"_s});
    }
  }
  const bool shiftDown = letter && (!shift || fakeKey(display, shift, true));
  const bool modifierDown = shiftDown && (!modifier || fakeKey(display, modifier, true));
  if (modifierDown && fakeKey(display, letter, true)) {
    pressed_ = Pressed{shortcut, modifier, letter, shift};
    co_return Result<>{};
  }
  if (modifierDown && modifier) fakeKey(display, modifier, false);
  if (shiftDown && shift) fakeKey(display, shift, false);
  if (!borrowed_.isEmpty()) giveBack_.start();
  co_return fail(KeySenderError{u"No key of the keyboard can make the shortcut"_s});
}

bool X11KeySender::release(Shortcut shortcut) {
  Display* display = x11::qtDisplay();
  if (!display || !pressed_ || pressed_->shortcut != shortcut) return false;
  const Pressed keys = *std::exchange(pressed_, std::nullopt);
  const bool letterUp = fakeKey(display, keys.letter, false);
  lastReleased_ = Released{keys.letter, std::chrono::steady_clock::now()};
  const bool modifierUp = !keys.modifier || fakeKey(display, keys.modifier, false);
  const bool shiftUp = !keys.shift || fakeKey(display, keys.shift, false);
  if (!borrowed_.isEmpty()) giveBack_.start();
  return letterUp && modifierUp && shiftUp;
}

void X11KeySender::returnBorrowedKeys() {
  giveBack_.stop();
  Display* display = x11::qtDisplay();
  if (!display || borrowed_.isEmpty()) return;
  KeySym nothing = NoSymbol;
  x11::ErrorTrap trap(display);
  for (const quint8 key : std::as_const(borrowed_)) {
    XChangeKeyboardMapping(display, key, 1, &nothing, 1);
  }
  XFlush(display);
  borrowed_.clear();
}

}  // namespace velto
