#pragma once

#include <QRect>
#include <QStyledItemDelegate>

#include "pickers/TreePickerModel.h"

namespace velto {

// Where the parts of one row lie, left to right: one 10 px step and the 4 px gap per level of
// depth, the check box, the node's icon, the name (2 px around it), the chevron (16 × 16, only
// with children), and at the far end the "space" hint (only while it shows). The content is at
// most 450 wide, padded 2 above and below and 4 at the sides; the rounded background reaches
// 4 further out on both sides.
struct TreeRowGeometry {
  QRect background;
  QRect content;
  QRect checkbox;
  QRect icon;
  QRect name;
  QRect chevron;  // null without children
  QRect hint;     // null without the hint
};

// Draws the rows of the tree picker's list (a TreePickerRow under Qt::UserRole): the check box
// in its state's colour, the icon in the accent colour, the name as plain text, the chevron,
// the hint, and the hover colour behind the cursor row and the row under the pointer.
class TreeRowView : public QStyledItemDelegate {
 public:
  enum class Part { checkbox, chevron, row };

  static constexpr int kIndentStep = 10;
  static constexpr int kSpacing = 4;
  static constexpr int kMaxContentWidth = 450;
  static constexpr int kVerticalPadding = 2;
  static constexpr int kHorizontalPadding = 4;
  static constexpr int kBackgroundOutset = 4;
  static constexpr int kNamePadding = 2;
  static constexpr int kChevronSide = 16;
  static constexpr qreal kCornerRadius = 6;

  using QStyledItemDelegate::QStyledItemDelegate;

  static TreeRowGeometry layout(const TreePickerRow& row, const QRect& rect);
  static int rowHeight();
  // What a click at that point hits: the check box, the chevron, or the rest of the row.
  static Part partAt(const TreePickerRow& row, const QRect& rect, QPoint point);
  static QString checkboxSymbol(SelectionState state);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace velto
