#include "core/Settings.h"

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
    : store_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

Settings::~Settings() = default;

QString Settings::filePath() const {
  return store_->fileName();
}

QString Settings::value(const char* key) const {
  return store_->value(QString::fromLatin1(key), defaultFor(key)).toString();
}

void Settings::setValue(const char* key, const QString& value) {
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
