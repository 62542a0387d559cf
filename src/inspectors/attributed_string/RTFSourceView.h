#pragma once

#include <QPlainTextEdit>
#include <optional>

#include "core/AttributedText.h"

namespace velto {

// The RTF the engine writes for a text, as source text: read-only, selectable, in the
// monospaced caption font. Made again only when the text changes.
class RTFSourceView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit RTFSourceView(QWidget* parent = nullptr);

  void setAttributedText(const std::optional<AttributedText>& text);

  // rtf::write's text; "No RTF content available" without a text, "Failed to decode RTF" when
  // the bytes are not UTF-8.
  static QString rtfSource(const std::optional<AttributedText>& text);
  static QString decodedRtf(const QByteArray& bytes);

 private:
  void applyColours();

  std::optional<std::optional<AttributedText>> shown_;  // nothing before the first set
};

}  // namespace velto
