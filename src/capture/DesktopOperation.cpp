#include "capture/DesktopOperation.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QObject>
#include <utility>

namespace velto {
namespace {

// Everything that drives the desktop runs on the main thread.
bool running = false;

class TurnNotifier : public QObject {
  Q_OBJECT

 signals:
  void released();
};

TurnNotifier& notifier() {
  static TurnNotifier instance;
  return instance;
}

}  // namespace

std::optional<DesktopOperation> DesktopOperation::begin() {
  if (running) return std::nullopt;
  running = true;
  return DesktopOperation();
}

QCoro::Task<std::optional<DesktopOperation>> DesktopOperation::awaitTurn(
    std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  TurnNotifier* const turns = &notifier();
  while (running && !deadline.hasExpired()) {
    const std::chrono::milliseconds left(deadline.remainingTime());
    co_await qCoro(turns, &TurnNotifier::released, left);
  }
  co_return begin();
}

bool DesktopOperation::isRunning() {
  return running;
}

DesktopOperation::DesktopOperation(DesktopOperation&& other) noexcept
    : held_(std::exchange(other.held_, false)) {}

DesktopOperation::~DesktopOperation() {
  if (held_) {
    running = false;
    emit notifier().released();
  }
}

}  // namespace velto

#include "DesktopOperation.moc"
