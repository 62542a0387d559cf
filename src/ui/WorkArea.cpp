#include "ui/WorkArea.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace velto::ui {

namespace {

class WorkAreaKeeper : public QObject {
 public:
  explicit WorkAreaKeeper(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || !window_->isVisible()) return false;
    switch (event->type()) {
      case QEvent::Show:
      // Every paint, not only the first: a loaded window manager may frame the window after the
      // first paint, and the frame's size comes with no event of its own. A window that fits
      // costs one comparison.
      case QEvent::Paint:
      case QEvent::Move:
      case QEvent::Resize:
        fit();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // The frame is known only once the window manager has framed the window, so this runs again
  // whenever it is painted, moved and resized; a window inside its work area is left where it is.
  // The screen is the one that holds the most of the frame, not QWidget::screen(): Qt's idea of a
  // window's screen lags behind a move to another monitor, and would pull the window back there.
  void fit() {
    const QRect frame = window_->frameGeometry();
    const QScreen* screen = screenOf(frame);
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    if (area.contains(frame)) return;
    const QSize margins = frame.size() - window_->size();
    const QSize size = window_->size().boundedTo(area.size() - margins);
    // A least size of its own (a fixed one among them) gives way: its content scrolls.
    const QSize least = window_->minimumSize().boundedTo(size);
    if (least != window_->minimumSize()) window_->setMinimumSize(least);
    if (size != window_->size()) window_->resize(size);
    QRect placed(frame.topLeft(), size + margins);
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    if (placed.topLeft() == frame.topLeft()) return;
    // Placed by its frame, so that a window manager that frames it after this (its margins not yet
    // known here) puts the frame, title bar included, at that place, not the window under it.
    if (QWindow* handle = window_->windowHandle()) {
      handle->setFramePosition(placed.topLeft());
    } else {
      window_->move(placed.topLeft());
    }
  }

  QWidget* window_;
};

}  // namespace

QScreen* screenOf(const std::optional<QRect>& window) {
  QScreen* chosen = QGuiApplication::primaryScreen();
  if (!window) return chosen;
  qint64 most = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect shared = screen->geometry().intersected(*window);
    const qint64 area = qint64(shared.width()) * shared.height();
    if (area > most) {
      most = area;
      chosen = screen;
    }
  }
  return chosen;
}

void keepInsideWorkArea(QWidget* window) {
  new WorkAreaKeeper(window);
}

}  // namespace velto::ui
