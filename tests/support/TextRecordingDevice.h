/*
 * A paint device that draws nothing and records text. A QPainter begun on it sends each text item
 * to the inner engine, which appends the item's text and its right edge, mapped into device
 * pixels, to `drawn`. metric() describes a square of `size` pixels at the primary screen's logical
 * DPI, so fonts measure as they would on that screen.
 */
#pragma once

#include <QGuiApplication>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QString>
#include <QTextItem>
#include <climits>

namespace velto::test {

// A paint device, `size` pixels square, that keeps the texts a painter draws on it: each as drawn
// (after any elision), with how far right it reaches in the device's pixels.
class TextRecordingDevice : public QPaintDevice {
 public:
  struct DrawnText {
    QString text;
    qreal right = 0;
  };
  QList<DrawnText> drawn;

  explicit TextRecordingDevice(int size) : size_(size) {}

  QPaintEngine* paintEngine() const override { return &engine_; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    switch (metric) {
      case PdmWidth:
      case PdmHeight:
        return size_;
      case PdmWidthMM:
      case PdmHeightMM:
        // Millimetres come from pixels at that DPI in integer steps: 200 px at 96 dpi gives 200 *
        // 254 / 960 = 52.
        return size_ * 254 / (10 * dpi);
      case PdmNumColors:
        return INT_MAX;
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return dpi;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  class Engine : public QPaintEngine {
   public:
    // Claiming every feature lets QPainter hand its calls straight to this engine rather than
    // emulate any of them.
    explicit Engine(TextRecordingDevice& device) : QPaintEngine(AllFeatures), device_(device) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
      const QTransform transform = painter()->combinedTransform();
      // The right edge is the item's start plus its width, mapped through the painter's transform:
      // drawn at x 5, 40 wide, under a translation of 10, it records 55.
      device_.drawn.append({item.text(), transform.map(at + QPointF(item.width(), 0)).x()});
    }
    Type type() const override { return User; }

   private:
    TextRecordingDevice& device_;
  };
  int size_;
  // Mutable because the const paintEngine() hands out a non-const pointer to it.
  mutable Engine engine_{*this};
};

}  // namespace velto::test
