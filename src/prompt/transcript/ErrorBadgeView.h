#pragma once

#include "prompt/transcript/TranscriptStyle.h"

class QAbstractButton;

namespace velto {

// A failed request: a red cross, the error's text (any text, the empty one included, wrapped)
// and "Retry", which asks for the request again on every press; no Retry for a refusal that a
// second try cannot change.
class ErrorBadgeView : public RoundedFrame {
  Q_OBJECT

 public:
  explicit ErrorBadgeView(const QString& errorMessage, QWidget* parent = nullptr);

  QString errorMessage() const;
  void setErrorMessage(const QString& errorMessage);
  void setRetryable(bool retryable);
  QAbstractButton* retryButton() const { return retry_; }

 signals:
  void retryRequested();

 private:
  PaletteLabel* message_ = nullptr;
  QAbstractButton* retry_ = nullptr;
};

}  // namespace velto
