#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class QSettings;

namespace velto {

// The user's settings (an INI file), with compiled-in defaults for every key. A file that is
// there but cannot be read or parsed is never written over: what the program stores then lasts
// for the run, and the user's file stays as they left it.
class Settings {
 public:
  static constexpr auto kBackendBaseUrl = "backend/baseUrl";
  static constexpr auto kAuthProjectUrl = "auth/projectUrl";
  static constexpr auto kAuthAnonKey = "auth/anonKey";
  static constexpr auto kAuthSignInSite = "auth/signInSite";
  static constexpr auto kUpdatesFeedUrl = "updates/feedUrl";
  static constexpr auto kToggleVeltoHotkey = "hotkeys/toggleVelto";
  static constexpr auto kExcludedWindowClasses = "capture/excludedWindowClasses";

  // $VELTO_CONFIG when set, otherwise velto/velto.conf in the user's configuration folder.
  static QString defaultFilePath();

  explicit Settings(const QString& filePath = defaultFilePath());
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  QString filePath() const;
  // Why the file could not be used ("it is a folder, not a file"), when it could not; a
  // missing file is none: the defaults apply.
  const std::optional<QString>& problem() const { return problem_; }

  QUrl backendBaseUrl() const;
  QString authProjectUrl() const;
  QString authAnonKey() const;
  QUrl authSignInSite() const;
  QUrl updatesFeedUrl() const;
  QString toggleVeltoHotkey() const;
  // Window classes Velto never sends editing shortcuts to: terminals and editors in which
  // Ctrl+C, Ctrl+Z and the like mean something else.
  QStringList excludedWindowClasses() const;

  QString value(const char* key) const;
  void setValue(const char* key, const QString& value);

 private:
  std::unique_ptr<QSettings> store_;
  std::optional<QString> problem_;
  QHash<QString, QString> unsaved_;  // what was stored while the file has a problem
};

// Services are reached over https only; plain http is accepted for loopback addresses, where
// the local stand-ins run.
bool isSecureServiceUrl(const QUrl& url);

}  // namespace velto
