#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>

namespace velto {

// The origin that centres a frame of `frame` size on `visible`, unrounded.
QPointF centredOrigin(QRectF visible, QSizeF frame);

// An ordinary resizable top-level window for a developer tool: `content` fills it and scrolls
// when the window is smaller than `contentSize` (its minimum), and the window opens at
// `contentSize`. Its colours follow the palette's appearance.
QWidget* makeDeveloperWindow(QWidget* content, const QString& title, QSize contentSize);

// Gives a developer window the palette's colours, and keeps them in step with the appearance.
void followPalette(QWidget* window);

// Holds the one window of a developer tool. A window the user closed stays held (hidden) until
// the next show replaces it or the host goes.
class DeveloperWindowHost {
 public:
  DeveloperWindowHost() = default;
  ~DeveloperWindowHost();
  DeveloperWindowHost(const DeveloperWindowHost&) = delete;
  DeveloperWindowHost& operator=(const DeveloperWindowHost&) = delete;

  // Hides and releases (deleteLater) the held window, takes `window`, shows it no larger than
  // the primary screen's available area, centres its frame there (rounded down; without a
  // screen it stays where it is), raises it and gives it the focus.
  void show(QWidget* window);

  QWidget* window() const { return window_; }

 private:
  QPointer<QWidget> window_;
};

}  // namespace velto
