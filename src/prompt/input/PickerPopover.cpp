#include "prompt/input/PickerPopover.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/RoundedWindow.h"

namespace velto {

PickerPopover::PickerPopover(QWidget* picker, QSize minimum, QSize maximum,
                             PromptKeys::Action toggleKey, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      picker_(picker),
      minimum_(minimum),
      maximum_(maximum),
      toggleKey_(toggleKey) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(picker_);
  picker_->setMinimumSize(minimum_);
  picker_->setMaximumSize(maximum_);
  adjustListsToContents();
}

// The picker's lists ask for the room their rows take, which the bounds then limit.
void PickerPopover::adjustListsToContents() {
  for (auto* area : picker_->findChildren<QAbstractScrollArea*>()) {
    area->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  }
}

QRect PickerPopover::placement(const QRect& anchor, QSize size, const QRect& screen) {
  QRect placed(QPoint(0, 0), size);
  placed.moveLeft(anchor.center().x() - size.width() / 2);
  placed.moveTop(anchor.bottom() + 1 + kGap);
  if (placed.bottom() > screen.bottom()) {
    const int above = anchor.top() - kGap - size.height();
    const int roomBelow = screen.bottom() - anchor.bottom() - kGap;
    const int roomAbove = anchor.top() - kGap - screen.top();
    if (above >= screen.top() || roomAbove > roomBelow) placed.moveTop(above);
  }
  placed.moveLeft(std::clamp(placed.left(), screen.left(),
                             std::max(screen.left(), screen.right() + 1 - size.width())));
  placed.moveTop(std::clamp(placed.top(), screen.top(),
                            std::max(screen.top(), screen.bottom() + 1 - size.height())));
  return placed;
}

void PickerPopover::popUp(QWidget* anchor, const QRect& anchorRect) {
  anchor_ = QRect(anchor->mapToGlobal(anchorRect.topLeft()), anchorRect.size());
  screen_ = anchor->screen();
  place(sizeHint().expandedTo(minimum_).boundedTo(maximum_));
  show();
}

void PickerPopover::place(QSize size) {
  const QRect area = screen_ ? screen_->availableGeometry() : QRect(anchor_.topLeft(), size);
  setGeometry(placement(anchor_, size, area));
}

bool PickerPopover::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // The picker's parts changed (its items arrived): it may ask for more room, never less, so
  // that a search does not shrink the popover under the pointer.
  if (event->type() == QEvent::LayoutRequest && isVisible()) {
    adjustListsToContents();
    const QSize wanted = sizeHint().expandedTo(size()).boundedTo(maximum_);
    if (wanted != size()) place(wanted);
  }
  return handled;
}

void PickerPopover::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  QWidget::hideEvent(event);
  emit closed();
}

bool PickerPopover::takeToggle(QKeyEvent& key) {
  // The picker's own toggle, as the table has it for an open picker.
  PromptKeys::Situation picker;
  picker.owner = PromptKeys::FocusOwner::picker;
  if (PromptKeys::decide(key.key(), key.modifiers(), picker).action != toggleKey_) return false;
  key.accept();
  if (key.type() == QEvent::KeyPress && !key.isAutoRepeat()) emit toggleRequested();
  return true;
}

void PickerPopover::keyPressEvent(QKeyEvent* event) {
  if (takeToggle(*event)) return;
  QWidget::keyPressEvent(event);  // Escape closes a popup
}

void PickerPopover::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  qApp->installEventFilter(this);
}

// The toggle is the popover's before a part of the picker sees it: the search field would take
// Ctrl+D as its own (delete a character).
bool PickerPopover::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && watched != this &&
      watched->isWidgetType() && isAncestorOf(static_cast<QWidget*>(watched))) {
    return takeToggle(*static_cast<QKeyEvent*>(event));
  }
  return QWidget::eventFilter(watched, event);
}

void PickerPopover::mousePressEvent(QMouseEvent* event) {
  // A press on the popover's own chip closes it; replayed, the press would open it again.
  if (anchor_.contains(event->globalPosition().toPoint())) {
    setAttribute(Qt::WA_NoMouseReplay);
  }
  QWidget::mousePressEvent(event);
}

void PickerPopover::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The corners are cut whether or not a compositor draws the translucent ones.
  setMask(ui::roundedRegion(rect(), kCornerRadius));
}

}  // namespace velto
