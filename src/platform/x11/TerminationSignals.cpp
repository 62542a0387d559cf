#include "platform/x11/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QPointer>
#include <array>
#include <cerrno>
#include <csignal>

#include "core/Log.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// Written by the handler, so a plain int: only one TerminationSignals watches at a time.
volatile sig_atomic_t writeEnd = -1;
std::array<struct sigaction, kSignals.size()> previous{};

// Async-signal-safe: one write, errno kept for the code the signal interrupted.
void onSignal(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  int ends[2];
  if (writeEnd != -1 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    Log::write(u"⚠️ TerminationSignals: Cannot watch the termination signals"_s);
    return;
  }
  readEnd_ = ends[0];
  writeEnd = ends[1];
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignals.size(); ++i)
    sigaction(kSignals[i], &action, &previous[i]);
  notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::drain);
}

TerminationSignals::~TerminationSignals() {
  if (!notifier_) return;
  if (!ignoring_) {
    for (size_t i = 0; i < kSignals.size(); ++i)
      sigaction(kSignals[i], &previous[i], nullptr);
  }
  notifier_.reset();
  ::close(writeEnd);
  writeEnd = -1;
  ::close(readEnd_);
}

void TerminationSignals::ignoreFromNowOn() {
  ignoring_ = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int signal : kSignals)
    sigaction(signal, &ignore, nullptr);
}

// Every signal that came since the last turn, in order; one emitted may delete this object.
void TerminationSignals::drain() {
  std::array<unsigned char, 64> bytes{};
  const ssize_t count = ::read(readEnd_, bytes.data(), bytes.size());
  if (count <= 0) return;
  QPointer<TerminationSignals> self(this);
  for (ssize_t i = 0; i < count && self; ++i)
    emit received(bytes[size_t(i)]);
}

}  // namespace velto
