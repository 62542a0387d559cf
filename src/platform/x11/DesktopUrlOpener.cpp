#include "platform/x11/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include "core/UserEnvironment.h"

namespace velto {

bool DesktopUrlOpener::openUrl(const QUrl& url) {
  // xdg-open, as Qt would use it, but with the user's environment: the browser it starts must
  // not run with Velto's settings file, login item folder or instance (its links would come
  // back to the wrong Velto) nor with the web engine's sandbox off.
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (xdgOpen.isEmpty()) return QDesktopServices::openUrl(url);
  QProcess opener;
  opener.setProgram(xdgOpen);
  opener.setArguments({url.toString(QUrl::FullyEncoded)});
  opener.setProcessEnvironment(UserEnvironment::forPrograms());
  opener.setStandardInputFile(QProcess::nullDevice());
  return opener.startDetached();
}

}  // namespace velto
