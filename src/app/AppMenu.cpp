#include "app/AppMenu.h"

#include "service/AuthenticationManager.h"

namespace velto {

AppMenu::AppMenu(AuthenticationManager& account, HotKey startShortcut, Actions actions,
                 QWidget* parent)
    : QMenu(QStringLiteral("Velto"), parent),
      account_(account),
      startShortcut_(startShortcut),
      actions_(std::move(actions)) {
  connect(&account_, &AuthenticationManager::isAuthenticatedChanged, this, &AppMenu::rebuild);
  rebuild();
}

QString AppMenu::startLine(const HotKey& shortcut) {
  // The key apart from the modifiers: it may be "+" itself.
  const QString key = QKeySequence(shortcut.key).toString(QKeySequence::NativeText);
  const QString all = shortcut.sequence().toString(QKeySequence::NativeText);
  QStringList keys = all.first(all.size() - key.size()).split(u'+', Qt::SkipEmptyParts);
  keys.append(key);
  return tr("%1 to Start!").arg(keys.join(QStringLiteral(" + ")));
}

QString AppMenu::unavailableLine(const QString& reason) {
  return tr("Shortcut unavailable: %1").arg(reason);
}

void AppMenu::setShortcutUnavailable(const QString& reason) {
  unavailable_ = reason;
  rebuild();
}

void AppMenu::setUpdateItem(QAction* item) {
  updateItem_ = item;
  rebuild();
}

void AppMenu::setTrailingMenu(QMenu* menu) {
  trailingMenu_ = menu;
  rebuild();
}

void AppMenu::rebuild() {
  // The update item and the trailing menu belong to their callers: take them out first.
  for (QAction* action : actions()) {
    if (action == updateItem_ || (trailingMenu_ && action == trailingMenu_->menuAction())) {
      removeAction(action);
    }
  }
  clear();
  const auto add = [this](const QString& text, const std::function<void()>& run) {
    QAction* action = addAction(text);
    if (run) connect(action, &QAction::triggered, this, [run] { run(); });
  };
  add(tr("Open Velto Workspace"), actions_.openWorkspace);
  addSeparator();
  if (updateItem_) addAction(updateItem_);
  add(tr("Open Permissions"), actions_.openPermissions);
  addSeparator();
  add(tr("Quit Velto Completely"), actions_.quit);
  if (account_.isAuthenticated()) add(tr("Sign Out"), actions_.signOut);
  addSeparator();
  addAction(unavailable_ ? unavailableLine(*unavailable_) : startLine(startShortcut_))
      ->setEnabled(false);
  if (trailingMenu_) {
    addSeparator();
    addMenu(trailingMenu_);
  }
}

}  // namespace velto
