/*
 * Builds scrollable developer windows that take the palette's colours and follow appearance
 * changes, and holds one shown window at a time. makeDeveloperWindow wraps the content in a
 * frameless scroll area opened at the content's size. followPalette applies the colour roles now
 * and again on each appearance change. DeveloperWindowHost::show swaps the held window, shrinks
 * the new one to the primary screen's available area and then centres its frame with
 * centredOrigin.
 */
#include "inspectors/host/DeveloperWindowHost.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QScrollArea>
#include <cmath>

#include "ui/Palette.h"
#include "ui/WorkArea.h"

namespace velto {

namespace {

using ui::Palette;
using ui::PaletteColor;

void applyPalette(QWidget* window) {
  QPalette colours = window->palette();
  const auto set = [&colours](QPalette::ColorRole role, PaletteColor color) {
    colours.setColor(role, Palette::color(color));
  };
  set(QPalette::Window, PaletteColor::baseBackground);
  set(QPalette::WindowText, PaletteColor::textColor);
  set(QPalette::Base, PaletteColor::inputWindow);
  set(QPalette::AlternateBase, PaletteColor::cardBackground);
  set(QPalette::Text, PaletteColor::textColor);
  set(QPalette::PlaceholderText, PaletteColor::secondaryLabel);
  set(QPalette::Button, PaletteColor::secondaryBackground);
  set(QPalette::ButtonText, PaletteColor::secondaryForeground);
  set(QPalette::Highlight, PaletteColor::accentColor);
  set(QPalette::HighlightedText, PaletteColor::primaryForeground);
  set(QPalette::Mid, PaletteColor::borderOutline);
  // One dimmed colour, secondary foreground at 45% alpha, for every disabled text role.
  QColor disabled = Palette::color(PaletteColor::secondaryForeground);
  disabled.setAlphaF(0.45);
  colours.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
  colours.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
  colours.setColor(QPalette::Disabled, QPalette::Text, disabled);
  window->setPalette(colours);
}

}  // namespace

QPointF centredOrigin(QRectF visible, QSizeF frame) {
  // Example: visible (0, 0, 1000×800) and frame 400×300 give the origin (300, 250).
  return {visible.center().x() - frame.width() / 2, visible.center().y() - frame.height() / 2};
}

QWidget* makeDeveloperWindow(QWidget* content, const QString& title, QSize contentSize) {
  auto* window = new QScrollArea;
  window->setWindowTitle(title);
  window->setFrameShape(QFrame::NoFrame);
  // Resizable, so the content grows with the window; its minimum size makes it scroll once the
  // window is smaller.
  window->setWidgetResizable(true);
  content->setMinimumSize(contentSize);
  window->setWidget(content);
  window->resize(contentSize);
  followPalette(window);
  return window;
}

void followPalette(QWidget* window) {
  applyPalette(window);
  ui::Palette::onChange(window, [window](Appearance) { applyPalette(window); });
}

DeveloperWindowHost::~DeveloperWindowHost() {
  // Does nothing when the window is already gone, since the QPointer then holds null.
  delete window_.data();
}

void DeveloperWindowHost::show(QWidget* window) {
  // The old window is released later, not deleted now, so a show called from inside its own event
  // handling does not destroy it mid-event.
  if (window_) {
    window_->hide();
    window_->deleteLater();
  }
  window_ = window;
  // A null window only clears the host.
  if (!window) return;
  // Its frame is known only once the window manager has framed it: until then the centring below
  // may leave the title bar off the screen.
  ui::keepInsideWorkArea(window);
  // Shown before measuring, so frameGeometry below includes the window manager's frame.
  window->show();

  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect available = screen->availableGeometry();
    // The frame (title bar and borders) must fit too; the content scrolls inside.
    const QSize decoration = window->frameGeometry().size() - window->size();
    const QSize fitting = window->size().boundedTo(available.size() - decoration);
    if (fitting != window->size()) window->resize(fitting);
    // Measured after the resize, so the centred frame is the shrunk one.
    const QPointF origin = centredOrigin(available, window->frameGeometry().size());
    // Rounded down: an origin of 300.5 becomes 300.
    window->move(int(std::floor(origin.x())), int(std::floor(origin.y())));
  }
  window->raise();
  window->activateWindow();
}

}  // namespace velto
