#pragma once

#include <optional>

#include "platform/LoginItemService.h"

namespace velto {

// A login item for tests: a status, and enable() that sets it or fails as told.
class MemoryLoginItemService final : public LoginItemService {
 public:
  LoginItemStatus status() const override { return current; }
  Result<> enable() override {
    ++enableCalls;
    if (refusal) return fail(LoginItemError{*refusal});
    current = LoginItemStatus::enabled;
    return {};
  }

  LoginItemStatus current = LoginItemStatus::notRegistered;
  std::optional<QString> refusal;  // enable() fails with this description when set
  int enableCalls = 0;
};

}  // namespace velto
