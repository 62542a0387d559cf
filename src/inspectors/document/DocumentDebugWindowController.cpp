/*
 * Builds and keeps the document inspector's main window. The constructor assembles a fixed toolbar
 * over the view, then either restores the saved geometry or marks the window to be centred, and
 * finally starts filtering the window's events. show() brings the window up, centring it once on
 * the primary screen when nothing was restored. Each close or hide of a shown window, and the
 * controller's destruction, writes the geometry back to the state file as Base64 text under
 * kGeometryKey. The shown_ flag keeps a window that never appeared from overwriting the saved
 * place.
 */
#include "inspectors/document/DocumentDebugWindowController.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QToolBar>
#include <cmath>

#include "core/StateFile.h"
#include "inspectors/document/DocumentDebugView.h"
#include "inspectors/host/DeveloperWindowHost.h"
#include "ui/WorkArea.h"

namespace velto {

using namespace Qt::StringLiterals;

DocumentDebugWindowController::DocumentDebugWindowController(LibraryManager& library,
                                                             AuthenticationManager& account,
                                                             Clipboard& clipboard, StateFile& state,
                                                             Scheduler& scheduler, QObject* parent)
    : QObject(parent), state_(state) {
  auto* window = new QMainWindow;
  window_ = window;
  window->setObjectName(u"DocumentDebugWindow"_s);
  window->setWindowTitle(u"Document Debug Inspector"_s);
  view_ = new DocumentDebugView(library, account, clipboard, scheduler);
  auto* toolbar = window->addToolBar(u"Document Inspector"_s);
  toolbar->setObjectName(u"toolbar"_s);
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  // Hiding the toggle action keeps this fixed toolbar out of the window's toolbar menus, so it
  // cannot be switched off there.
  toolbar->toggleViewAction()->setVisible(false);
  toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolbar->addAction(view_->refreshAction());
  window->setCentralWidget(view_);
  window->setContextMenuPolicy(Qt::NoContextMenu);
  followPalette(window);

  // Nothing stored gives an empty array, and data that restoreGeometry rejects returns false, so
  // both cases fall back to the default size.
  const QByteArray saved = QByteArray::fromBase64(state.value(kGeometryKey).toLatin1());
  if (saved.isEmpty() || !window->restoreGeometry(saved)) {
    // The content area at its size below the toolbar; placed once the frame is known.
    window->resize(kContentSize.width(), kContentSize.height() + toolbar->sizeHint().height());
    centreOnShow_ = true;
  }
  // A place saved on a larger screen, or on one no longer there, is brought wholly inside the
  // screen the window opens on, title bar included.
  ui::keepInsideWorkArea(window);
  window->installEventFilter(this);
}

DocumentDebugWindowController::~DocumentDebugWindowController() {
  QMainWindow* window = window_;
  if (!window) return;
  // Nothing of the window's own ending (it hides as it goes) reaches the filter.
  window->removeEventFilter(this);
  // Only a window that was shown has a place worth keeping; otherwise the stored geometry stays as
  // it was.
  if (shown_) saveGeometry();
  delete window;
}

void DocumentDebugWindowController::show() {
  QMainWindow* window = window_;
  if (!window) return;
  // Only the minimised bit is cleared, so a maximised or full-screen state survives while a
  // minimised window comes back.
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  shown_ = true;
  if (centreOnShow_) {
    centreOnShow_ = false;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect available = screen->availableGeometry();
      // The decoration is the frame size minus the client size. For example, a 902 × 772 frame
      // around a 900 × 740 client gives 2 × 32, and the client is capped to the available area
      // less that.
      const QSize decoration = window->frameGeometry().size() - window->size();
      const QSize fitting = window->size().boundedTo(available.size() - decoration);
      if (fitting != window->size()) window->resize(fitting);
      const QPointF origin = centredOrigin(available, window->frameGeometry().size());
      // The centred origin may be fractional, so it is floored to whole pixels before the move.
      window->move(int(std::floor(origin.x())), int(std::floor(origin.y())));
    }
  }
  window->raise();
  window->activateWindow();
}

bool DocumentDebugWindowController::eventFilter(QObject* watched, QEvent* event) {
  // Close and Hide both save, so the place is kept whichever of them the window receives; a later
  // save simply overwrites an earlier one.
  if (watched == window_ && (event->type() == QEvent::Close || event->type() == QEvent::Hide)) {
    if (shown_) saveGeometry();
  }
  // The event is never consumed, so the window closes and hides as usual.
  return QObject::eventFilter(watched, event);
}

void DocumentDebugWindowController::saveGeometry() {
  state_.setValue(kGeometryKey, QString::fromLatin1(window_->saveGeometry().toBase64()));
}

}  // namespace velto
