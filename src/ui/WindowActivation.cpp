#include "ui/WindowActivation.h"

#include <QApplication>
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

void keepAboveFloatingWindows(QWidget* dialog) {
  QWidget* floating = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window == dialog || !window->isVisible() ||
        !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
      continue;
    }
    if (!floating || window == QApplication::activeWindow()) floating = window;
  }
  if (!floating) return;
  // A stay-on-top hint is not enough: Qt makes a parentless tool window transient for the whole
  // application, and a window manager keeps such a window above every other window of the
  // application, its dialogs too. A transient of the floating window comes above it.
  dialog->winId();  // makes the native window
  dialog->windowHandle()->setTransientParent(floating->windowHandle());
}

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
