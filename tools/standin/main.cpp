// velto-standin: the loopback stand-in for the hosted services, for the local demo.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "StandIn.h"

int main(int argc, char** argv) {
  velto::standin::StandIn::Options options;
  std::string seedFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      options.port = std::atoi(argv[++i]);
    } else if (arg == "--event-gap-ms" && i + 1 < argc) {
      options.eventGap = std::chrono::milliseconds(std::atoi(argv[++i]));
    } else if (arg == "--seed" && i + 1 < argc) {
      seedFile = argv[++i];
    } else if (arg == "--release-version" && i + 1 < argc) {
      options.releaseVersion = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: velto-standin [--port N] [--event-gap-ms N] [--seed FILE] "
                   "[--release-version X.Y.Z]\n");
      return 2;
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the server threads start

  try {
    velto::standin::StandIn standIn(options);
    if (!seedFile.empty()) {
      std::ifstream file(seedFile);
      if (!file) throw std::runtime_error("velto-standin: cannot read " + seedFile);
      standIn.seed(std::string(std::istreambuf_iterator<char>(file), {}));
    }
    std::printf("velto-standin listening on %s\n", standIn.baseUrl().c_str());
    std::printf("port %d\n", standIn.port());
    // The demo script writes the address and this key into the app's settings.
    std::printf("anon-key %s\n", standIn.anonKey().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
