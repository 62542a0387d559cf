#pragma once

#include <QPlainTextEdit>
#include <optional>

namespace velto {

// The captured characters, read-only but selectable, with "<cursor>" at the caret, in the
// monospaced body font.
class PlainTextView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit PlainTextView(QWidget* parent = nullptr);

  // The caret counts UTF-16 units (see caretOffset); outside the text no marker is shown.
  void setContent(const QString& text, std::optional<qsizetype> caret);

  static QString displayText(const QString& text, std::optional<qsizetype> caret);
  static inline const QString kMarker = QStringLiteral("<cursor>");

 private:
  void applyColours();
};

}  // namespace velto
