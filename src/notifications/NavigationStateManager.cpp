/*
 * Sets the selected page through the shared publish helper, with selectedPageChanged as its
 * signal.
 */
#include "notifications/NavigationStateManager.h"

#include "core/Published.h"

namespace velto {

void NavigationStateManager::setSelectedPage(NavigationPage page) {
  publish(this, selectedPage_, page, &NavigationStateManager::selectedPageChanged);
}

}  // namespace velto
