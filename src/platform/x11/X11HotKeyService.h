#pragma once

#include <QList>
#include <memory>

#include "platform/HotKeyService.h"

namespace velto {

// The shortcut as a passive key grab on the root window of Qt's X connection, once for every
// mix of Caps Lock, Num Lock and Scroll Lock. The server's auto-repeat is made detectable on
// that connection, so a held key sends presses and one release, and the grab reports the
// release however the keys come up.
class X11HotKeyService final : public HotKeyService {
 public:
  X11HotKeyService();
  ~X11HotKeyService() override;
  X11HotKeyService(const X11HotKeyService&) = delete;
  X11HotKeyService& operator=(const X11HotKeyService&) = delete;

  Result<> registerHotKey(const HotKey& hotKey, Action onRelease) override;
  void unregisterHotKey() override;

 private:
  class Filter;
  std::unique_ptr<Filter> filter_;
};

}  // namespace velto
