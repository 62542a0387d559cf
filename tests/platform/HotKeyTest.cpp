#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/HotKeyService.h"
#include "platform/sim/SimHotKeyService.h"

namespace velto {
namespace {

TEST(HotKey, TakesOneKeyWithCtrlAltOrMetaFromTheSetting) {
  const std::vector<std::pair<QString, std::optional<HotKey>>> cases{
      {QStringLiteral("Ctrl+Shift+Y"), HotKey::defaultToggle()},
      {QStringLiteral("Alt+F2"), HotKey{Qt::Key_F2, Qt::AltModifier}},
      {QStringLiteral("Meta+Space"), HotKey{Qt::Key_Space, Qt::MetaModifier}},
      {QStringLiteral("ctrl+shift+y"), HotKey::defaultToggle()},
      {QString(), std::nullopt},
      {QStringLiteral("Y"), std::nullopt},
      {QStringLiteral("Shift+Y"), std::nullopt},
      {QStringLiteral("Ctrl+"), std::nullopt},
      {QStringLiteral("Ctrl+Shift+Y, Ctrl+X"), std::nullopt},
      {QStringLiteral("Ctrl+Keypad+1"), std::nullopt},
      {QStringLiteral("Ctrl+Nonsense"), std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(HotKey::parse(text), expected) << text.toStdString();
  }
  EXPECT_EQ(HotKey::defaultToggle().text(), QStringLiteral("Ctrl+Shift+Y"));
}

TEST(SimHotKeyService, RunsTheActionOfTheRegisteredKeyOrRefuses) {
  SimHotKeyService hotKeys;
  int actions = 0;
  EXPECT_FALSE(hotKeys.release());
  ASSERT_TRUE(hotKeys.registerHotKey(HotKey::defaultToggle(), [&] { ++actions; }));
  EXPECT_TRUE(hotKeys.release());
  EXPECT_EQ(actions, 1);

  hotKeys.refusal = HotKeyError::Kind::inUse;
  const auto refused = hotKeys.registerHotKey(HotKey::defaultToggle(), [] {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().description(),
            QStringLiteral("Ctrl+Shift+Y is in use by another application"));
}

}  // namespace
}  // namespace velto
