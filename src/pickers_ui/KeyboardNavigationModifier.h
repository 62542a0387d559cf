#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace velto {

// Turns the four arrow keys, Space and Escape into six actions for every widget it is applied
// to, whichever of them has the focus. Arrows act on each press and each auto-repeat and never
// go further; Space acts on the first press only and goes on to the widget unless its action
// answers true; Escape acts once per press and goes no further. Only the key counts, not its
// modifiers. While a widget of the picker has the focus, these keys win over the window's
// shortcuts.
class KeyboardNavigationModifier : public QObject {
 public:
  struct Actions {
    std::function<void()> onUpArrow;
    std::function<void()> onDownArrow;
    std::function<void()> onLeftArrow;
    std::function<void()> onRightArrow;
    std::function<bool()> onSpace;
    std::function<void()> onEscape;
  };

  KeyboardNavigationModifier(Actions actions, QObject* parent = nullptr);

  void applyTo(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Actions actions_;
};

}  // namespace velto
