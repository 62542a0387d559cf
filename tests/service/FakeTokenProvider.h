#pragma once

#include <QStringList>
#include <optional>

#include "service/TokenProvider.h"

namespace velto::test {

// What the account manager answers when nobody is signed in.
struct SignedOut {
  QString description() const { return QStringLiteral("Not signed in"); }
  bool operator==(const SignedOut&) const = default;
};

// Hands out a fixed token, or fails as a signed-out account does; counts the calls. A renewal
// after a refused token hands out `renewed` from then on, or fails without one.
class FakeTokenProvider : public TokenProvider {
 public:
  explicit FakeTokenProvider(std::optional<QString> token,
                             std::optional<QString> renewed = std::nullopt)
      : token_(std::move(token)), renewed_(std::move(renewed)) {}

  QCoro::Task<Result<QString>> getAccessToken() override {
    ++calls;
    if (token_) {
      co_return Result<QString>(*token_);  // a copy: the task would move from an lvalue
    }
    co_return fail(SignedOut{});
  }

  QCoro::Task<Result<QString>> renewAccessToken(QString rejected) override {
    refused.append(rejected);
    if (renewed_) {
      token_ = renewed_;
      co_return Result<QString>(*renewed_);
    }
    co_return fail(SignedOut{});
  }

  int calls = 0;
  QStringList refused;  // the tokens each renewal was asked for

 private:
  std::optional<QString> token_;
  std::optional<QString> renewed_;
};

}  // namespace velto::test
