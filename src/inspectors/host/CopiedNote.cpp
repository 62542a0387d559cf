/*
 * Shows a short-lived confirmation label by animating a graphics opacity effect. flash() fades the
 * label in and posts a fade out on the scheduler. setShowing drives a single animation from the
 * current opacity towards 0 or 1, and the label becomes invisible only when a fade out finishes.
 */
#include "inspectors/host/CopiedNote.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

#include "core/Scheduler.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto {

CopiedNote::CopiedNote(Scheduler& scheduler, QWidget* parent)
    : QLabel(QStringLiteral("Copied!"), parent),
      scheduler_(scheduler),
      opacity_(new QGraphicsOpacityEffect(this)),
      fade_(new QPropertyAnimation(opacity_, "opacity", this)) {
  setFont(ui::font(ui::TextStyle::caption));
  opacity_->setOpacity(0.0);
  setGraphicsEffect(opacity_);
  fade_->setDuration(int(kFade.count()));
  fade_->setEasingCurve(QEasingCurve::InOutQuad);
  connect(fade_, &QPropertyAnimation::finished, this, [this] {
    // Checked at the end of each fade: if a flash came during the fade out, showing_ is true again
    // and the label stays visible.
    if (!showing_) QLabel::setVisible(false);
  });
  applyColour();
  ui::Palette::onChange(this, [this](Appearance) { applyColour(); });
  QLabel::setVisible(false);
}

void CopiedNote::flash() {
  setShowing(true);
  scheduler_.postDelayed(this, kShownFor, [this] { setShowing(false); });
}

void CopiedNote::setShowing(bool showing) {
  if (showing == showing_) return;
  showing_ = showing;
  if (showing) QLabel::setVisible(true);
  fade_->stop();
  // Starting from the current opacity lets a reversal in the middle of a fade continue smoothly
  // instead of jumping.
  fade_->setStartValue(opacity_->opacity());
  fade_->setEndValue(showing ? 1.0 : 0.0);
  fade_->start();
}

void CopiedNote::applyColour() {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, ui::Palette::color(ui::PaletteColor::systemGreen));
  setPalette(colours);
}

}  // namespace velto
