#pragma once

#include <QCoroTask>
#include <chrono>
#include <optional>

namespace velto {

// Only one operation drives the desktop at a time (a capture, a refresh, a write-back): each
// sends keys and borrows the clipboard, and two interleaved would read each other's text. Held
// for as long as the value lives.
class DesktopOperation {
 public:
  // Nothing while another operation runs.
  static std::optional<DesktopOperation> begin();
  // Waits for the running operation to end, up to the timeout; nothing when it is still running
  // then.
  static QCoro::Task<std::optional<DesktopOperation>> awaitTurn(std::chrono::milliseconds timeout);
  static bool isRunning();

  DesktopOperation(DesktopOperation&& other) noexcept;
  DesktopOperation& operator=(DesktopOperation&&) = delete;
  DesktopOperation(const DesktopOperation&) = delete;
  DesktopOperation& operator=(const DesktopOperation&) = delete;
  ~DesktopOperation();

 private:
  DesktopOperation() = default;
  bool held_ = true;
};

}  // namespace velto
