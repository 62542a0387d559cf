#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

namespace velto {
namespace test {

// A message bus of the test's own (dbus-daemon with no services to start): its address, or
// nothing when it did not start. The daemon ends with the object.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus() {
    daemon_.terminate();
    daemon_.waitForFinished();
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const QByteArray& address() const { return address_; }

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
  QByteArray address_;
};

}  // namespace test
}  // namespace velto
