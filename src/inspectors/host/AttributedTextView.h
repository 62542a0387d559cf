#pragma once

#include <QTextEdit>

#include "core/AttributedText.h"

namespace velto {

// Attributed text in a read-only, selectable text view: a vertical scroll bar always, none
// across (lines wrap at the view's width), a margin of 10 around the text. Every set replaces
// the whole document, made in the appearance the views follow, and a change of appearance makes
// it again, so named colours follow it.
class AttributedTextView : public QTextEdit {
  Q_OBJECT

 public:
  static constexpr int kDocumentMargin = 10;

  explicit AttributedTextView(QWidget* parent = nullptr);
  void setAttributedText(const AttributedText& text);
  const AttributedText& attributedText() const { return text_; }

 private:
  void rebuild();

  AttributedText text_;
  QTextDocument* shown_ = nullptr;  // made here, a child of the view
};

}  // namespace velto
