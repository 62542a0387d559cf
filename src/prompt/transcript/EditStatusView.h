#pragma once

#include <QPointer>
#include <QWidget>

#include "prompt/transcript/TranscriptText.h"

class QHBoxLayout;

namespace velto {

namespace ui {
class Spinner;
}
class RoundedFrame;

// "Making Changes (2 pending, 1 accepted)" in an outlined pill, after pulsing dots while the
// response still streams.
class EditStatusView : public QWidget {
  Q_OBJECT

 public:
  EditStatusView(const EditCounts& counts, bool streaming, QWidget* parent = nullptr);

  const EditCounts& counts() const { return counts_; }
  void setCounts(const EditCounts& counts);
  bool isStreaming() const;
  void setStreaming(bool streaming);
  // The texts of the pill, in order.
  QStringList pieces() const;

 private:
  void rebuildPill();

  EditCounts counts_;
  QHBoxLayout* row_ = nullptr;
  QPointer<ui::Spinner> indicator_;
  RoundedFrame* pill_ = nullptr;
  QHBoxLayout* pieces_ = nullptr;
};

}  // namespace velto
