/*
 * Builds the form for a hand-made edit and keeps it in step with RedlineViewModel in both
 * directions. bindModel wires user input to the model's setters and the model's signals to
 * showFields, showText and showPosition, then loads the model's current values; it needs the
 * widgets that buildPicker and buildFields create, so it runs after them. Remove and replace share
 * the model's search text, and insert and replace share its replacement text, so typing in one
 * field shows up in its twin. showState ends every refresh, and applyColours redoes the
 * palette-dependent colours on each appearance change.
 */
#include "inspectors/redline_editor/EditCreatorView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "inspectors/host/EditBadges.h"
#include "inspectors/host/FilledBox.h"
#include "inspectors/host/TextParts.h"
#include "inspectors/redline_editor/RedlineViewModel.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;
using ui::TextStyle;

namespace {

// The margin on all four sides of the form.
constexpr int kPadding = 16;

QLabel* caption(const QString& text) {
  return plainLabel(text, ui::font(TextStyle::caption));
}

// A button in white on the accent colour (the prominent button, the chosen segment), or in the
// colours it inherits. Disabled, it looks like the developer windows' other disabled buttons.
void setProminent(QPushButton* button, bool prominent) {
  // An empty palette sets no role, so the button falls back to the colours it inherits.
  if (!prominent) {
    button->setPalette(QPalette());
    return;
  }
  QPalette colours = button->palette();
  colours.setColor(QPalette::Button, Palette::color(PaletteColor::accentColor));
  colours.setColor(QPalette::ButtonText, Qt::white);
  // The same dimmed text as the developer windows' disabled roles, over the secondary background.
  QColor dimmed = Palette::color(PaletteColor::secondaryForeground);
  dimmed.setAlphaF(0.45);
  colours.setColor(QPalette::Disabled, QPalette::Button,
                   Palette::color(PaletteColor::secondaryBackground));
  colours.setColor(QPalette::Disabled, QPalette::ButtonText, dimmed);
  button->setPalette(colours);
}

// Puts a value the model published into a field, unless the field holds it already.
void showText(QLineEdit* field, const QString& text) {
  // Skipping equal text keeps the user's cursor and selection, which setText would reset.
  if (field->text() != text) field->setText(text);
}

}  // namespace

EditCreatorView::EditCreatorView(RedlineViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(u"editCreator"_s);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(16);
  column->addWidget(plainLabel(u"Create Edit"_s, ui::font(TextStyle::headline)));
  column->addWidget(buildPicker());
  column->addWidget(new Divider);
  column->addWidget(buildFields());

  // Starts empty; showState fills it and hides it while the model has no message.
  error_ = caption(QString());
  error_->setObjectName(u"errorMessage"_s);
  error_->setWordWrap(true);
  column->addWidget(error_);
  column->addStretch();

  auto* buttons = new QHBoxLayout;
  cancel_ = new QPushButton(u"Cancel"_s);
  cancel_->setObjectName(u"cancel"_s);
  create_ = new QPushButton(u"Create Edit"_s);
  create_->setObjectName(u"createEdit"_s);
  // Not auto-default, so Enter in a field does not press Cancel or Create Edit.
  for (QPushButton* button : {cancel_, create_})
    button->setAutoDefault(false);
  buttons->addWidget(cancel_);
  buttons->addStretch();
  buttons->addWidget(create_);
  column->addLayout(buttons);

  bindModel();
  applyColours();
  Palette::onChange(this, [this](Appearance) { applyColours(); });
}

