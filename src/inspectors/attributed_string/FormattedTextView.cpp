/*
 * Shows captured attributed text, or a placeholder, on a two-page stacked layout: the framed
 * AttributedTextView page and the placeholder page with a title and the capture hint. It starts on
 * the placeholder. setContent switches to the text page only when given a text, first passing it
 * through displayedText to insert the caret marker, and showsText reports which page is current.
 * The placeholder labels are tinted at construction and again on each palette change.
 */
#include "inspectors/attributed_string/FormattedTextView.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "chat_model/AttributedTextClipboard.h"
#include "inspectors/attributed_string/CaptureShortcut.h"
#include "inspectors/attributed_string/CaretOffset.h"
#include "inspectors/host/AttributedTextView.h"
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

// Corner radius shared by the text frame and the placeholder so both pages look alike.
constexpr int kRadius = 8;
// Keeps the text view's square corners inside the frame's rounded ones.
constexpr int kInset = 3;

}  // namespace

FormattedTextView::FormattedTextView(QWidget* parent) : QWidget(parent) {
  pages_ = new QStackedLayout(this);
  pages_->setContentsMargins(0, 0, 0, 0);

  // The frame is filled with the base background and outlined in grey at 0.2; the text view sits
  // inside it, kInset away from the edges.
  textFrame_ = new FilledBox(PaletteColor::baseBackground, 1, kRadius);
  textFrame_->setObjectName(u"textFrame"_s);
  textFrame_->setOutline(PaletteColor::systemGray, 0.2);
  textView_ = new AttributedTextView(textFrame_);
  auto* frameLayout = new QVBoxLayout(textFrame_);
  frameLayout->setContentsMargins(kInset, kInset, kInset, kInset);
  frameLayout->addWidget(textView_);

  auto* placeholder = new FilledBox(PaletteColor::baseBackground, 1, kRadius);
  placeholder->setObjectName(u"placeholder"_s);
  placeholder_ = placeholder;
  placeholderTitle_ = new QLabel(u"No content to display"_s, placeholder);
  placeholderTitle_->setFont(ui::font(TextStyle::body));
  placeholderHint_ = new QLabel(captureHintText(), placeholder);
  placeholderHint_->setFont(ui::font(TextStyle::caption));
  auto* column = new QVBoxLayout(placeholder);
  column->addStretch();
  // Both lines are plain text, so nothing in them is read as rich text, and they are centred and
  // wrapped between two stretches that hold them in the vertical middle.
  for (QLabel* line : {placeholderTitle_, placeholderHint_}) {
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    column->addWidget(line);
  }
  column->addStretch();

  pages_->addWidget(textFrame_);
  pages_->addWidget(placeholder_);
  // The placeholder stays on top until setContent is given a text.
  pages_->setCurrentWidget(placeholder_);
  applyColours();
  Palette::onChange(this, [this](Appearance) { applyColours(); });
}

// Without a caret the text is returned as it is. Otherwise caretOffset moves the caret back to the
// start of the user-perceived character: with grapheme boundaries at 0 and 2, a caret of 1 becomes
// 0. When caretOffset gives nothing (caret below 0 or past the end) the raw caret is passed on
// unchanged.
AttributedText FormattedTextView::displayedText(const AttributedText& text,
                                                std::optional<qsizetype> caret) {
  if (!caret) return text;
  // An offset outside the text leaves it unmarked (the marker's own warning says so).
  const qsizetype at = caretOffset(text.text(), caret).value_or(*caret);
  return insertCursorMarker(text, at, Color::named(Color::Named::red));
}

void FormattedTextView::setContent(const std::optional<AttributedText>& text,
                                   std::optional<qsizetype> caret) {
  // The view is cleared with an empty AttributedText before the placeholder is shown, so the
  // previous text is not kept behind it.
  if (!text) {
    textView_->setAttributedText(AttributedText());
    pages_->setCurrentWidget(placeholder_);
    return;
  }
  textView_->setAttributedText(displayedText(*text, caret));
  pages_->setCurrentWidget(textFrame_);
}

// True only while the text page is the current one.
bool FormattedTextView::showsText() const {
  return pages_->currentWidget() == textFrame_;
}

// Only the placeholder labels are tinted here; the text view's own colours are not touched.
void FormattedTextView::applyColours() {
  setTextColour(placeholderTitle_, PaletteColor::secondaryLabel);
  setTextColour(placeholderHint_, PaletteColor::secondaryLabel);
}

}  // namespace velto
