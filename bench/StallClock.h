#pragma once

// How long the event loop went without a turn, from a 1 ms timer: the longest stall a window
// manager's ping would have waited through.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace velto::bench {

class StallClock {
 public:
  // Starts at once.
  StallClock() {
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(1);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { turn(clock_.nsecsElapsed()); });
    clock_.start();
    ticker_.start();
  }

  // Stops; the gap since the last turn counts too.
  void stop() {
    turn(clock_.nsecsElapsed());
    ticker_.stop();
  }

  qint64 elapsedNs() const { return clock_.nsecsElapsed(); }
  qint64 longestGapNs() const { return longestGap_; }
  qint64 longestEndedNs() const { return longestEnded_; }  // when the longest gap ended

 private:
  void turn(qint64 now) {
    if (now - lastTick_ > longestGap_) {
      longestGap_ = now - lastTick_;
      longestEnded_ = now;
    }
    lastTick_ = now;
  }

  QElapsedTimer clock_;
  QTimer ticker_;
  qint64 lastTick_ = 0;
  qint64 longestGap_ = 0;
  qint64 longestEnded_ = 0;
};

}  // namespace velto::bench
