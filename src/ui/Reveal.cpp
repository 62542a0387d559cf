/*
 * Animates a widget's maximumHeight with a QPropertyAnimation made its child under a fixed object
 * name, so each call on the same widget finds and reuses that one animation; a dynamic "shown"
 * property on it records which way it is heading.
 */
#include "ui/Reveal.h"

#include <QPropertyAnimation>

namespace velto::ui {

namespace {

constexpr auto kFoldName = "velto-reveal";

// A widget not yet laid out has width 0, so its size hint's width stands in; height-for-width
// widgets get the height they need at that width.
int naturalHeight(const QWidget* widget) {
  const int width = widget->width() > 0 ? widget->width() : widget->sizeHint().width();
  return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

QPropertyAnimation* foldOf(const QWidget* widget) {
  return widget->findChild<QPropertyAnimation*>(QLatin1String(kFoldName),
                                                Qt::FindDirectChildrenOnly);
}

}  // namespace

void reveal(QWidget* widget, bool shown, bool folded, std::chrono::milliseconds duration) {
  QPropertyAnimation* fold = foldOf(widget);
  const bool moving = fold && fold->state() == QAbstractAnimation::Running;
  if (!folded && !moving) {
    widget->setVisible(shown);
    return;
  }
  const bool inSight = widget->parentWidget() && widget->parentWidget()->isVisible();
  if (!inSight || duration.count() <= 0) {
    if (fold) fold->stop();
    widget->setMaximumHeight(QWIDGETSIZE_MAX);
    widget->setVisible(shown);
    return;
  }
  // Already where it is asked to be, and not moving.
  if (!moving && widget->isVisibleTo(widget->parentWidget()) == shown) return;
  if (moving && fold->property("shown").toBool() == shown) return;  // already folding that way
  // Turning round starts from the height already reached, capped at the natural height; a hidden
  // widget opens from 0.
  const int from = moving || widget->isVisibleTo(widget->parentWidget())
                       ? std::min(widget->height(), naturalHeight(widget))
                       : 0;
  if (!fold) {
    // The widget owns the animation and is the connection's context, so both go when the widget is
    // deleted.
    fold = new QPropertyAnimation(widget, "maximumHeight", widget);
    fold->setObjectName(QLatin1String(kFoldName));
    fold->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(fold, &QPropertyAnimation::finished, widget, [widget, fold] {
      // Unbounded again, so the widget follows its content; a closed fold ends hidden.
      widget->setMaximumHeight(QWIDGETSIZE_MAX);
      if (!fold->property("shown").toBool()) widget->hide();
    });
  }
  fold->stop();
  fold->setProperty("shown", shown);
  fold->setDuration(int(duration.count()));
  fold->setStartValue(from);
  fold->setEndValue(shown ? std::max(1, naturalHeight(widget)) : 0);
  // Capped at the start value before it is shown, so it never appears for a frame at full height.
  widget->setMaximumHeight(from);
  widget->show();
  fold->start();
}

}  // namespace velto::ui
