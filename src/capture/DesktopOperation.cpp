#include "capture/DesktopOperation.h"

#include <utility>

namespace velto {
namespace {
// Everything that drives the desktop runs on the main thread.
bool running = false;
}  // namespace

std::optional<DesktopOperation> DesktopOperation::begin() {
  if (running) return std::nullopt;
  running = true;
  return DesktopOperation();
}

bool DesktopOperation::isRunning() {
  return running;
}

DesktopOperation::DesktopOperation(DesktopOperation&& other) noexcept
    : held_(std::exchange(other.held_, false)) {}

DesktopOperation::~DesktopOperation() {
  if (held_) running = false;
}

}  // namespace velto
