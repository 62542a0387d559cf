#pragma once

#include <QObject>
#include <utility>

namespace velto {

// The one way published state changes: the value is stored first, then its change signal goes
// out (with the stored value, when the signal takes one), so a view that reads the property in
// its slot reads the new value.
//
//   publish(this, currentError_, std::move(error), &ChatViewModel::currentErrorChanged);
template <class Owner, class T, class V, class... SignalArgs>
void publish(Owner* owner, T& member, V&& value, void (Owner::*changed)(SignalArgs...)) {
  member = std::forward<V>(value);
  if constexpr (sizeof...(SignalArgs) == 0) {
    emit(owner->*changed)();
  } else {
    emit(owner->*changed)(member);
  }
}

}  // namespace velto
