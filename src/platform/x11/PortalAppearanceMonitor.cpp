/*
 * Tracks the portal's colour-scheme setting: the constructor subscribes to SettingChanged before
 * sending the first read, so a change cannot slip in between. read() falls back from ReadOne to
 * Read, and either the answer or a change marks the monitor settled; setScheme() compares the
 * effective appearance before and after, so listeners hear only real changes. With no connected
 * bus it is settled at once and the palette decides.
 */
#include "platform/x11/PortalAppearanceMonitor.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPalette>

namespace velto {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kReadTimeoutMs = 2000;

}  // namespace

PortalAppearanceMonitor::PortalAppearanceMonitor(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
  if (!bus_.isConnected()) {
    settled_ = true;
    return;
  }
  bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
               SLOT(settingChanged(QDBusMessage)));
  read(QStringLiteral("ReadOne"));
}

void PortalAppearanceMonitor::read(const QString& method) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  call << kGroup << kKey;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kReadTimeoutMs), this);
  // The watcher is parented to this and deleted once answered; a retry with Read makes a second
  // watcher.
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](auto* watcher) {
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    if (reply.isError()) {
      // Portals before version 2 only have the deprecated Read.
      if (method == QLatin1String("ReadOne") && reply.error().type() == QDBusError::UnknownMethod) {
        read(QStringLiteral("Read"));
        return;
      }
    } else if (!settled_) {
      // A SettingChanged that came first is newer than this answer.
      setScheme(fromScheme(reply.value().variant()));
    }
    // Any other error also settles, leaving the scheme as it was and the palette to decide.
    settled_ = true;
    emit settledChanged();
  });
}

void PortalAppearanceMonitor::settingChanged(const QDBusMessage& change) {
  const QVariantList arguments = change.arguments();
  // Only the appearance group's color-scheme key matters; the portal's other settings are ignored.
  if (arguments.size() != 3 || arguments[0].toString() != kGroup ||
      arguments[1].toString() != kKey) {
    return;
  }
  // Settling here makes the later answer to the first read be ignored as older.
  settled_ = true;
  setScheme(fromScheme(arguments[2]));
}

void PortalAppearanceMonitor::setScheme(std::optional<Appearance> scheme) {
  const Appearance before = appearance();
  scheme_ = scheme;
  const Appearance after = appearance();
  // A scheme going from none to one that matches the palette changes nothing, so nothing is
  // notified.
  if (after != before) notify(after);
}

Appearance PortalAppearanceMonitor::appearance() const {
  return scheme_ ? *scheme_ : fromApplicationPalette();
}

std::optional<Appearance> PortalAppearanceMonitor::fromScheme(const QVariant& value) {
  QVariant inner = value;
  // Read answers a variant inside the variant; a reply may also carry it unmarshalled.
  for (int depth = 0; depth < 4; ++depth) {
    if (inner.canConvert<QDBusVariant>() &&
        inner.metaType() == QMetaType::fromType<QDBusVariant>()) {
      inner = inner.value<QDBusVariant>().variant();
    } else if (inner.metaType() == QMetaType::fromType<QDBusArgument>()) {
      QDBusVariant unwrapped;
      inner.value<QDBusArgument>() >> unwrapped;
      inner = unwrapped.variant();
    } else {
      break;
    }
  }
  bool ok = false;
  const uint scheme = inner.toUInt(&ok);
  if (!ok) return std::nullopt;
  // 0, any other number or a value that is not a number leave the palette to decide.
  if (scheme == 1) return Appearance::dark;
  if (scheme == 2) return Appearance::light;
  return std::nullopt;
}

Appearance PortalAppearanceMonitor::fromApplicationPalette() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return Appearance::light;
  // A window lightness below 128 (of 255) counts as dark; without a QGuiApplication there is no
  // palette, so light.
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Appearance::dark
                                                                              : Appearance::light;
}

}  // namespace velto
