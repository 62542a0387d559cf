#pragma once

#include <QObject>

#include "updates/UpdateFeed.h"

namespace velto {

// A feed for tests: answers every request with the answer it was given, at once or, while held,
// when released.
class FakeUpdateFeed final : public QObject, public UpdateFeed {
  Q_OBJECT

 public:
  explicit FakeUpdateFeed(Result<AvailableUpdate> answer);

  QCoro::Task<Result<AvailableUpdate>> latest() override;

  void setAnswer(Result<AvailableUpdate> answer) { answer_ = std::move(answer); }
  // Requests wait until release().
  void hold() { held_ = true; }
  void release();

  int requestCount() const { return requests_; }

 signals:
  void released();

 private:
  Result<AvailableUpdate> answer_;
  bool held_ = false;
  int requests_ = 0;
};

}  // namespace velto
