#pragma once

#include <QString>
#include <QStringView>

namespace velto {

// Which Velto this is. An installed Velto is "velto"; a run that must keep apart from it (the
// demo) sets VELTO_INSTANCE and is "velto-<that name>". The name keys what two Veltos of one user
// must not share: the keyring item's service, the socket that takes links, and the folders of the
// settings, the state and the screenshots.
class Instance {
 public:
  // "velto", or "velto-" and VELTO_INSTANCE with any character but letters, digits, '-' and '_'
  // made '-' (it becomes part of a file name).
  static QString name();
  // The instance's own part of the name: VELTO_INSTANCE made as above, empty for the installed
  // Velto. Sign-in links name it, so that they find this Velto.
  static QString chosen();
  // The name of the Velto whose own part is `chosen` (empty: the installed Velto).
  static QString nameOf(const QString& chosen);
  // Whether `text` is one that chosen() can give: letters, digits, '-' and '_', at least one.
  static bool isChosenName(QStringView text);
};

}  // namespace velto
