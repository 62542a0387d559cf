#pragma once

// How long the event loop went without a turn, from a 1 ms timer: the longest stall a window
// manager's ping would have waited through.

#include <sys/resource.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <ctime>
#include <fstream>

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
  // How much of the longest gap this thread spent on a core: near the gap, it worked; near
  // nothing, it waited (for a core, or a lock).
  qint64 longestWorkedNs() const { return longestWorked_; }
  // How much of it this thread was ready to run but waited for a core (the kernel's run-queue
  // delay); the rest of the gap not worked, it slept (a lock, or nothing to do).
  qint64 longestQueuedNs() const { return longestQueued_; }
  // Within it, how often this thread blocked (a lock, or a read) and faulted on a page from disk.
  long longestBlocks() const { return longestBlocks_; }
  long longestDiskFaults() const { return longestDiskFaults_; }

 private:
  static qint64 threadCpuNs() {
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return qint64(spent.tv_sec) * 1'000'000'000 + spent.tv_nsec;
  }

  static qint64 runQueueNs() {
    std::ifstream stat("/proc/thread-self/schedstat");
    qint64 onCpu = 0;
    qint64 waited = 0;
    stat >> onCpu >> waited;
    return waited;
  }

  void turn(qint64 now) {
    const qint64 cpu = threadCpuNs();
    const qint64 queued = runQueueNs();
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    if (now - lastTick_ > longestGap_) {
      longestBlocks_ = usage.ru_nvcsw - lastBlocks_;
      longestDiskFaults_ = usage.ru_majflt - lastDiskFaults_;
      longestGap_ = now - lastTick_;
      longestEnded_ = now;
      longestWorked_ = cpu - lastCpu_;
      longestQueued_ = queued - lastQueued_;
    }
    lastTick_ = now;
    lastCpu_ = cpu;
    lastQueued_ = queued;
    lastBlocks_ = usage.ru_nvcsw;
    lastDiskFaults_ = usage.ru_majflt;
  }

  QElapsedTimer clock_;
  QTimer ticker_;
  qint64 lastTick_ = 0;
  qint64 longestGap_ = 0;
  qint64 longestEnded_ = 0;
  qint64 lastCpu_ = threadCpuNs();
  qint64 longestWorked_ = 0;
  qint64 lastQueued_ = runQueueNs();
  qint64 longestQueued_ = 0;
  long lastBlocks_ = 0;
  long lastDiskFaults_ = 0;
  long longestBlocks_ = 0;
  long longestDiskFaults_ = 0;
};

}  // namespace velto::bench
