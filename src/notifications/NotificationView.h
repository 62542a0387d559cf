#pragma once

#include <QWidget>

#include "notifications/NotificationItem.h"

class QLabel;

namespace velto {

// Draws one notice: its icon in the accent colour, its text and, when asked, a small spinner,
// on the rounded "InputWindow" body. With `shadow` (for a translucent window) the body sits
// inside margins where its soft shadow is painted.
class NotificationView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCornerRadius = 12;
  static constexpr int kIconSize = 16;
  static constexpr int kSpinnerSize = 12;
  // The shadow: black at 10 %, blurred over 8 px, 4 px down.
  static constexpr int kShadowBlur = 8;
  static constexpr int kShadowOffset = 4;

  NotificationView(NotificationItem notification, bool shadow, QWidget* parent = nullptr);

  const NotificationItem& notification() const { return notification_; }
  // The size the notice takes with its width kept within [minWidth, maxWidth]: one line of
  // text when it fits, else the text wrapped at the widest width and the height it needs.
  QSize fittingSize(int minWidth, int maxWidth);
  // The rounded body, inside the shadow's margins when there are any.
  QRect bodyRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  NotificationItem notification_;
  bool shadow_;
  QLabel* text_ = nullptr;
};

}  // namespace velto
