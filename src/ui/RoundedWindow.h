#pragma once

#include <QColor>
#include <QPointer>
#include <QRegion>
#include <QWidget>

namespace velto {
class WindowPlacement;
}

namespace velto::ui {

// The outline of a rounded body, as a region (for masks): the rectangle without what lies
// outside the corners' quarter circles.
QRegion roundedRegion(const QRect& rect, int radius);

// A frameless window that floats above the others on every desktop, drawn as a rounded body
// on a translucent window; without a compositor, whose absence turns transparent pixels black,
// a mask cuts the corners instead. Dragging its background moves it (the window manager moves
// it, as it would by a title bar). Closing hides it; it is never deleted by a close.
//
// Shown by show(), it takes the keyboard focus; showWithoutActivating() shows it and leaves the
// focus where it is, until activate().
//
// The floating window and the side panel stand on it; each sets its own size and place.
class RoundedWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCornerRadius = 12;

  explicit RoundedWindow(WindowPlacement& placement, QWidget* parent = nullptr);

  // The palette's card background unless a colour was set; it follows the appearance.
  QColor bodyColor() const;
  void setBodyColor(const QColor& color);

  // Puts the widget inside the body, edge to edge; the body's corners still cut it. The window
  // takes it over (a former content widget is deleted).
  void setContentWidget(QWidget* content);
  QWidget* contentWidget() const { return content_; }

  // Shows the window without taking the keyboard focus from the window that has it, and keeps
  // it from taking the focus on a click until activate().
  void showWithoutActivating();
  // Shows the window when hidden, raises it and gives it the keyboard focus.
  void activate();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Hands the move to the window manager, from a left press on the background.
  virtual void beginMove();

 private:
  void setAcceptsFocus(bool accepts);
  void updateShape();

  WindowPlacement& placement_;
  QColor bodyColor_;
  QPointer<QWidget> content_;
  bool masked_ = false;  // no compositor: the corners are cut by masks
};

}  // namespace velto::ui
