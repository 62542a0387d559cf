#include "ui/WindowActivation.h"

#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace velto::ui {

namespace {

// Whether showing the window gives it the keyboard. Qt copies WA_ShowWithoutActivating to the
// native window only when it makes it: the property goes to the native window itself.
void setActivatesWhenShown(QWidget* window, bool activates) {
  window->setAttribute(Qt::WA_ShowWithoutActivating, !activates);
  window->winId();  // makes the native window
  window->windowHandle()->setProperty("_q_showWithoutActivating", !activates);
}

}  // namespace

void bringForward(QWidget* window) {
  setActivatesWhenShown(window, true);
  // A window the user minimised comes back as it was before (maximised stays maximised).
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

void showUnasked(QWidget* window) {
  // A modal window (a message box is one unless told) would block Velto's other windows.
  if (!window->isVisible()) window->setWindowModality(Qt::NonModal);
  setActivatesWhenShown(window, false);
  window->show();
  window->raise();
}

}  // namespace velto::ui