QWidget* EditCreatorView::buildPicker() {
  auto* picker = new QWidget;
  auto* row = new QHBoxLayout(picker);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(plainLabel(u"Edit Type"_s, ui::font(TextStyle::body)));
  // A segmented control: the three kinds side by side, one of them chosen.
  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  // Each segment's id is its EditType cast to int; idClicked and showFields turn ids back into
  // kinds.
  kinds_ = new QButtonGroup(this);
  kinds_->setExclusive(true);
  for (const EditType type : kEditTypes) {
    auto* segment = new QPushButton(kindBadge(type).text);
    // Named "kind-" plus the type's enum name, one distinct name per segment.
    segment->setObjectName(u"kind-"_s + enumName(type));
    segment->setCheckable(true);
    segment->setAutoDefault(false);
    kinds_->addButton(segment, int(type));
    segments->addWidget(segment);
  }
  // Stretch 1 lets the segments take the rest of the row after the label.
  row->addLayout(segments, 1);
  return picker;
}

QLineEdit* EditCreatorView::textField(const char* name, const QString& placeholder) {
  auto* field = new QLineEdit;
  field->setObjectName(QString::fromLatin1(name));
  field->setPlaceholderText(placeholder);
  return field;
}

QWidget* EditCreatorView::buildFields() {
  auto* fields = new QWidget;
  auto* stack = new QVBoxLayout(fields);
  stack->setContentsMargins(0, 0, 0, 0);
  // One group per kind: captions over their fields, 8 apart.
  const auto group = [stack](const char* name) {
    auto* box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    stack->addWidget(box);
    return std::pair{box, column};
  };
  // A caption above a new named field, both added to the given column; returns the field.
  const auto captioned = [this](QVBoxLayout* column, const QString& title, const char* name,
                                const QString& placeholder) {
    column->addWidget(caption(title));
    QLineEdit* field = textField(name, placeholder);
    column->addWidget(field);
    return field;
  };

  auto [remove, removeColumn] = group("removeFields");
  removeFields_ = remove;
  removeSearch_ =
      captioned(removeColumn, u"Text to remove:"_s, "removeSearch", u"Enter text to remove"_s);

  auto [insert, insertColumn] = group("insertFields");
  insertFields_ = insert;
  insertColumn->addWidget(caption(u"Position to insert at:"_s));
  // The position field keeps a fixed width, with the bound hint beside it and a stretch after.
  auto* positionRow = new QHBoxLayout;
  position_ = textField("insertPosition", u"Position"_s);
  position_->setFixedWidth(kPositionWidth);
  positionHint_ = caption(QString());
  positionHint_->setObjectName(u"positionHint"_s);
  positionRow->addWidget(position_);
  positionRow->addWidget(positionHint_);
  positionRow->addStretch();
  insertColumn->addLayout(positionRow);
  insertText_ =
      captioned(insertColumn, u"Text to insert:"_s, "insertText", u"Enter text to insert"_s);

  auto [replace, replaceColumn] = group("replaceFields");
  replaceFields_ = replace;
  replaceSearch_ =
      captioned(replaceColumn, u"Text to find:"_s, "replaceSearch", u"Enter text to find"_s);
  replaceText_ =
      captioned(replaceColumn, u"Replace with:"_s, "replaceText", u"Enter replacement text"_s);
  return fields;
}

