#include "ui/RoundedWindow.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/WindowPlacement.h"
#include "ui/Palette.h"

namespace velto::ui {

namespace {

QPainterPath roundedPath(const QRectF& rect, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

}  // namespace

QRegion roundedRegion(const QRect& rect, int radius) {
  if (rect.isEmpty()) return {};
  // Drawn without antialiasing, so that a pixel is in the region exactly when the painted body
  // covers most of it.
  QBitmap bitmap(rect.size());
  bitmap.fill(Qt::color0);
  QPainter painter(&bitmap);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::color1);
  painter.drawPath(roundedPath(QRectF(QPointF(0, 0), rect.size()), radius));
  painter.end();
  return QRegion(bitmap).translated(rect.topLeft());
}

RoundedWindow::RoundedWindow(WindowPlacement& placement, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      placement_(placement),
      bodyColor_() {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

QColor RoundedWindow::bodyColor() const {
  return bodyColor_.isValid() ? bodyColor_ : Palette::color(PaletteColor::cardBackground);
}

void RoundedWindow::setBodyColor(const QColor& color) {
  if (color == bodyColor_) return;
  bodyColor_ = color;
  update();
}

void RoundedWindow::setContentWidget(QWidget* content) {
  if (content == content_) return;
  if (content_) {
    content_->removeEventFilter(this);
    delete content_.data();
  }
  content_ = content;
  if (!content) return;
  layout()->addWidget(content);
  // The content fills the body up to its edge: its own background would fill the corners.
  content->installEventFilter(this);
  updateShape();
}

void RoundedWindow::showWithoutActivating() {
  setAcceptsFocus(false);
  show();
}

void RoundedWindow::activate() {
  setAcceptsFocus(true);
  if (!isVisible()) {
    show();  // showEvent takes the focus
    return;
  }
  raise();
  activateWindow();
}

void RoundedWindow::setAcceptsFocus(bool accepts) {
  setAttribute(Qt::WA_ShowWithoutActivating, !accepts);
  // QWidget::setWindowFlags would hide a shown window: the flag goes to the native window
  // alone. Qt copies the attribute to its window only when it creates it.
  create();
  QWindow* window = windowHandle();
  window->setProperty("_q_showWithoutActivating", !accepts);
  window->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

void RoundedWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (masked_) {
    // Within the mask, without the antialiased edge: its half-transparent pixels would come
    // out dark without a compositor.
    painter.setClipRegion(mask());
    painter.fillRect(rect(), bodyColor());
    return;
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(bodyColor());
  painter.drawPath(roundedPath(QRectF(rect()), kCornerRadius));
}

void RoundedWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateShape();
}

void RoundedWindow::showEvent(QShowEvent* event) {
  // A compositor may have started or ended since the window was last shown.
  masked_ = !placement_.hasCompositor();
  updateShape();
  placement_.setOnAllDesktops(windowHandle());
  QWidget::showEvent(event);
  if (!testAttribute(Qt::WA_ShowWithoutActivating)) {
    raise();
    activateWindow();
  }
}

void RoundedWindow::updateShape() {
  if (masked_) {
    setMask(roundedRegion(rect(), kCornerRadius));
  } else {
    clearMask();
  }
  // The window's mask does not reach a child's painting on a translucent window; the
  // content's own mask does, in both cases.
  if (content_) {
    const QRect area = content_->geometry();
    content_->setMask(roundedRegion(rect(), kCornerRadius).translated(-area.topLeft()) &
                      QRegion(content_->rect()));
  }
}

bool RoundedWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    updateShape();
  }
  return QWidget::eventFilter(watched, event);
}

void RoundedWindow::mousePressEvent(QMouseEvent* event) {
  // Presses a child widget did not take arrive here too: only the window's own background and
  // the content's (not the widgets on it) move the window.
  QWidget* under = childAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && (under == nullptr || under == content_)) {
    event->accept();
    beginMove();
    return;
  }
  QWidget::mousePressEvent(event);
}

void RoundedWindow::beginMove() {
  if (QWindow* window = windowHandle()) window->startSystemMove();
}

}  // namespace velto::ui
