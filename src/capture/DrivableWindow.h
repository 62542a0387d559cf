#pragma once

#include <QStringList>

#include "platform/FocusProbe.h"

namespace velto {

// Whether Velto may send editing shortcuts to the window: never to its own windows, and never
// to excluded classes (terminals and editors where Ctrl+C or Ctrl+Z mean something else).
bool isDrivableWindow(const FocusedElement& element, FocusProbe& probe,
                      const QStringList& excludedWindowClasses);

// Whether the window has the keyboard focus now: the only window Velto's next key may go to.
bool isActiveWindow(FocusProbe& probe, quint64 window);

}  // namespace velto
