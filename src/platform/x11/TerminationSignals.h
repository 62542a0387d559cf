#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace velto {

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C, a closed terminal) brought to the
// event loop: the handler only writes the signal's number into a pipe, whose read end a
// QSocketNotifier watches, and received() is emitted there, once for each signal in the order
// they came. One at a time in a process; the signals' earlier handlers are put back when it goes.
class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // False when the pipe or a handler could not be had (the signals then end the process as
  // before).
  bool isWatching() const { return notifier_ != nullptr; }

  // The process is on its way out (its event loop has ended): from now on the signals are
  // ignored, also once this object is gone, so that none ends the teardown half-way.
  void ignoreFromNowOn();

 signals:
  void received(int signal);

 private:
  void drain();

  int readEnd_ = -1;
  bool ignoring_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace velto
