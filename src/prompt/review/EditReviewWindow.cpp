/*
 * Holds the review panel at a fixed width, sized to its content's preferred height within the
 * minimum and maximum, with the body repainted in the palette's popover colour on each appearance
 * change. setContent swaps the content with updates suspended and refits whenever the content
 * reports a change.
 */
#include "prompt/review/EditReviewWindow.h"

#include <QScreen>
#include <algorithm>

#include "prompt/review/EditReviewView.h"
#include "ui/Palette.h"

namespace velto {

EditReviewWindow::EditReviewWindow(WindowPlacement& placement, QWidget* parent)
    : RoundedWindow(placement, parent) {
  setFixedWidth(kWidth);
  setMinimumHeight(kMinimumHeight);
  setMaximumHeight(kMaximumHeight);
  resize(kWidth, 200);
  setBodyColor(ui::Palette::color(ui::PaletteColor::popoverBackground));
  ui::Palette::onChange(this, [this](Appearance appearance) {
    setBodyColor(ui::Palette::color(ui::PaletteColor::popoverBackground, appearance));
  });
}

void EditReviewWindow::setContent(EditReviewView* content) {
  // Restores the caller's setting afterwards, so a window with updates already off keeps them off.
  const bool repaint = updatesEnabled();
  setUpdatesEnabled(false);
  setContentWidget(content);
  if (content) {
    connect(content, &EditReviewView::contentChanged, this, &EditReviewWindow::fitToContent);
    fitToContent();
  }
  setUpdatesEnabled(repaint);
}

EditReviewView* EditReviewWindow::content() const {
  return static_cast<EditReviewView*>(contentWidget());
}

void EditReviewWindow::fitToContent() {
  const EditReviewView* view = content();
  if (!view) return;
  // A preferred height of 700 gives 600; one of 100 gives 150.
  const int height = std::clamp(view->preferredHeight(), kMinimumHeight, kMaximumHeight);
  if (height == this->height()) return;
  // Taken before the resize changes height(): with y 300 and height 200 the bottom is 500, and a
  // new height of 260 puts the top at 240.
  const int bottom = y() + this->height();
  resize(kWidth, height);
  // A hidden window is only resized; it keeps its position.
  if (!isVisible()) return;
  // On screen it grows and shrinks at its top, as the panel stands on its bottom edge; its top
  // stays on the screen.
  const int top = bottom - height;
  move(x(), screen() ? std::max(top, screen()->availableGeometry().top()) : top);
}

}  // namespace velto
