#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "notifications/NotificationItem.h"

class QAbstractAnimation;

namespace velto {

class NotificationView;
class WindowPlacement;

// The floating window of the notification overlay near the top-right corner of the primary
// screen: frameless, above the others, on every desktop, never taking the keyboard focus. Each
// show sizes it to its notice and slides it in; hide() slides it out.
class NotificationWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kInitialSize{350, 80};
  static constexpr int kMinWidth = 80;
  static constexpr int kMaxWidth = 400;
  static constexpr int kScreenMargin = 20;  // from the right and the top
  static constexpr int kSlide = 20;         // how far it slides in and out
  static constexpr int kShowMs = 300;
  static constexpr int kHideMs = 200;

  explicit NotificationWindow(WindowPlacement& placement);
  ~NotificationWindow() override;

  // Sizes the window to a fresh view of the notice (width within [kMinWidth, kMaxWidth], the
  // height the text needs), puts it in the top-right corner, shows it without activating it
  // and animates it in. A hide still running is stopped: its completion is never called.
  void show(const NotificationItem& item);
  // Fades the window in while it slides kSlide down into its place.
  void animateIn();
  // Fades the window out while it slides kSlide up, then calls the completion; the window
  // stays shown (transparent) for the completion to order out.
  void hide(std::function<void()> completion);

  NotificationView* view() const { return view_; }
  // How many times show() has been called: a completion that orders the window out checks
  // that no show came after its hide.
  quint64 showCount() const { return showCount_; }
  bool isAnimating() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void placeTopRight();
  void stopAnimation();

  WindowPlacement& placement_;
  NotificationView* view_ = nullptr;
  QPointer<QAbstractAnimation> animation_;
  quint64 showCount_ = 0;
};

}  // namespace velto
