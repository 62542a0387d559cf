#pragma once

#include <QObject>

#include "notifications/NavigationPage.h"

namespace velto {

// The page selected in the native navigation, for the views that show it; home at first.
class NavigationStateManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(velto::NavigationPage selectedPage READ selectedPage WRITE setSelectedPage NOTIFY
                 selectedPageChanged)

 public:
  explicit NavigationStateManager(QObject* parent = nullptr) : QObject(parent) {}

  NavigationPage selectedPage() const { return selectedPage_; }
  void setSelectedPage(NavigationPage page);

 signals:
  void selectedPageChanged(velto::NavigationPage page);

 private:
  NavigationPage selectedPage_ = NavigationPage::home;
};

}  // namespace velto
