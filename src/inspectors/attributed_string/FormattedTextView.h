#pragma once

#include <QWidget>
#include <optional>

#include "core/AttributedText.h"

class QLabel;
class QStackedLayout;

namespace velto {

class AttributedTextView;
class FilledBox;

// The captured text with its formatting and the caret marked by a red "|" on a faint red
// ground; without a text, "No content to display" and how to capture one.
class FormattedTextView : public QWidget {
  Q_OBJECT

 public:
  explicit FormattedTextView(QWidget* parent = nullptr);

  // The caret counts UTF-16 units; inside a user-perceived character it is marked at the
  // character's start, and outside the text not at all.
  void setContent(const std::optional<AttributedText>& text, std::optional<qsizetype> caret);

  // What the text view shows for a text and caret.
  static AttributedText displayedText(const AttributedText& text, std::optional<qsizetype> caret);

  bool showsText() const;
  AttributedTextView& textView() const { return *textView_; }

 private:
  void applyColours();

  QStackedLayout* pages_ = nullptr;
  FilledBox* textFrame_ = nullptr;
  AttributedTextView* textView_ = nullptr;
  QWidget* placeholder_ = nullptr;
  QLabel* placeholderTitle_ = nullptr;
  QLabel* placeholderHint_ = nullptr;
};

}  // namespace velto
