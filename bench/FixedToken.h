#pragma once

// A session token for a benchmark's client: always the same, never refused, never renewed.

#include <QString>

#include "service/TokenProvider.h"

namespace velto::bench {

class FixedToken : public TokenProvider {
 public:
  explicit FixedToken(QString token = QStringLiteral("token")) : token_(std::move(token)) {}
  QCoro::Task<Result<QString>> getAccessToken() override { co_return Result<QString>(token_); }
  QCoro::Task<Result<QString>> renewAccessToken(QString) override {
    co_return Result<QString>(token_);
  }

 private:
  QString token_;
};

}  // namespace velto::bench
