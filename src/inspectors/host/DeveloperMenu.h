#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

#include "inspectors/host/DeveloperFlags.h"

class QAction;
class QMenu;
class QWidget;

namespace velto {

class NotificationCenter;
class Settings;

// The "Developer" submenu at the end of the tray menu (or of the main window's menu bar when
// there is no tray): one item per developer tool. "Streaming Inspector" posts
// "showStreamingDebugWindow"; each other tool connects its own item. An item with nothing
// connected is shown disabled. --dev-inspector runs the same actions through open().
class DeveloperMenu : public QObject {
  Q_OBJECT

 public:
  // The setting that shows the menu without a flag ("true").
  static constexpr auto kSettingKey = "developer/menu";

  // Whether the menu is there: --dev-tools, --dev-inspector or the setting. A default start
  // keeps the menu without it.
  static bool isPresent(const DeveloperOptions& options, const Settings& settings);
  // "Streaming Inspector", "Attributed-String Inspector", "Document Inspector", "Redline Editor".
  static QString itemTitle(DeveloperInspector inspector);

  explicit DeveloperMenu(NotificationCenter& notifications, QObject* parent = nullptr);

  // What choosing the tool's item does (replacing what it did); menus made before follow.
  void connectItem(DeveloperInspector inspector, std::function<void()> action);
  bool isConnected(DeveloperInspector inspector) const;
  // Runs the tool's action, as choosing its item does; a tool without one is logged.
  void open(DeveloperInspector inspector);

  // A new "Developer" menu with the four items, for the caller to add and own.
  QMenu* createMenu(QWidget* parent = nullptr);

 private:
  QHash<DeveloperInspector, std::function<void()>> actions_;
  QList<QPair<DeveloperInspector, QPointer<QAction>>> items_;
};

}  // namespace velto
