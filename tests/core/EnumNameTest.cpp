#include <gtest/gtest.h>

#include "core/EnumName.h"

namespace velto {
namespace {

// Qt's own Q_ENUM_NS stands in for ours: the helper reads any registered enumeration.
TEST(EnumName, NamesOnlyDeclaredEnumeratorsAndReadsOnlyExactNames) {
  EXPECT_EQ(enumName(Qt::Wednesday), QStringLiteral("Wednesday"));
  EXPECT_TRUE(enumName(static_cast<Qt::DayOfWeek>(0)).isEmpty()) << "no enumerator has 0";

  const std::pair<QString, std::optional<Qt::DayOfWeek>> cases[] = {
      {QStringLiteral("Sunday"), Qt::Sunday},
      {QStringLiteral("sunday"), std::nullopt},
      {QStringLiteral("Qt::Sunday"), std::nullopt},
      {QStringLiteral(" Sunday"), std::nullopt},
      {QStringLiteral("Sun"), std::nullopt},
      {QStringLiteral("7"), std::nullopt},
      {QString(), std::nullopt},
  };
  for (const auto& [name, day] : cases)
    EXPECT_EQ(enumFromName<Qt::DayOfWeek>(name), day) << name.toStdString();

  const QList<Qt::DayOfWeek> days = enumValues<Qt::DayOfWeek>();
  ASSERT_EQ(days.size(), 7);
  EXPECT_EQ(days.first(), Qt::Monday);
  EXPECT_EQ(days.last(), Qt::Sunday);
}

}  // namespace
}  // namespace velto
