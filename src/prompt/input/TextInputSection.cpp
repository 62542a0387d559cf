#include "prompt/input/TextInputSection.h"

#include <QFocusEvent>
#include <QMimeData>

#include "chat/ChatViewModel.h"
#include "core/AttributedTextFormats.h"
#include "prompt/input/InputViewModel.h"
#include "ui/Button.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;

namespace {

// The arrow on a rounded primary square. It scales about its centre and fades as it comes and
// goes; while it is going or gone it takes no clicks.
ui::Button* makeSubmitButton(QWidget* parent) {
  constexpr int kArrow = 16;
  constexpr int kInset = (TextInputSection::kSubmitSide - kArrow) / 2;
  auto* button = new ui::Button({.fill = PaletteColor::primaryBackground,
                                 .ink = PaletteColor::primaryForeground,
                                 .padding = {kInset, kInset, kInset, kInset},
                                 .cursor = Qt::ArrowCursor,
                                 .symbolSide = kArrow,
                                 .drawn = true,
                                 .presents = true},
                                {.symbol = u"arrow.right"_s}, parent);
  button->setFixedSize(TextInputSection::kSubmitSide, TextInputSection::kSubmitSide);
  button->setAccessibleName(u"Submit"_s);
  return button;
}

}  // namespace

TextInputSection::TextInputSection(InputViewModel& model, ChatViewModel& chat,
                                   std::function<void()> onSubmit, QWidget* parent)
    : QPlainTextEdit(parent),
      model_(model),
      chat_(chat),
      onSubmit_(std::move(onSubmit)),
      submitButton_(makeSubmitButton(this)) {
  QFont font = ui::font(ui::TextStyle::title2);
  font.setWeight(QFont::Normal);
  setFont(font);
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  document()->setDocumentMargin(kTextInset);

  connect(submitButton_, &QAbstractButton::clicked, this, [this] {
    if (onSubmit_) onSubmit_();
  });
  connect(this, &QPlainTextEdit::textChanged, this, [this] { model_.setPrompt(toPlainText()); });
  connect(&model_, &InputViewModel::promptChanged, this, &TextInputSection::followPrompt);
  connect(&model_, &InputViewModel::focusedFieldChanged, this, &TextInputSection::followFocusField);
  connect(&model_, &InputViewModel::showSubmitButtonChanged, this,
          &TextInputSection::updateSubmitButton);
  connect(&chat_, &ChatViewModel::currentChatStateChanged, this,
          &TextInputSection::followChatState);
  Palette::onChange(this, [this](Appearance) { applyPalette(); });

  applyPalette();
  followPrompt();
  followChatState();
}

bool TextInputSection::isSubmitButtonPresented() const {
  return static_cast<ui::Button*>(submitButton_)->isPresented();
}

bool TextInputSection::isProcessing() const {
  return PromptKeys::isProcessing(chat_.currentChatState());
}

void TextInputSection::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  // The focus coming back after a popover closed, or with the window, is not the user choosing
  // the editor: the focus field stays where the input view put it.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
    return;
  }
  model_.setFocusedField(FocusField::textEditor);
}

void TextInputSection::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  submitButton_->move(width() - kSubmitMargin - kSubmitSide,
                      height() - kSubmitMargin - kSubmitSide);
}

bool TextInputSection::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasText() || source->hasHtml();
}

void TextInputSection::insertFromMimeData(const QMimeData* source) {
  // Only the text of a rich paste arrives; HTML without a plain form is read as a browser
  // shows it.
  const QString text =
      source->hasText() ? source->text() : formats::toPlainText(formats::fromHtml(source->html()));
  insertPlainText(text);
}

void TextInputSection::followChatState() {
  const bool processing = isProcessing();
  setPlaceholderText(processing ? kSendingPlaceholder : kPlaceholder);
  setEnabled(!processing);
  updateSubmitButton();
}

void TextInputSection::followFocusField() {
  const std::optional<FocusField>& field = model_.focusedField();
  if (field == FocusField::textEditor) {
    if (!hasFocus() && isEnabled()) setFocus(Qt::OtherFocusReason);
  } else if (!field && hasFocus()) {
    clearFocus();
  }
}

void TextInputSection::followPrompt() {
  // Shift+Return puts a line separator in the text, which toPlainText() reads as "\n".
  if (model_.prompt() == toPlainText()) return;
  setPlainText(model_.prompt());
  // A prompt handed back is edited at its end.
  moveCursor(QTextCursor::End);
}

void TextInputSection::updateSubmitButton() {
  static_cast<ui::Button*>(submitButton_)
      ->setPresented(model_.showSubmitButton() && !isProcessing());
}

void TextInputSection::applyPalette() {
  QPalette colours = palette();
  const QColor text = Palette::color(PaletteColor::textColor);
  const QColor placeholder = Palette::color(PaletteColor::secondaryForeground);
  for (const QPalette::ColorGroup group :
       {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::Base, Qt::transparent);
    colours.setColor(group, QPalette::Text, text);
    colours.setColor(group, QPalette::PlaceholderText, placeholder);
  }
  setPalette(colours);
  viewport()->update();
  submitButton_->update();
}

}  // namespace velto
