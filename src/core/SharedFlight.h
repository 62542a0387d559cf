#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

namespace velto {

// Announces that the operation in flight has landed.
class FlightNotifier : public QObject {
  Q_OBJECT

 signals:
  void landed();
};

// Lets one asynchronous operation run at a time: callers that come while it runs wait for it
// and get a copy of its result instead of starting it again. It may go while the operation runs:
// the callers still get the result, and the flight is not touched again.
template <class T>
class SharedFlight {
 public:
  SharedFlight() = default;
  SharedFlight(const SharedFlight&) = delete;
  SharedFlight& operator=(const SharedFlight&) = delete;

  // start: a callable returning QCoro::Task<T>; called only when nothing is in flight.
  template <class Start>
  QCoro::Task<T> join(Start start) {
    if (auto flight = current_) {
      co_await qCoro(flight->notifier.get(), &FlightNotifier::landed);
      co_return T(*flight->result);
    }
    auto flight = std::make_shared<Flight>();
    current_ = flight;
    // The owner may go while the operation runs (Velto quitting): its callers still land.
    const std::weak_ptr<bool> alive = alive_;
    T result = co_await start();
    flight->result.emplace(result);
    if (!alive.expired()) current_.reset();
    emit flight->notifier->landed();
    co_return T(std::move(result));
  }

  bool inFlight() const { return current_ != nullptr; }

 private:
  struct Flight {
    std::unique_ptr<FlightNotifier> notifier = std::make_unique<FlightNotifier>();
    std::optional<T> result;
  };
  std::shared_ptr<Flight> current_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velto
