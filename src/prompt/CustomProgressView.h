#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace velto {

// The small spinner of the banner's loading pill: seven tenths of a circle turning once a
// second, from rest each time it is shown.
class CustomProgressView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSide = 10;
  static constexpr int kTurnMs = 1000;

  explicit CustomProgressView(QWidget* parent = nullptr);

  bool isAnimating() const { return ticker_.isActive(); }
  // The angle in degrees after the spinner has been shown for that long.
  static qreal rotation(qint64 elapsedMs);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QElapsedTimer clock_;
  QTimer ticker_;
};

}  // namespace velto
