#pragma once

#include <QCoroTask>

#include "core/Result.h"
#include "updates/AvailableUpdate.h"

namespace velto {

// Where Velto learns of its newest release.
class UpdateFeed {
 public:
  virtual ~UpdateFeed() = default;

  // The release the feed announces now, whatever its version; fails when the feed cannot be
  // reached or read.
  virtual QCoro::Task<Result<AvailableUpdate>> latest() = 0;
};

}  // namespace velto
