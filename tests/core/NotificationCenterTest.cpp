/*
 * Tests NotificationCenter's delivery by name and the tie between an observer and its QObject
 * context. Observers register a callback under a name with observe, and post delivers to them with
 * an optional object and userInfo map.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/NotificationCenter.h"

namespace velto {
namespace {

TEST(NotificationCenter, DeliversOnlyTheObservedNameWithObjectAndUserInfo) {
  NotificationCenter center;
  QObject context;
  QList<Notification> received;
  // The observer lives only as long as context and receives only notifications posted under this
  // name.
  center.observe(QStringLiteral("EditNavigationOccurred"), &context,
                 [&](const Notification& n) { received.append(n); });

  // No observer is registered for this name, so nothing is received from it.
  center.post(QStringLiteral("VoicesChanged"));
  center.post(QStringLiteral("EditNavigationOccurred"), QStringLiteral("object"),
              {{QStringLiteral("direction"), QStringLiteral("next")}});

  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received[0].object.toString(), QStringLiteral("object"));
  EXPECT_EQ(received[0].userInfo.value(QStringLiteral("direction")).toString(),
            QStringLiteral("next"));
}

TEST(NotificationCenter, ObserverEndsWithItsContext) {
  NotificationCenter center;
  int calls = 0;
  auto context = std::make_unique<QObject>();
  center.observe(QStringLiteral("closeFloatingWindow"), context.get(),
                 [&](const Notification&) { ++calls; });
  center.post(QStringLiteral("closeFloatingWindow"));
  // Destroying the context drops the observer, so the second post calls nothing and the count
  // stays 1.
  context.reset();
  center.post(QStringLiteral("closeFloatingWindow"));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace velto
