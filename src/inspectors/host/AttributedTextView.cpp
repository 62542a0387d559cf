/*
 * Shows attributed text read-only by converting it into a fresh QTextDocument whenever the text or
 * the appearance changes. rebuild() is the single path for this. It makes the document for the
 * current palette, swaps it in, deletes the one it replaces, and restores the scroll position, so
 * a change of appearance keeps the reader's place.
 */
#include "inspectors/host/AttributedTextView.h"

#include <QScrollBar>
#include <QTextDocument>

#include "core/AttributedTextFormats.h"
#include "ui/Palette.h"

namespace velto {

using ui::Palette;
using ui::PaletteColor;

AttributedTextView::AttributedTextView(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
  rebuild();
  Palette::onChange(this, [this](Appearance) { rebuild(); });
}

void AttributedTextView::setAttributedText(const AttributedText& text) {
  text_ = text;
  rebuild();
}

void AttributedTextView::rebuild() {
  // The scroll position is read before the swap and set again at the end, so replacing the
  // document keeps the place when the new text is as long.
  const int scrolled = verticalScrollBar()->value();
  QTextDocument* before = shown_;
  QTextDocument* shown =
      formats::toTextDocument(text_, formats::ColorUse::display, Palette::current()).release();
  shown->setParent(this);
  shown->setDocumentMargin(kDocumentMargin);
  shown->setDefaultFont(font());
  // The text control deletes its own first document itself; those made here go once the view
  // has let go of them.
  setDocument(shown);
  shown_ = shown;
  // The old document is deleted only after setDocument has switched away from it. On the first
  // call it is null and delete does nothing.
  delete before;
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Palette::color(PaletteColor::baseBackground));
  colours.setColor(QPalette::Text, Palette::color(PaletteColor::textColor));
  setPalette(colours);
  verticalScrollBar()->setValue(scrolled);
}

}  // namespace velto
