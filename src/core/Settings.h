#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QSettings;

namespace velto {

// The user's settings (an INI file), with compiled-in defaults for every key.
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
};

// Services are reached over https only; plain http is accepted for loopback addresses, where
// the local stand-ins run.
bool isSecureServiceUrl(const QUrl& url);

}  // namespace velto
