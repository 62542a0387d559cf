#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace velto {

// The user's settings: an INI file they write by hand (`[section]` headings, `name = value`
// lines, `#` and `;` comment lines), with compiled-in defaults for every key. Velto only reads
// it: what it keeps for itself goes to its state file (StateFile). A symbolic link at the path
// is followed. A file that is there but cannot be used (it does not parse, is a folder, cannot
// be read, is a link that loops) is not used at all: problem() tells why, and the defaults apply.
class Settings {
 public:
  static constexpr auto kBackendBaseUrl = "backend/baseUrl";
  static constexpr auto kAuthProjectUrl = "auth/projectUrl";
  static constexpr auto kAuthAnonKey = "auth/anonKey";
  static constexpr auto kAuthSignInSite = "auth/signInSite";
  static constexpr auto kUpdatesFeedUrl = "updates/feedUrl";
  static constexpr auto kToggleVeltoHotkey = "hotkeys/toggleVelto";
  static constexpr auto kExcludedWindowClasses = "capture/excludedWindowClasses";

  // $VELTO_CONFIG when set, otherwise velto/velto.conf in the user's configuration folder (the
  // instance's folder: core/Instance.h).
  static QString defaultFilePath();

  explicit Settings(const QString& filePath = defaultFilePath());

  QString filePath() const { return filePath_; }
  // Why the file could not be used ("line 3 has no closing ] for its heading", "it is a folder,
  // not a file"), when it could not; a missing file is none: the defaults apply.
  const std::optional<QString>& problem() const { return problem_; }

  QUrl backendBaseUrl() const;
  QString authProjectUrl() const;
  QString authAnonKey() const;
  QUrl authSignInSite() const;
  QUrl updatesFeedUrl() const;
  QString toggleVeltoHotkey() const;
  // Window classes Velto never sends editing shortcuts to, lowercase, where the file lists them
  // (an empty list: none); nothing where it does not, and the capture's own list holds
  // (terminals and editors in which Ctrl+C, Ctrl+Z and the like mean something else).
  std::optional<QStringList> excludedWindowClasses() const;

  // The file's value of `key` ("section/name"), else its default (empty for a key without one).
  QString value(const char* key) const;
  bool contains(const char* key) const;

 private:
  QString filePath_;
  std::optional<QString> problem_;
  QHash<QString, QString> values_;
};

// Services are reached over https only; plain http is accepted for loopback addresses, where
// the local stand-ins run.
bool isSecureServiceUrl(const QUrl& url);

}  // namespace velto
