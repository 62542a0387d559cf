#include "platform/x11/DesktopUrlOpener.h"

#include <unistd.h>

#include <QDesktopServices>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <memory>

#include "core/UserEnvironment.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kLongestReason = 300;

// The last line the browser wrote, without the "[pid:tid:time:ERROR:file(line)]" of Chromium's
// log lines.
QString lastWords(const QByteArray& stderrBytes) {
  const QStringList lines = QString::fromLocal8Bit(stderrBytes).split(u'\n', Qt::SkipEmptyParts);
  for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
    static const QRegularExpression logPrefix(u"^\\[[^\\]]*\\]\\s*"_s);
    const QString words = QString(*line).remove(logPrefix).trimmed();
    if (!words.isEmpty()) return words.left(kLongestReason);
  }
  return {};
}

}  // namespace

DesktopUrlOpener::~DesktopUrlOpener() {
  // Only xdg-open ends here: the browser it started runs on in its own session.
  for (QProcess* process : running_.findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
    process->disconnect();
    process->kill();
    process->waitForFinished();
  }
}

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

bool DesktopUrlOpener::openWatched(const QUrl& url, Failed failed) {
  const QString xdgOpen = QStandardPaths::findExecutable(u"xdg-open"_s);
  // The browser's words go to a file, not a pipe: it may outlive Velto and write on. The file
  // loses its name at once and lives as long as the watch.
  auto said = std::make_shared<QTemporaryFile>();
  if (xdgOpen.isEmpty() || !said->open()) return openUrl(url);
  auto* process = new QProcess(&running_);
  process->setProgram(xdgOpen);
  process->setArguments({url.toString(QUrl::FullyEncoded)});
  process->setProcessEnvironment(UserEnvironment::forPrograms());
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(said->fileName());
  // A session of its own, as a detached start has: Ctrl+C in Velto's terminal is not for the
  // browser.
  process->setChildProcessModifier([] { ::setsid(); });
  QObject::connect(process, &QProcess::finished, process,
                   [process, said, failed](int code, QProcess::ExitStatus status) {
                     process->deleteLater();
                     if (status == QProcess::NormalExit && code == 0) return;
                     QString reason = lastWords(said->readAll());
                     if (reason.isEmpty()) {
                       reason = status == QProcess::NormalExit
                                    ? u"The browser ended with exit code %1"_s.arg(code)
                                    : u"The browser ended at once"_s;
                     }
                     failed(reason);
                   });
  process->start();
  if (!process->waitForStarted()) {
    delete process;
    return openUrl(url);
  }
  QFile::remove(said->fileName());
  return true;
}

}  // namespace velto
