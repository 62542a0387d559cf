#pragma once

#include <QString>

namespace velto {

// Opens one of the program's windows by its identifier ("main-window", "permissions-manager"),
// or brings it forward when it is open. The composition root provides it.
class WindowOpener {
 public:
  virtual ~WindowOpener() = default;
  virtual void open(const QString& id) = 0;
};

}  // namespace velto
