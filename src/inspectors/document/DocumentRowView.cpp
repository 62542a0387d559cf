/*
 * Draws one document as a clickable list row and sizes it from its fonts. The constructor copies
 * the document and sets the button text plus an accessible name that adds the folder's name;
 * setSelected repaints only on a real change. sizeHint and paintEvent use the same layout
 * arithmetic: padding, an icon square as tall as a line of the name font, a gap, then one or two
 * text lines. What the hint asks for is therefore what paint fills.
 */
#include "inspectors/document/DocumentRowView.h"

#include <QPainter>

#include "ui/IconRegistry.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;

namespace {

constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 8;
constexpr int kSpacing = 8;
constexpr int kLineSpacing = 2;

}  // namespace

DocumentRowView::DocumentRowView(const Document& document, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), document_(document), isSelected_(isSelected) {
  setObjectName(u"documentRow"_s);
  // With TabFocus the row is reached by keyboard but does not take focus from a click.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setText(document.name);
  // A document in a folder is announced with both names, for example "Notes, Drafts"; one without
  // a folder gets its name alone.
  setAccessibleName(document.folder ? document.name + u", "_s + document.folder->name
                                    : document.name);
}

void DocumentRowView::setSelected(bool selected) {
  if (selected == isSelected_) return;
  isSelected_ = selected;
  update();
}

QFont DocumentRowView::nameFont() const {
  return ui::font(ui::TextStyle::body);
}

QFont DocumentRowView::folderFont() const {
  return ui::font(ui::TextStyle::caption);
}

QSize DocumentRowView::sizeHint() const {
  const QFontMetrics name(nameFont());
  int text = name.height();
  // For example, a 17-pixel name line and a 14-pixel folder line give 17 + 2 + 14 = 33 pixels of
  // text. That is taller than the 17-pixel icon, so the hint's height is 16 + 33 = 49.
  if (document_.folder) text += kLineSpacing + QFontMetrics(folderFont()).height();
  const int icon = name.height();
  return {2 * kHorizontalPadding + icon + kSpacing + name.horizontalAdvance(document_.name),
          2 * kVerticalPadding + std::max(icon, text)};
}

QSize DocumentRowView::minimumSizeHint() const {
  const QSize hint = sizeHint();
  // The minimum width is the padding plus three name-line heights, enough for the icon and a
  // little elided text. The height stays the preferred one, because the size policy is fixed
  // vertically.
  return {2 * kHorizontalPadding + QFontMetrics(nameFont()).height() * 3, hint.height()};
}

void DocumentRowView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isSelected_) painter.fillRect(rect(), Palette::color(PaletteColor::accentColor));

  const QFontMetrics name(nameFont());
  const QFontMetrics folder(folderFont());
  const int icon = name.height();
  const int textHeight = name.height() + (document_.folder ? kLineSpacing + folder.height() : 0);
  const int contentHeight = std::max(icon, textHeight);
  // The content is centred vertically, so a row taller than its hint keeps the icon and text in
  // the middle.
  const int top = (height() - contentHeight) / 2;

  const QColor white(Qt::white);
  const QColor iconColour = isSelected_ ? white : Palette::color(PaletteColor::accentColor);
  painter.drawPixmap(
      QPoint(kHorizontalPadding, top + (contentHeight - icon) / 2),
      ui::IconRegistry::pixmap(u"doc.text"_s, QSize(icon, icon), iconColour, devicePixelRatioF()));

  const int left = kHorizontalPadding + icon + kSpacing;
  // The width is clamped at zero, so a row narrower than its padding and icon elides to nothing
  // instead of getting a negative rectangle.
  const int width = std::max(0, this->width() - left - kHorizontalPadding);
  int y = top + (contentHeight - textHeight) / 2;
  painter.setFont(nameFont());
  painter.setPen(isSelected_ ? white : Palette::color(PaletteColor::textColor));
  painter.drawText(QRect(left, y, width, name.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   name.elidedText(document_.name, Qt::ElideRight, width));
  if (document_.folder) {
    y += name.height() + kLineSpacing;
    QColor folderColour = isSelected_ ? white : Palette::color(PaletteColor::secondaryLabel);
    // On a selected row the folder line is white at 80 % opacity, which sets it apart from the
    // name while staying readable on the accent.
    if (isSelected_) folderColour.setAlphaF(0.8);
    painter.setFont(folderFont());
    painter.setPen(folderColour);
    painter.drawText(QRect(left, y, width, folder.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     folder.elidedText(document_.folder->name, Qt::ElideRight, width));
  }
  if (hasFocus()) {
    const QPen ring(isSelected_ ? white : Palette::color(PaletteColor::accentColor), 2);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    // The rectangle is inset by one pixel so the two-pixel pen lies wholly inside the row instead
    // of being half clipped at its edge.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

}  // namespace velto
