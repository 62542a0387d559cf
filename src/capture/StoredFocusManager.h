#pragma once

#include <QStringList>
#include <optional>

#include "core/Result.h"
#include "platform/FocusProbe.h"

namespace velto {

class PermissionProbe;

// What refocusing fails with: there is no stored element, it is gone, or its application is
// not running. Callers print their own message.
struct FocusManagerError {
  enum class Kind { noFocusedView };
  Kind kind = Kind::noFocusedView;

  QString description() const { return QStringLiteral("noFocusedView"); }
  bool operator==(const FocusManagerError&) const = default;
};

// Remembers the window that had keyboard focus when the prompt window opened, so that Velto can
// return to it to refresh the document or write the result back.
class StoredFocusManager {
 public:
  StoredFocusManager(FocusProbe& focus, PermissionProbe& permissions,
                     QStringList excludedWindowClasses);

  void storeFocusedElement();
  std::optional<FocusedElement> getStoredElement();
  // The window the last store found in front and left alone because its class is excluded (a
  // terminal): nothing is stored for it, and no key goes there.
  std::optional<FocusedElement> excludedElement() const { return excludedElement_; }
  Result<> refocusStoredElement();

 private:
  FocusProbe& focus_;
  PermissionProbe& permissions_;
  QStringList excludedWindowClasses_;
  std::optional<FocusedElement> storedElement_;
  std::optional<FocusedElement> excludedElement_;
};

}  // namespace velto
