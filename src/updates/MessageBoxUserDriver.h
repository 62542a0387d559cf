#pragma once

#include <QList>
#include <QPointer>

#include "updates/UpdateUserDriver.h"

class QMessageBox;

namespace velto {

// The alerts as message boxes, opened with open() (no nested event loop) and deleted when
// closed. A new release offers "Download" and "Later"; the other alerts an OK button.
class MessageBoxUserDriver final : public UpdateUserDriver {
 public:
  MessageBoxUserDriver() = default;
  ~MessageBoxUserDriver() override;
  MessageBoxUserDriver(const MessageBoxUserDriver&) = delete;
  MessageBoxUserDriver& operator=(const MessageBoxUserDriver&) = delete;

  void show(const UpdateAlert& alert, std::function<void(Answer)> answered) override;

 private:
  QList<QPointer<QMessageBox>> open_;
};

}  // namespace velto
