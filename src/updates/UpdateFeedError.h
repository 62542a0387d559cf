#pragma once

#include <QString>

namespace velto {

// The update feed answered, but not with something Velto reads.
struct UpdateFeedError {
  enum class Kind {
    refusedRedirect,   // a redirect to another origin or away from https
    tooLarge,          // more than HttpsUpdateFeed::kMaxBytes
    unexpectedStatus,  // anything but 200
  };
  Kind kind = Kind::unexpectedStatus;
  QString message;

  QString description() const { return message; }
  bool operator==(const UpdateFeedError&) const = default;
};

}  // namespace velto
