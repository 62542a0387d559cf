#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

#include "ui/Palette.h"

namespace velto::ui {

// An indeterminate progress indicator, in one of three shapes: an arc turning clockwise, twelve
// spokes with the brightest going round, or three dots that swell and shrink one after another.
// Each time it is shown it starts again from rest; it moves only while shown (a hidden one
// costs nothing).
class Spinner : public QWidget {
  Q_OBJECT

 public:
  enum class Shape { arc, spokes, dots };

  struct Style {
    Shape shape = Shape::arc;
    // The widget's square for an arc or spokes (0: the spokes fill whatever size they are
    // given); the diameter of a dot at full size.
    int side = 16;
    qreal radius = 6;                      // of the ring an arc runs on
    qreal line = 2;                        // an arc's stroke width
    qreal sweep = 270;                     // the arc, in degrees
    std::chrono::milliseconds turn{1000};  // one full turn of an arc or of the spokes
    // Read when painted, so it follows the palette; none: the widget's window text for an arc,
    // white for spokes.
    std::function<QColor(const QWidget&)> color;
    qreal trackAlpha = 0;      // a whole ring under an arc at this alpha; 0 for none
    int gap = 3;               // between the dots
    qreal restingScale = 0.5;  // of a dot before it swells
    int delayStepMs = 200;     // dot n starts n steps late
  };

  static constexpr int kSpokes = 12;
  // The spokes' usual round: the lead moves on a spoke every 80 ms.
  static constexpr std::chrono::milliseconds kSpokesTurn{kSpokes * 80};
  static constexpr int kDotsHalfCycleMs = 600;  // a dot from rest to full size, or back

  explicit Spinner(Style style, QWidget* parent = nullptr);

  const Style& style() const { return style_; }
  void setColor(std::function<QColor(const QWidget&)> color);
  // The colour it paints in now.
  QColor color() const;
  bool isAnimating() const { return ticker_.isActive(); }

  // The arc's angle in degrees after the spinner has been shown for that long.
  static qreal rotation(qint64 elapsedMs, qint64 turnMs);
  // The spoke drawn solid after that long.
  static int leadingSpoke(qint64 elapsedMs, qint64 turnMs);
  // The scale of dot n (0 to 2) after that long.
  static qreal dotScale(const Style& style, int dot, qint64 elapsedMs);

  // The looks the views share.
  // The small arc of the banner's loading pill: seven tenths of a circle turning once a second.
  static Style bannerArc();
  // The dots beside "Thinking".
  static Style thinkingDots();
  // The dots before the edit status while a response streams.
  static Style editStatusDots();

  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintArc(QPainter& painter, qint64 elapsed);
  void paintSpokes(QPainter& painter, qint64 elapsed);
  void paintDots(QPainter& painter, qint64 elapsed);

  Style style_;
  QElapsedTimer clock_;
  QTimer ticker_;
};

// A colour of the palette, for a spinner's style.
std::function<QColor(const QWidget&)> paletteInk(PaletteColor color, qreal opacity = 1.0);

}  // namespace velto::ui
