#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <optional>

#include "platform/AppearanceMonitor.h"

namespace velto {

// The desktop's colour scheme from the desktop portal's settings
// (org.freedesktop.appearance color-scheme: 1 dark, 2 light, 0 no preference), read once
// without blocking and followed through SettingChanged. With no preference or no portal the
// application palette's window colour decides.
class PortalAppearanceMonitor final : public QObject, public AppearanceMonitor {
  Q_OBJECT

 public:
  explicit PortalAppearanceMonitor(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   QObject* parent = nullptr);

  Appearance appearance() const override;
  // True once the portal has answered the first read (or failed to).
  bool settled() const { return settled_; }

  // The scheme's value as the portal sends it (a uint32, possibly wrapped in variants).
  static std::optional<Appearance> fromScheme(const QVariant& value);
  static Appearance fromApplicationPalette();

 signals:
  void settledChanged();

 private slots:
  void settingChanged(const QDBusMessage& change);

 private:
  void read(const QString& method);
  void setScheme(std::optional<Appearance> scheme);

  QDBusConnection bus_;
  std::optional<Appearance> scheme_;
  bool settled_ = false;
};

}  // namespace velto
