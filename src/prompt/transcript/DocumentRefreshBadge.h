#pragma once

#include "prompt/transcript/TranscriptStyle.h"

namespace velto {

// The pill that reports a re-read of the source document: "1,234 words from Mail refreshed".
class DocumentRefreshBadge : public RoundedFrame {
  Q_OBJECT

 public:
  DocumentRefreshBadge(qint64 wordCount, const QString& appName, QWidget* parent = nullptr);

  QString text() const { return text_->text(); }

 private:
  PaletteLabel* text_ = nullptr;
};

}  // namespace velto
