#include "core/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>
#include <array>
#include <utility>

#include "SettingsDefaults.h"

namespace velto {
namespace {

constexpr auto kDefaultExcludedWindowClasses =
    "xterm,uxterm,gnome-terminal,gnome-terminal-server,konsole,kitty,alacritty,urxvt,rxvt,"
    "xfce4-terminal,tilix,terminator,wezterm,org.wezfurlong.wezterm,foot,st,st-256color,sakura,"
    "lxterminal,qterminal,mate-terminal,terminology,guake,yakuake,tilda,emacs,gvim";

constexpr std::array<std::pair<const char*, const char*>, 7> kDefaults{{
    {Settings::kBackendBaseUrl, defaults::kBackendBaseUrl},
    {Settings::kAuthProjectUrl, defaults::kAuthProjectUrl},
    {Settings::kAuthAnonKey, defaults::kAuthAnonKey},
    {Settings::kAuthSignInSite, defaults::kAuthSignInSite},
    {Settings::kUpdatesFeedUrl, defaults::kUpdatesFeedUrl},
    {Settings::kToggleVeltoHotkey, defaults::kToggleVeltoHotkey},
    {Settings::kExcludedWindowClasses, kDefaultExcludedWindowClasses},
}};

QString defaultFor(const char* key) {
  for (const auto& [name, value] : kDefaults) {
    if (qstrcmp(name, key) == 0) {
      return QString::fromUtf8(value);
    }
  }
  return {};
}

QString unusableBecause(const QSettings& store) {
  const QString path = store.fileName();
  switch (store.status()) {
    case QSettings::NoError:
      return {};
    case QSettings::FormatError:
      return QStringLiteral(
          "it is not a settings file (lines of key=value under [section] "
          "headings)");
    case QSettings::AccessError:
      break;
  }
  if (QFileInfo(path).isDir()) return QStringLiteral("it is a folder, not a file");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return file.errorString();
  return QStringLiteral("it cannot be read");
}

}  // namespace

QString Settings::defaultFilePath() {
  const QString configured = qEnvironmentVariable("VELTO_CONFIG");
  if (!configured.isEmpty()) {
    return configured;
  }
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/velto/velto.conf");
}

Settings::Settings(const QString& filePath)
    : store_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {
  // QSettings parses a section when it is first asked for a key: asking for all of them tells
  // a file that does not parse now, not at some later read.
  store_->allKeys();
  if (const QString reason = unusableBecause(*store_); !reason.isEmpty()) {
    problem_ = reason;
  }
}

Settings::~Settings() = default;

QString Settings::filePath() const {
  return store_->fileName();
}

QString Settings::value(const char* key) const {
  const QString name = QString::fromLatin1(key);
  if (const auto unsaved = unsaved_.constFind(name); unsaved != unsaved_.cend()) return *unsaved;
  return store_->value(name, defaultFor(key)).toString();
}

void Settings::setValue(const char* key, const QString& value) {
  if (problem_) {
    unsaved_.insert(QString::fromLatin1(key), value);
    return;
  }
  store_->setValue(QString::fromLatin1(key), value);
  store_->sync();
}

QUrl Settings::backendBaseUrl() const {
  return QUrl(value(kBackendBaseUrl));
}
QString Settings::authProjectUrl() const {
  return value(kAuthProjectUrl);
}
QString Settings::authAnonKey() const {
  return value(kAuthAnonKey);
}
QUrl Settings::authSignInSite() const {
  return QUrl(value(kAuthSignInSite));
}
QUrl Settings::updatesFeedUrl() const {
  return QUrl(value(kUpdatesFeedUrl));
}
QString Settings::toggleVeltoHotkey() const {
  return value(kToggleVeltoHotkey);
}

QStringList Settings::excludedWindowClasses() const {
  // An INI value with commas reads back as a list.
  const QVariant stored = store_->value(QString::fromLatin1(kExcludedWindowClasses),
                                        defaultFor(kExcludedWindowClasses));
  const QStringList names = stored.typeId() == QMetaType::QStringList
                                ? stored.toStringList()
                                : stored.toString().split(u',', Qt::SkipEmptyParts);
  QStringList classes;
  for (const QString& name : names)
    classes.append(name.trimmed().toLower());
  return classes;
}

bool isSecureServiceUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) {
    return false;
  }
  if (url.scheme() == QLatin1String("https")) {
    return true;
  }
  if (url.scheme() != QLatin1String("http")) {
    return false;
  }
  const QString host = url.host();
  return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

}  // namespace velto