void EditCreatorView::bindModel() {
  RedlineViewModel& model = model_;
  // idClicked comes from clicks, not from setChecked, so showFields checking a segment does not
  // write the model back.
  connect(kinds_, &QButtonGroup::idClicked, &model,
          [&model](int id) { model.setEditType(EditType(id)); });
  // textEdited fires only for the user's typing, not for setText, so showText never echoes a value
  // back into the model.
  for (QLineEdit* field : {removeSearch_, replaceSearch_})
    connect(field, &QLineEdit::textEdited, &model, &RedlineViewModel::setSearchText);
  for (QLineEdit* field : {insertText_, replaceText_})
    connect(field, &QLineEdit::textEdited, &model, &RedlineViewModel::setReplacementText);
  connect(position_, &QLineEdit::textEdited, &model, [&model](const QString& text) {
    bool isNumber = false;
    // Parsed in the default locale; text that is not a whole number (empty, letters, a lone sign)
    // leaves the model's position unchanged and the field as typed.
    const int position = QLocale().toInt(text, &isNumber);
    if (isNumber) model.setInsertPosition(position);
  });
  // Cancel only hides the form; the typed values stay in the model.
  connect(cancel_, &QPushButton::clicked, &model, [&model] { model.setShowEditCreator(false); });
  connect(create_, &QPushButton::clicked, &model, &RedlineViewModel::createEdit);

  connect(&model, &RedlineViewModel::editTypeChanged, this, [this] { showFields(); });
  connect(&model, &RedlineViewModel::searchTextChanged, this, [this](const QString& text) {
    showText(removeSearch_, text);
    showText(replaceSearch_, text);
    showState();
  });
  connect(&model, &RedlineViewModel::replacementTextChanged, this, [this](const QString& text) {
    showText(insertText_, text);
    showText(replaceText_, text);
    showState();
  });
  connect(&model, &RedlineViewModel::insertPositionChanged, this, [this] { showPosition(); });
  connect(&model, &RedlineViewModel::errorMessageChanged, this, [this] { showState(); });
  // The bound, the error line and Create Edit's state are read again whenever the document
  // changes.
  connect(&model, &RedlineViewModel::redlineDocumentChanged, this, [this] { showState(); });

  // First load: each shared value goes into both of its fields.
  showText(removeSearch_, model.searchText());
  showText(replaceSearch_, model.searchText());
  showText(insertText_, model.replacementText());
  showText(replaceText_, model.replacementText());
  showPosition();
  // Last, because showFields also runs showState and so sets the hint, the error line and Create
  // Edit from the loaded values.
  showFields();
}

void EditCreatorView::showFields() {
  const EditType type = model_.editType();
  // Every kind in kEditTypes has a segment with that id, so the lookup finds a button.
  kinds_->button(int(type))->setChecked(true);
  for (QAbstractButton* segment : kinds_->buttons())
    setProminent(static_cast<QPushButton*>(segment), segment->isChecked());
  removeFields_->setVisible(type == EditType::remove);
  insertFields_->setVisible(type == EditType::insert);
  replaceFields_->setVisible(type == EditType::replace);
  showState();
}

void EditCreatorView::focusFirstField() {
  // For insert the position comes first, before the text to insert.
  switch (model_.editType()) {
    case EditType::remove:
      return removeSearch_->setFocus();
    case EditType::insert:
      return position_->setFocus();
    case EditType::replace:
      return replaceSearch_->setFocus();
  }
}

void EditCreatorView::showPosition() {
  // Text that already reads as the position stays as typed ("007" is 7).
  bool isNumber = false;
  // Example: "007" with the model at 7 stays; "8" with the model at 7, or text that is not a
  // number, becomes the model's 7 in locale format.
  const int shown = QLocale().toInt(position_->text(), &isNumber);
  if (!isNumber || shown != model_.insertPosition())
    position_->setText(QLocale().toString(model_.insertPosition()));
  showState();
}

// What follows every change: the bound, the error line and whether an edit can be made.
void EditCreatorView::showState() {
  // The hint reads, for example, "(0 to 42)" when the model's maximum is 42.
  positionHint_->setText(u"(0 to %1)"_s.arg(model_.maxInsertPosition()));
  error_->setText(model_.errorMessage());
  // Hidden when the message is empty, so an empty line takes no room.
  error_->setVisible(!model_.errorMessage().isEmpty());
  create_->setEnabled(model_.canCreateEdit());
}

void EditCreatorView::applyColours() {
  setTextColour(positionHint_, PaletteColor::secondaryLabel);
  setTextColour(error_, PaletteColor::systemRed);
  // Create Edit is always prominent; when canCreateEdit is false it shows setProminent's disabled
  // colours.
  setProminent(create_, true);
  // The segments' colours depend on the palette too, so showFields redraws them.
  showFields();
}

}  // namespace velto
