#pragma once

#include <QList>
#include <QPointer>

#include "updates/UpdateUserDriver.h"

class QMessageBox;

namespace velto {

// The alerts as message boxes, shown without a nested event loop and deleted when closed. A new
// release offers "Download" and "Later"; the other alerts an OK button. A box shows without
// taking the keyboard (the user may be typing elsewhere when a check ends) and is raised again
// once it is on the screen: a window manager may map a window that did not come from a click
// under the window in front. Only bringForward(), the user asking again, gives it the keys.
class MessageBoxUserDriver final : public UpdateUserDriver {
 public:
  MessageBoxUserDriver() = default;
  ~MessageBoxUserDriver() override;
  MessageBoxUserDriver(const MessageBoxUserDriver&) = delete;
  MessageBoxUserDriver& operator=(const MessageBoxUserDriver&) = delete;

  void show(const UpdateAlert& alert, bool asked, std::function<void(Answer)> answered) override;
  void bringForward() override;

 private:
  QList<QPointer<QMessageBox>> open_;
};

}  // namespace velto
