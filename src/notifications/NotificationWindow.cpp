#include "notifications/NotificationWindow.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWindow>

#include "notifications/NotificationView.h"
#include "platform/WindowPlacement.h"
#include "ui/RoundedWindow.h"

namespace velto {

namespace {

QAbstractAnimation* fadeAndSlide(QWidget* window, qreal opacity, QPoint to, int ms,
                                 QEasingCurve::Type easing) {
  auto* group = new QParallelAnimationGroup(window);
  auto* fade = new QPropertyAnimation(window, "windowOpacity", group);
  fade->setEndValue(opacity);
  fade->setDuration(ms);
  fade->setEasingCurve(easing);
  auto* slide = new QPropertyAnimation(window, "pos", group);
  slide->setEndValue(to);
  slide->setDuration(ms);
  slide->setEasingCurve(easing);
  group->addAnimation(fade);
  group->addAnimation(slide);
  return group;
}

}  // namespace

NotificationWindow::NotificationWindow(WindowPlacement& placement)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      placement_(placement) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The window takes the size of each notice; the layout must not hold it to a former one's.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  resize(kInitialSize);
  placeTopRight();
}

NotificationWindow::~NotificationWindow() {
  stopAnimation();
}

void NotificationWindow::show(const NotificationItem& item) {
  ++showCount_;
  stopAnimation();
  // Without a compositor a translucent window's transparent pixels come out black: the body
  // fills the window, a mask cuts its corners, and there is no room for a shadow.
  const bool translucent = placement_.hasCompositor();
  auto* view = new NotificationView(item, translucent);
  const QSize size = view->fittingSize(kMinWidth, kMaxWidth);
  delete view_;
  view_ = view;
  layout()->addWidget(view_);
  resize(size);
  placeTopRight();
  if (translucent) {
    clearMask();
  } else {
    setMask(ui::roundedRegion(rect(), NotificationView::kCornerRadius));
  }
  QWidget::show();
  animateIn();
}

void NotificationWindow::animateIn() {
  stopAnimation();
  const QPoint place = pos();
  setWindowOpacity(0);
  move(place - QPoint(0, kSlide));
  animation_ = fadeAndSlide(this, 1, place, kShowMs, QEasingCurve::OutQuad);
  animation_->start(QAbstractAnimation::DeleteWhenStopped);
}

void NotificationWindow::hide(std::function<void()> completion) {
  stopAnimation();
  const QPoint place = pos();
  QAbstractAnimation* animation =
      fadeAndSlide(this, 0, place - QPoint(0, kSlide), kHideMs, QEasingCurve::InQuad);
  connect(animation, &QAbstractAnimation::finished, this, std::move(completion));
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool NotificationWindow::isAnimating() const {
  return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void NotificationWindow::showEvent(QShowEvent* event) {
  // Before the window is mapped, so the window manager puts it on every desktop at once.
  placement_.setOnAllDesktops(windowHandle());
  QWidget::showEvent(event);
}

void NotificationWindow::placeTopRight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  move(available.x() + available.width() - kScreenMargin - width(), available.y() + kScreenMargin);
}

void NotificationWindow::stopAnimation() {
  if (!animation_) return;
  // A stopped animation does not emit finished(), so a hide's completion does not run.
  animation_->stop();
}

}  // namespace velto
