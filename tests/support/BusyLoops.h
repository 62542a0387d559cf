#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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

}  // namespace velto::test
