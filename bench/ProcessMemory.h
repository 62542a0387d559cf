#pragma once

// The benchmarks' memory figures, read from the kernel's view of this process.

#include <fstream>
#include <string>

namespace velto::bench {

// One status line of /proc/self/status (VmRSS, VmHWM, …), in kB; -1 when it is missing.
inline long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

// Lets VmHWM start again from the resident memory of now.
inline void resetPeak() {
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
}

}  // namespace velto::bench
