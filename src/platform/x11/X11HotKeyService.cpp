#include "platform/x11/X11HotKeyService.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>

#include "platform/x11/X11Connection.h"

// After the Qt headers.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace velto {
namespace {

// The X key symbol of a Qt key; 0 when there is none.
KeySym keySymbolOf(Qt::Key key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return XK_a + (key - Qt::Key_A);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return XK_F1 + (key - Qt::Key_F1);
  // Qt's codes of the Latin-1 keys are their characters, as are X's key symbols.
  if (key >= 0x20 && key <= 0xff) return static_cast<KeySym>(key);
  switch (key) {
    case Qt::Key_Escape:
      return XK_Escape;
    case Qt::Key_Tab:
      return XK_Tab;
    case Qt::Key_Backspace:
      return XK_BackSpace;
    case Qt::Key_Return:
      return XK_Return;
    case Qt::Key_Enter:
      return XK_KP_Enter;
    case Qt::Key_Insert:
      return XK_Insert;
    case Qt::Key_Delete:
      return XK_Delete;
    case Qt::Key_Pause:
      return XK_Pause;
    case Qt::Key_Print:
      return XK_Print;
    case Qt::Key_Home:
      return XK_Home;
    case Qt::Key_End:
      return XK_End;
    case Qt::Key_Left:
      return XK_Left;
    case Qt::Key_Up:
      return XK_Up;
    case Qt::Key_Right:
      return XK_Right;
    case Qt::Key_Down:
      return XK_Down;
    case Qt::Key_PageUp:
      return XK_Prior;
    case Qt::Key_PageDown:
      return XK_Next;
    default:
      return 0;
  }
}

quint16 modifierMaskOf(Qt::KeyboardModifiers modifiers) {
  quint16 mask = 0;
  if (modifiers & Qt::ShiftModifier) mask |= ShiftMask;
  if (modifiers & Qt::ControlModifier) mask |= ControlMask;
  if (modifiers & Qt::AltModifier) mask |= Mod1Mask;
  if (modifiers & Qt::MetaModifier) mask |= Mod4Mask;
  return mask;
}

// The modifier bit a lock key is mapped to; 0 when the key map has none.
quint16 maskOfKey(Display* display, KeySym symbol) {
  const KeyCode code = XKeysymToKeycode(display, symbol);
  if (code == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  quint16 mask = 0;
  for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      if (map->modifiermap[modifier * map->max_keypermod + i] == code) {
        mask = static_cast<quint16>(1 << modifier);
        break;
      }
    }
  }
  XFreeModifiermap(map);
  return mask;
}

// Every mix of the lock modifiers, the empty one first.
QList<quint16> lockMixes(Display* display) {
  QList<quint16> locks{LockMask};
  for (const KeySym symbol : {KeySym(XK_Num_Lock), KeySym(XK_Scroll_Lock)}) {
    const quint16 mask = maskOfKey(display, symbol);
    if (mask != 0 && !locks.contains(mask)) locks.append(mask);
  }
  QList<quint16> mixes{0};
  for (const quint16 lock : locks) {
    const qsizetype count = mixes.size();
    for (qsizetype i = 0; i < count; ++i)
      mixes.append(mixes[i] | lock);
  }
  return mixes;
}

}  // namespace

class X11HotKeyService::Filter final : public QAbstractNativeEventFilter {
 public:
  ~Filter() override { ungrab(); }

  Result<> grab(const HotKey& hotKey, Action action) {
    ungrab();
    const HotKeyError::Kind noDisplay = HotKeyError::Kind::noDisplay;
    Display* display = x11::qtDisplay();
    xcb_connection_t* connection = x11::qtConnection();
    if (!display || !connection) return fail(HotKeyError{noDisplay, hotKey.text()});
    const KeySym symbol = keySymbolOf(hotKey.key);
    const KeyCode code = symbol ? XKeysymToKeycode(display, symbol) : 0;
    if (code == 0) return fail(HotKeyError{HotKeyError::Kind::noKey, hotKey.text()});

    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    XSync(display, False);

    root_ = DefaultRootWindow(display);
    keyCode_ = code;
    modifiers_ = modifierMaskOf(hotKey.modifiers);
    for (const quint16 locks : lockMixes(display)) {
      const xcb_void_cookie_t cookie =
          xcb_grab_key_checked(connection, 0, root_, modifiers_ | locks, keyCode_,
                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
        free(error);
        ungrab();
        return fail(HotKeyError{HotKeyError::Kind::inUse, hotKey.text()});
      }
      grabbed_.append(locks);
    }
    action_ = std::move(action);
    QCoreApplication::instance()->installNativeEventFilter(this);
    return {};
  }

  void ungrab() {
    if (QCoreApplication::instance()) {
      QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    if (xcb_connection_t* connection = x11::qtConnection(); connection && !grabbed_.isEmpty()) {
      for (const quint16 locks : std::as_const(grabbed_))
        xcb_ungrab_key(connection, keyCode_, root_, modifiers_ | locks);
      xcb_flush(connection);
    }
    grabbed_.clear();
    pressed_ = false;
    action_ = nullptr;
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || grabbed_.isEmpty()) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (key->detail != keyCode_ || key->event != root_) return false;
    if (type == XCB_KEY_PRESS) {
      // Held, the key repeats its press; the modifiers count when it goes down.
      if ((key->state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask)) == modifiers_) {
        pressed_ = true;
      }
      return true;
    }
    if (pressed_) {
      pressed_ = false;
      // Run on the next turn, outside the event dispatch.
      QMetaObject::invokeMethod(QCoreApplication::instance(), action_, Qt::QueuedConnection);
    }
    return true;
  }

 private:
  Window root_ = 0;
  KeyCode keyCode_ = 0;
  quint16 modifiers_ = 0;
  QList<quint16> grabbed_;
  bool pressed_ = false;
  Action action_;
};

X11HotKeyService::X11HotKeyService() : filter_(std::make_unique<Filter>()) {}
X11HotKeyService::~X11HotKeyService() = default;

Result<> X11HotKeyService::registerHotKey(const HotKey& hotKey, Action onRelease) {
  return filter_->grab(hotKey, std::move(onRelease));
}

void X11HotKeyService::unregisterHotKey() {
  filter_->ungrab();
}

}  // namespace velto
