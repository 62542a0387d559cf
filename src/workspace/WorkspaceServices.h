#pragma once

#include <QString>
#include <functional>

#include "workspace/BridgeEvents.h"

namespace velto {

class AppearanceMonitor;
class BridgeDispatcher;
class NotificationCenter;
class Scheduler;
class UrlOpener;

// What the workspace stands on; everything outlives it.
struct WorkspaceServices {
  AppearanceMonitor& appearance;
  NotificationCenter& notifications;
  UrlOpener& browser;
  BridgeEventSources events;
  // Puts the bridge's methods into each new store's table, in the order the page's requests
  // are compared with them.
  std::function<void(BridgeDispatcher&)> installMethods = {};
  // Where the store's later work goes (QtScheduler::shared() when none).
  Scheduler* scheduler = nullptr;
  // Where changes that could not be saved are kept, in files of their own (keepUnsavedChanges):
  // the instance's state folder. Empty: they are not kept.
  QString keptChangesFolder = {};
  // The page in the program's resources.
  QString pageFile = QStringLiteral(":/workspace-page/index.html");
};

}  // namespace velto
