#include "capture/DrivableWindow.h"

namespace velto {

bool isDrivableWindow(const FocusedElement& element, FocusProbe& probe,
                      const QStringList& excludedWindowClasses) {
  if (probe.isOwnWindow(element.window)) return false;
  return !excludedWindowClasses.contains(element.windowClass.toLower()) &&
         !excludedWindowClasses.contains(element.windowInstance.toLower());
}

bool isActiveWindow(FocusProbe& probe, quint64 window) {
  const auto active = probe.focusedElement();
  return active && active->window == window;
}

}  // namespace velto
