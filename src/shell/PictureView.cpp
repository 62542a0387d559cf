/*
 * Paints a named image from ImageAssets over the whole widget, using the stored content mode and
 * the current appearance, on every paint.
 */
#include "shell/PictureView.h"

#include <QPainter>

#include "ui/Palette.h"

namespace velto::shell {

PictureView::PictureView(QString imageName, ui::ImageAssets::ContentMode mode, QWidget* parent)
    : QWidget(parent), imageName_(std::move(imageName)), mode_(mode) {}

void PictureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  ui::ImageAssets::paint(painter, imageName_, QRectF(rect()), ui::Palette::current(), mode_);
}

}  // namespace velto::shell
