#pragma once

#include <QPointer>
#include <functional>
#include <utility>
#include <vector>

#include "core/Color.h"

namespace velto {

// Whether the desktop wants light or dark windows, and word when that changes.
class AppearanceMonitor {
 public:
  using Listener = std::function<void(Appearance)>;

  virtual ~AppearanceMonitor() = default;
  virtual Appearance appearance() const = 0;

  // Calls the listener with the new appearance after every change, until `context` (when one
  // is given) is destroyed.
  void onChange(Listener listener, QObject* context = nullptr) {
    listeners_.push_back({std::move(listener), context, context != nullptr});
  }

 protected:
  void notify(Appearance appearance) {
    const auto listeners = listeners_;  // a listener may add another
    for (const Entry& entry : listeners) {
      if (!entry.bound || entry.context) entry.listener(appearance);
    }
    std::erase_if(listeners_, [](const Entry& entry) { return entry.bound && !entry.context; });
  }

 private:
  struct Entry {
    Listener listener;
    QPointer<QObject> context;
    bool bound = false;
  };
  std::vector<Entry> listeners_;
};

}  // namespace velto
