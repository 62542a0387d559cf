#pragma once

#include <optional>

#include "service/TokenProvider.h"

namespace velto::test {

// What the account manager answers when nobody is signed in.
struct SignedOut {
  QString description() const { return QStringLiteral("Not signed in"); }
  bool operator==(const SignedOut&) const = default;
};

// Hands out a fixed token, or fails as a signed-out account does; counts the calls.
class FakeTokenProvider : public TokenProvider {
 public:
  explicit FakeTokenProvider(std::optional<QString> token) : token_(std::move(token)) {}

  QCoro::Task<Result<QString>> getAccessToken() override {
    ++calls;
    if (token_) {
      co_return Result<QString>(*token_);  // a copy: the task would move from an lvalue
    }
    co_return fail(SignedOut{});
  }

  int calls = 0;

 private:
  std::optional<QString> token_;
};

}  // namespace velto::test
