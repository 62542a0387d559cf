#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace velto::test {

// One spinning child process per core, killed with this process at the latest.
class BusyLoops {
 public:
  BusyLoops() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    const pid_t parent = getpid();
    for (long i = 0; i < cores; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        std::atomic<unsigned long> spins{0};
        for (;;) {
          spins.fetch_add(1, std::memory_order_relaxed);
        }
      }
      if (child > 0) children_.push_back(child);
    }
  }
  ~BusyLoops() {
    for (const pid_t child : children_) {
      kill(child, SIGKILL);
    }
    for (const pid_t child : children_) {
      waitpid(child, nullptr, 0);
    }
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;
  size_t count() const { return children_.size(); }

 private:
  std::vector<pid_t> children_;
};

// One process given the processor only now and then, as on a machine so busy that each of its
// steps waits for a core: stopped for `stopped`, then let run for `running`, over and over, until
// this ends (which lets it run again).
class Throttled {
 public:
  Throttled(pid_t process, std::chrono::milliseconds running, std::chrono::milliseconds stopped)
      : thread_([this, process, running, stopped] {
          while (!done_.load()) {
            kill(process, SIGSTOP);
            std::this_thread::sleep_for(stopped);
            kill(process, SIGCONT);
            std::this_thread::sleep_for(running);
          }
        }) {}
  ~Throttled() {
    done_.store(true);
    thread_.join();
  }
  Throttled(const Throttled&) = delete;
  Throttled& operator=(const Throttled&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace velto::test
