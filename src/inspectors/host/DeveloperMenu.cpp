/*
 * Keeps one action per developer tool and builds menus whose items run those actions through
 * open(). connectItem stores or replaces an action and updates the enabled state of every item
 * already made, which createMenu records in items_ as guarded pointers. The constructor connects
 * only the streaming tool, to a notification post. An empty std::function counts as not connected:
 * its item is disabled, and open() logs a warning instead of calling it.
 */
#include "inspectors/host/DeveloperMenu.h"

#include <QMenu>
#include <QVariant>

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "core/Settings.h"
#include "inspectors/host/LogLines.h"

namespace velto {

using namespace Qt::StringLiterals;

// Any one of the three is enough; the setting counts only when it converts to true.
bool DeveloperMenu::isPresent(const DeveloperOptions& options, const Settings& settings) {
  return options.devTools || !options.inspectors.isEmpty() ||
         QVariant(settings.value(kSettingKey)).toBool();
}

QString DeveloperMenu::itemTitle(DeveloperInspector inspector) {
  switch (inspector) {
    case DeveloperInspector::streaming:
      return u"Streaming Inspector"_s;
    case DeveloperInspector::attributedString:
      return u"Attributed-String Inspector"_s;
    case DeveloperInspector::document:
      return u"Document Inspector"_s;
    case DeveloperInspector::redlineEditor:
      return u"Redline Editor"_s;
  }
  // Reached only by a value outside the enum, which gets an empty title.
  return {};
}

DeveloperMenu::DeveloperMenu(NotificationCenter& notifications, QObject* parent) : QObject(parent) {
  // The lambda holds the notification centre by reference, so the centre must outlive this menu.
  connectItem(DeveloperInspector::streaming,
              [&notifications] { notifications.post(notification::kShowStreamingDebugWindow); });
}

void DeveloperMenu::connectItem(DeveloperInspector inspector, std::function<void()> action) {
  const bool connected = static_cast<bool>(action);
  actions_.insert(inspector, std::move(action));
  // An item whose menu is gone reads as null through its QPointer and is skipped.
  for (const auto& [kind, item] : items_) {
    if (kind == inspector && item) item->setEnabled(connected);
  }
}

bool DeveloperMenu::isConnected(DeveloperInspector inspector) const {
  // value() gives an empty function for a tool never connected, so that tool reads as not
  // connected.
  return static_cast<bool>(actions_.value(inspector));
}

void DeveloperMenu::open(DeveloperInspector inspector) {
  // Taken by value, so the action keeps running even if it replaces itself through connectItem.
  const auto action = actions_.value(inspector);
  if (!action) {
    Log::write(developer_log::notAvailable(itemTitle(inspector)));
    return;
  }
  action();
}

QMenu* DeveloperMenu::createMenu(QWidget* parent) {
  auto* menu = new QMenu(u"Developer"_s, parent);
  for (const DeveloperInspector inspector : kDeveloperInspectors) {
    QAction* item = menu->addAction(itemTitle(inspector));
    item->setEnabled(isConnected(inspector));
    // The menu object is the connection's context, so the connection ends when it is destroyed.
    connect(item, &QAction::triggered, this, [this, inspector] { open(inspector); });
    // Entries are kept for every menu made, including ones deleted later; connectItem skips those.
    items_.append({inspector, item});
  }
  return menu;
}

}  // namespace velto
