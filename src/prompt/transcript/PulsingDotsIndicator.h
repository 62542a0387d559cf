#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "ui/Palette.h"

namespace velto {

// Three dots that swell and shrink one after another while work is under way. Each time the
// indicator is shown it starts again from the resting scale.
class PulsingDotsIndicator : public QWidget {
  Q_OBJECT

 public:
  struct Style {
    int gap;  // between the dots
    ui::PaletteColor color;
    qreal restingScale;  // of a dot before it swells
    int delayStepMs;     // dot n starts n steps late
  };

  static constexpr int kDotSize = 4;
  static constexpr int kHalfCycleMs = 600;  // rest to full size, or back

  explicit PulsingDotsIndicator(Style style, QWidget* parent = nullptr);

  const Style& style() const { return style_; }
  bool isAnimating() const { return ticker_.isActive(); }
  // The scale of dot n (0 to 2) after the indicator has been shown for that long.
  static qreal dotScale(const Style& style, int dot, qint64 elapsedMs);

  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Style style_;
  QElapsedTimer clock_;
  QTimer ticker_;
};

// The dots beside "Thinking".
class ThinkingIndicator : public PulsingDotsIndicator {
  Q_OBJECT

 public:
  static constexpr Style kStyle{3, ui::PaletteColor::secondaryForeground, 0.5, 200};
  explicit ThinkingIndicator(QWidget* parent = nullptr) : PulsingDotsIndicator(kStyle, parent) {}
};

// The dots before the edit status while a response streams.
class EditStatusLoadingIndicator : public PulsingDotsIndicator {
  Q_OBJECT

 public:
  static constexpr Style kStyle{2, ui::PaletteColor::secondaryLabel, 0.6, 100};
  explicit EditStatusLoadingIndicator(QWidget* parent = nullptr)
      : PulsingDotsIndicator(kStyle, parent) {}
};

}  // namespace velto
