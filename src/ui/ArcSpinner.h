#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

namespace velto::ui {

// An indeterminate progress indicator: an arc turning clockwise, once per turn, from rest each
// time it is shown. It turns only while shown (a hidden one costs nothing).
class ArcSpinner : public QWidget {
  Q_OBJECT

 public:
  struct Style {
    int side = 16;                          // the widget's square
    qreal radius = 6;                       // of the ring the arc runs on
    qreal line = 2;                         // the stroke width
    qreal sweep = 270;                      // the arc, in degrees
    std::chrono::milliseconds turn{1000};   // one full turn
    std::function<QColor(const QWidget&)> color;  // read when painted, so it follows the palette
    qreal trackAlpha = 0;                   // a whole ring under the arc at this alpha; 0 for none
  };

  explicit ArcSpinner(Style style, QWidget* parent = nullptr);

  bool isAnimating() const { return ticker_.isActive(); }
  // The angle in degrees after the spinner has been shown for that long.
  static qreal rotation(qint64 elapsedMs, qint64 turnMs);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Style style_;
  QElapsedTimer clock_;
  QTimer ticker_;
};

}  // namespace velto::ui
