#pragma once

#include "chat_model/ChatState.h"
#include "prompt/transcript/TranscriptStyle.h"

namespace velto {

// The line under a response whose edits were applied. Written into the source application:
// "Changes applied, undo in <app> with Ctrl Z". Not written (the document is on the clipboard
// instead): "Couldn't write into <app>; the changes are on the clipboard" with Ctrl V. An empty
// name reads "the app". Its text never changes while it is shown.
class AppliedEditsBanner : public RoundedFrame {
  Q_OBJECT

 public:
  // status is written or failed; a write-back still under way shows no banner.
  AppliedEditsBanner(const QString& appName, WriteBackStatus status, QWidget* parent = nullptr);

  WriteBackStatus status() const { return status_; }

 private:
  WriteBackStatus status_;
};

}  // namespace velto
