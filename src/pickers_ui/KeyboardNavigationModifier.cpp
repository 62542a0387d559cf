#include "pickers_ui/KeyboardNavigationModifier.h"

#include <QKeyEvent>
#include <QWidget>

namespace velto {

namespace {

bool isNavigationKey(int key) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Space:
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
}

void call(const std::function<void()>& action) {
  if (action) action();
}

}  // namespace

KeyboardNavigationModifier::KeyboardNavigationModifier(Actions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {}

void KeyboardNavigationModifier::applyTo(QWidget* widget) {
  widget->installEventFilter(this);
}

bool KeyboardNavigationModifier::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Asked before a shortcut of the window may take the key: keep it as a key press.
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isNavigationKey(key->key())) return false;
    key->accept();
    return true;
  }
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Up:
      call(actions_.onUpArrow);
      return true;
    case Qt::Key_Down:
      call(actions_.onDownArrow);
      return true;
    case Qt::Key_Left:
      call(actions_.onLeftArrow);
      return true;
    case Qt::Key_Right:
      call(actions_.onRightArrow);
      return true;
    case Qt::Key_Space:
      if (key->isAutoRepeat() || !actions_.onSpace) return false;
      return actions_.onSpace();
    case Qt::Key_Escape:
      if (!key->isAutoRepeat()) call(actions_.onEscape);
      return true;
    default:
      return false;
  }
}

}  // namespace velto
