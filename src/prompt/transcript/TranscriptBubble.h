#pragma once

#include "prompt/transcript/TranscriptStyle.h"

class QVBoxLayout;

namespace velto {

// One bubble of the transcript: a tinted rounded box with a small title ("You", "Assistant")
// over its content.
class TranscriptBubble : public RoundedFrame {
  Q_OBJECT

 public:
  TranscriptBubble(const QString& title, QWidget* parent = nullptr);

  // Adds a row of content with extra space above and below it, and returns what to show or hide
  // for it: the content itself, or the holder that carries the space.
  QWidget* addContent(QWidget* content, int spaceAbove = 0, int spaceBelow = 0);

 private:
  QVBoxLayout* column_ = nullptr;
};

}  // namespace velto
