#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace velto {

// The link a sign-in comes back to Velto with. The desktop hands every rizoder: link to one
// program, whichever Velto registered it; so that the link still finds the Velto that asked for
// it, a Velto of an instance of its own (core/Instance.h) names it in the link:
// rizoder://auth?instance=demo. The installed Velto's stays rizoder://auth.
class SignInCallback {
 public:
  // The callback of the Velto whose instance is `instance` (empty: the installed Velto).
  static QUrl forInstance(const QString& instance);

  // The instance a link names: empty for a link that names none (the installed Velto's); nothing
  // for one that can name no instance (an empty or repeated `instance`, or characters that no
  // instance has).
  static std::optional<QString> instanceOf(const QUrl& link);
};

}  // namespace velto
