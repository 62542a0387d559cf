#include "prompt/input/TextInputSection.h"

#include <QFocusEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "chat/ChatViewModel.h"
#include "core/AttributedTextFormats.h"
#include "prompt/input/InputViewModel.h"
#include "ui/IconRegistry.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;

namespace {

// The arrow on a rounded primary square. It scales about its centre and fades as it comes and
// goes; while it is going or gone it takes no clicks.
class SubmitButton : public QAbstractButton {
 public:
  explicit SubmitButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(TextInputSection::kSubmitSide, TextInputSection::kSubmitSide);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(u"Submit"_s);
    presence_ = new QVariantAnimation(this);
    presence_->setDuration(kFadeMs);
    presence_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(presence_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      shown_ = value.toReal();
      update();
    });
    connect(presence_, &QVariantAnimation::finished, this, [this] {
      if (!presented_) hide();
    });
    hide();
  }

  bool isPresented() const { return presented_; }

  void setPresented(bool presented) {
    if (presented == presented_) return;
    presented_ = presented;
    setAttribute(Qt::WA_TransparentForMouseEvents, !presented);
    if (presented) show();
    presence_->stop();
    presence_->setStartValue(shown_);
    presence_->setEndValue(presented ? 1.0 : 0.0);
    presence_->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (shown_ <= 0.0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shown_);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(shown_, shown_);
    painter.translate(-centre);
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(square, Palette::color(PaletteColor::primaryBackground));
    constexpr int kArrow = 16;
    const QRect arrow(QPoint(0, 0), QSize(kArrow, kArrow));
    painter.drawPixmap(arrow.translated(rect().center() - arrow.center()),
                       ui::IconRegistry::pixmap(u"arrow.right"_s, arrow.size(),
                                                Palette::color(PaletteColor::primaryForeground),
                                                devicePixelRatioF()));
  }

 private:
  static constexpr int kFadeMs = 150;
  QVariantAnimation* presence_;
  qreal shown_ = 0.0;
  bool presented_ = false;
};

}  // namespace

TextInputSection::TextInputSection(InputViewModel& model, ChatViewModel& chat,
                                   std::function<void()> onSubmit, QWidget* parent)
    : QPlainTextEdit(parent),
      model_(model),
      chat_(chat),
      onSubmit_(std::move(onSubmit)),
      submitButton_(new SubmitButton(this)) {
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
  return static_cast<SubmitButton*>(submitButton_)->isPresented();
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
  static_cast<SubmitButton*>(submitButton_)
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
