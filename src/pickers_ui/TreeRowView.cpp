#include "pickers_ui/TreeRowView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/IconRegistry.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::IconRegistry;
using ui::Palette;
using ui::PaletteColor;
using ui::TextStyle;

namespace {

const QString kHintText = u"space"_s;

// Symbols in the caption style stand as tall as a caption line.
int captionSymbolSide() {
  return QFontMetrics(ui::font(TextStyle::caption)).height();
}

int bodySymbolSide() {
  return QFontMetrics(ui::font(TextStyle::body)).height();
}

// A text's box takes its whole width: a fraction of a pixel cut off elides the text.
int textWidth(const QString& text) {
  return int(std::ceil(QFontMetricsF(ui::font(TextStyle::body)).horizontalAdvance(text)));
}

int hintWidth() {
  return textWidth(kHintText) + 1 + bodySymbolSide();
}

QRect centredVertically(int x, int width, int height, const QRect& within) {
  return QRect(x, within.top() + (within.height() - height) / 2, width, height);
}

QColor checkboxColor(SelectionState state) {
  switch (state) {
    case SelectionState::none:
      return Palette::color(PaletteColor::mutedForeground);
    case SelectionState::partial:
      return Palette::color(PaletteColor::systemBlue);
    case SelectionState::full:
      return Palette::color(PaletteColor::systemGreen);
  }
  return {};
}

void drawSymbol(QPainter* painter, const QString& name, const QRect& rect, const QColor& color) {
  const int side = std::min(rect.width(), rect.height());
  const QPixmap pixmap =
      IconRegistry::pixmap(name, QSize(side, side), color, painter->device()->devicePixelRatioF());
  if (pixmap.isNull()) return;
  painter->drawPixmap(QRect(rect.left() + (rect.width() - side) / 2,
                            rect.top() + (rect.height() - side) / 2, side, side),
                      pixmap);
}

}  // namespace

int TreeRowView::rowHeight() {
  const int name = QFontMetrics(ui::font(TextStyle::body)).height() + 2 * kNamePadding;
  return std::max({name, kChevronSide, captionSymbolSide()}) + 2 * kVerticalPadding;
}

TreeRowGeometry TreeRowView::layout(const TreePickerRow& row, const QRect& rect) {
  TreeRowGeometry geometry;
  const int inset = kBackgroundOutset + kHorizontalPadding;
  const int width = std::clamp(rect.width() - 2 * inset, 0, kMaxContentWidth);
  geometry.content = QRect(rect.left() + inset, rect.top() + kVerticalPadding, width,
                           rect.height() - 2 * kVerticalPadding);
  geometry.background =
      geometry.content.adjusted(-inset, -kVerticalPadding, inset, kVerticalPadding);
  const QRect& content = geometry.content;

  const int symbol = captionSymbolSide();
  int x = content.left() + row.depth * (kIndentStep + kSpacing);
  geometry.checkbox = centredVertically(x, symbol, symbol, content);
  x += symbol + kSpacing;
  geometry.icon = centredVertically(x, symbol, symbol, content);
  x += symbol + kSpacing;

  // The name takes its width, and gives way (elided) to the chevron and the hint.
  int right = content.right() + 1;
  if (row.showsSpaceHint()) {
    const int hint = hintWidth();
    geometry.hint = centredVertically(right - hint, hint, bodySymbolSide(), content);
    right -= hint + kSpacing;
  }
  const int chevron = row.hasChildren ? kChevronSide + kSpacing : 0;
  const int nameWidth =
      std::clamp(textWidth(row.name) + 2 * kNamePadding, 0, std::max(0, right - chevron - x));
  geometry.name = centredVertically(
      x, nameWidth, QFontMetrics(ui::font(TextStyle::body)).height() + 2 * kNamePadding, content);
  x += nameWidth + kSpacing;
  if (row.hasChildren) geometry.chevron = centredVertically(x, kChevronSide, kChevronSide, content);
  return geometry;
}

TreeRowView::Part TreeRowView::partAt(const TreePickerRow& row, const QRect& rect, QPoint point) {
  const TreeRowGeometry geometry = layout(row, rect);
  if (geometry.checkbox.contains(point)) return Part::checkbox;
  if (!geometry.chevron.isNull() && geometry.chevron.contains(point)) return Part::chevron;
  return Part::row;
}

QString TreeRowView::checkboxSymbol(SelectionState state) {
  switch (state) {
    case SelectionState::none:
      return u"square"_s;
    case SelectionState::partial:
      return u"minus.square"_s;
    case SelectionState::full:
      return u"checkmark.square"_s;
  }
  return {};
}

void TreeRowView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
  const auto row = index.data(Qt::UserRole).value<TreePickerRow>();
  const TreeRowGeometry geometry = layout(row, option.rect);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (row.isCursorRow || option.state.testFlag(QStyle::State_MouseOver)) {
    QPainterPath background;
    background.addRoundedRect(QRectF(geometry.background), kCornerRadius, kCornerRadius);
    painter->fillPath(background, Palette::color(PaletteColor::voicePopupHover));
  }
  drawSymbol(painter, checkboxSymbol(row.selectionState), geometry.checkbox,
             checkboxColor(row.selectionState));
  drawSymbol(painter, row.icon, geometry.icon, Palette::color(PaletteColor::accentColor));

  const QColor muted = Palette::color(PaletteColor::mutedForeground);
  const QFont body = ui::font(TextStyle::body);
  painter->setFont(body);
  painter->setPen(muted);
  const QRect nameText =
      geometry.name.adjusted(kNamePadding, kNamePadding, -kNamePadding, -kNamePadding);
  painter->drawText(nameText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetricsF(body).elidedText(row.name, Qt::ElideRight, nameText.width()));

  if (!geometry.chevron.isNull()) {
    const int side = std::min(captionSymbolSide(), kChevronSide);
    QRect glyph(0, 0, side, side);
    glyph.moveCenter(geometry.chevron.center());
    drawSymbol(painter, row.isExpanded ? u"chevron.down"_s : u"chevron.right"_s, glyph,
               Palette::color(PaletteColor::secondaryLabel));
  }
  if (!geometry.hint.isNull()) {
    const int hintText = textWidth(kHintText);
    painter->drawText(
        QRect(geometry.hint.left(), geometry.hint.top(), hintText, geometry.hint.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, kHintText);
    const int side = bodySymbolSide();
    drawSymbol(painter, u"space"_s,
               QRect(geometry.hint.left() + hintText + 1, geometry.hint.top(), side,
                     geometry.hint.height()),
               muted);
  }
  painter->restore();
}

QSize TreeRowView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), rowHeight());
}

}  // namespace velto
