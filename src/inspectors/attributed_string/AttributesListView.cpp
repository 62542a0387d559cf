/*
 * Builds the attribute list: the constructor sets up an outer column whose inner `entries_` layout
 * holds one widget per stored AttributeInfo, with a stretch below so the entries stay at the top.
 * setAttributes stores the list and calls rebuild, which deletes every current entry widget and
 * makes fresh ones through entry(), in list order. A palette change also calls rebuild over the
 * stored list, so calling setAttributes is not needed to pick up new colours.
 */
#include "inspectors/attributed_string/AttributesListView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "inspectors/host/FilledBox.h"
#include "inspectors/host/TextParts.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;
using ui::TextStyle;

namespace {

// A plain label that can be selected with the mouse, tinted once with a palette colour; a later
// palette change needs a new label.
QLabel* label(const QString& text, const QFont& font, PaletteColor colour) {
  auto* shown = plainLabel(text, font);
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  setTextColour(shown, colour);
  return shown;
}

// One entry: a header row with the range at the left and the attribute name pushed right by a
// stretch, then the value in a wrapped monospaced label inside a filled box with 8 px padding,
// then a divider. The object names let the parts be found by name.
QWidget* entry(const AttributeInfo& row) {
  auto* entry = new QWidget;
  entry->setObjectName(u"attributeEntry"_s);
  auto* column = new QVBoxLayout(entry);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);

  auto* header = new QHBoxLayout;
  QFont rangeFont = ui::font(TextStyle::caption);
  rangeFont.setWeight(QFont::Medium);
  auto* range = label(AttributesListView::rangeText(row.range), rangeFont, PaletteColor::textColor);
  range->setObjectName(u"range"_s);
  auto* name = label(row.attributeName, ui::font(TextStyle::caption), PaletteColor::secondaryLabel);
  name->setObjectName(u"name"_s);
  header->addWidget(range);
  header->addStretch();
  header->addWidget(name);
  column->addLayout(header);

  auto* valueBox = new FilledBox(PaletteColor::controlBackground, 1, 4);
  auto* value =
      label(row.value, ui::monospaced(ui::font(TextStyle::caption)), PaletteColor::textColor);
  value->setObjectName(u"value"_s);
  value->setWordWrap(true);
  auto* valueLayout = new QVBoxLayout(valueBox);
  valueLayout->setContentsMargins(8, 8, 8, 8);
  valueLayout->addWidget(value);
  column->addWidget(valueBox);
  column->addWidget(new Divider);
  return entry;
}

}  // namespace

AttributesListView::AttributesListView(QWidget* parent) : QWidget(parent) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  entries_ = new QVBoxLayout;
  entries_->setContentsMargins(0, 0, 0, 0);
  entries_->setSpacing(12);
  root->addLayout(entries_);
  root->addStretch();
  // Colours are taken when an entry is made.
  Palette::onChange(this, [this](Appearance) { rebuild(); });
}

// Prints the range's location, then range.end(), as plain integers after "Range: ".
QString AttributesListView::rangeText(const DocumentRange& range) {
  return u"Range: %1-%2"_s.arg(range.location).arg(range.end());
}

void AttributesListView::setAttributes(const QList<AttributeInfo>& attributes) {
  attributes_ = attributes;
  rebuild();
}

void AttributesListView::rebuild() {
  // takeAt(0) returns null once the layout is empty, which ends the loop. Deleting a layout item
  // does not delete its widget, so the widget goes first; for a non-widget item widget() is null
  // and the delete does nothing.
  while (QLayoutItem* item = entries_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // std::as_const keeps the range-for from detaching the implicitly shared list.
  for (const AttributeInfo& row : std::as_const(attributes_))
    entries_->addWidget(entry(row));
}

}  // namespace velto
