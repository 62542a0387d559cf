#pragma once

#include <optional>

#include "platform/HotKeyService.h"

namespace velto {

// A hot key for tests: remembers what was registered, and release() runs its action as the
// desktop would on the key's release.
class SimHotKeyService final : public HotKeyService {
 public:
  Result<> registerHotKey(const HotKey& hotKey, Action onRelease) override {
    if (refusal) return fail(HotKeyError{*refusal, hotKey.text()});
    registered = hotKey;
    action_ = std::move(onRelease);
    return {};
  }
  void unregisterHotKey() override {
    registered.reset();
    action_ = nullptr;
  }

  // Runs the action when a hot key is registered; whether one was.
  bool release() {
    if (!action_) return false;
    action_();
    return true;
  }

  std::optional<HotKey> registered;
  std::optional<HotKeyError::Kind> refusal;  // registerHotKey fails this way when set

 private:
  Action action_;
};

}  // namespace velto
