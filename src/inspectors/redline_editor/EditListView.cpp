/*
 * Shows the model's edits as one EditRowView per edit under an Accept All / Reject All header.
 * Each row copies its edit and sends clicks on its decision symbol and trash button to the model
 * by the edit's id; a row never updates itself. Whenever the model's document or the appearance
 * changes, showRows discards every row and builds new ones from model_.edits(), so the rows match
 * the model and take the current colours.
 */
#include "inspectors/redline_editor/EditListView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "inspectors/host/EditBadges.h"
#include "inspectors/host/FilledBox.h"
#include "inspectors/host/TextParts.h"
#include "inspectors/redline_editor/RedlineViewModel.h"
#include "ui/IconRegistry.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;
using ui::TextStyle;

namespace {

// A flat button showing one symbol in a palette colour, its name kept as the "symbol" property.
QToolButton* symbolButton(const QString& symbol, PaletteColor colour, int side) {
  // Auto-raise draws the button flat until the pointer is over it.
  auto* button = new QToolButton;
  button->setAutoRaise(true);
  button->setIconSize(QSize(side, side));
  // The symbol is drawn once, in the colour of that moment; that is why the list rebuilds its rows
  // when the appearance changes.
  button->setIcon(
      QIcon(ui::IconRegistry::pixmap(symbol, QSize(side, side), Palette::color(colour), 2.0)));
  // The symbol's name stays readable from the button after the icon is made.
  button->setProperty("symbol", symbol);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

EditRowView::EditRowView(TextEdit edit, RedlineViewModel& model, QWidget* parent)
    : QWidget(parent), edit_(std::move(edit)) {
  // A card with full alpha and a radius of 6 fills the row, since the outer layout has no margins.
  auto* box = new FilledBox(PaletteColor::cardBackground, 1, 6, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(box);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 6, 12, 6);

  const QFont caption = ui::font(TextStyle::caption);
  // The decision symbol is as tall as a body-font line; the trash symbol is as tall as a caption
  // line.
  const int side = QFontMetrics(ui::font(TextStyle::body)).height();
  const EditBadge decision = decisionBadge(edit_.isAccepted);
  decision_ = symbolButton(decision.icon, decision.colour, side);
  decision_->setObjectName(u"decision"_s);
  row->addWidget(decision_);

  QFont kindFont = caption;
  kindFont.setWeight(QFont::Medium);
  auto* kind = plainLabel(kindBadge(edit_.type).text, kindFont);
  kind->setObjectName(u"kind"_s);
  // A fixed width keeps the summaries lined up from row to row.
  kind->setFixedWidth(kKindWidth);
  row->addWidget(kind);

  summary_ = new ui::Label(edit_.summary());
  // Long summaries are cut short in the row; the tooltip shows them whole.
  summary_->setElided(true);
  summary_->setObjectName(u"summary"_s);
  summary_->setFont(caption);
  summary_->setToolTip(edit_.summary());
  row->addWidget(summary_, 1);

  delete_ = symbolButton(u"trash"_s, PaletteColor::systemRed, QFontMetrics(caption).height());
  delete_->setObjectName(u"delete"_s);
  delete_->setToolTip(u"Delete"_s);
  row->addWidget(delete_);

  // Only the id is captured, not the row or its edit, and the model does the change.
  const QUuid id = edit_.id;
  connect(decision_, &QToolButton::clicked, &model, [&model, id] { model.toggleEdit(id); });
  connect(delete_, &QToolButton::clicked, &model, [&model, id] { model.deleteEdit(id); });
}

EditListView::EditListView(RedlineViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(u"editList"_s);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  const QFont caption = ui::font(TextStyle::caption);
  auto* title = plainLabel(u"Edit List:"_s, caption);
  header->addWidget(title);
  header->addStretch();
  auto* acceptAll = new QPushButton(u"Accept All"_s);
  acceptAll->setObjectName(u"acceptAll"_s);
  auto* rejectAll = new QPushButton(u"Reject All"_s);
  rejectAll->setObjectName(u"rejectAll"_s);
  for (QPushButton* button : {acceptAll, rejectAll}) {
    button->setFont(caption);
    button->setAutoDefault(false);
    header->addWidget(button);
  }
  column->addLayout(header);
  // A layout of its own for the rows, separate from the header, so rows() and showRows see only
  // rows.
  rows_ = new QVBoxLayout;
  rows_->setSpacing(8);
  column->addLayout(rows_);

  connect(acceptAll, &QPushButton::clicked, &model, &RedlineViewModel::acceptAll);
  connect(rejectAll, &QPushButton::clicked, &model, &RedlineViewModel::rejectAll);
  connect(&model, &RedlineViewModel::redlineDocumentChanged, this, [this] { showRows(); });
  setTextColour(title, PaletteColor::secondaryLabel);
  // Rows take their colours when made.
  Palette::onChange(this, [this, title](Appearance) {
    setTextColour(title, PaletteColor::secondaryLabel);
    showRows();
  });
  showRows();
}

QList<EditRowView*> EditListView::rows() const {
  QList<EditRowView*> shown;
  for (int index = 0; index < rows_->count(); ++index) {
    // Items that are not EditRowView widgets, including layout items with no widget, are skipped.
    if (auto* row = qobject_cast<EditRowView*>(rows_->itemAt(index)->widget())) shown.append(row);
  }
  return shown;
}

void EditListView::showRows() {
  // The click that changed the document may still be running in a row: rows leave at once and
  // are deleted later.
  for (EditRowView* row : rows()) {
    // Taken out of the layout, hidden and unparented so the row leaves the list at once;
    // deleteLater lets a click handler still running in it finish first.
    rows_->removeWidget(row);
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
  }
  // New rows follow the model's order of edits.
  for (const TextEdit& edit : model_.edits()) {
    auto* row = new EditRowView(edit, model_);
    rows_->addWidget(row);
    // Shown explicitly so a row added to a list that is already visible appears.
    row->show();
  }
}

}  // namespace velto
