#include <gtest/gtest.h>

#include "core/EnumName.h"

namespace velto {
namespace {

// Qt's own Q_ENUM_NS stands in for ours: the helper reads any registered enumeration.
TEST(EnumName, NamesOnlyDeclaredEnumeratorsAndReadsOnlyExactNames) {
  EXPECT_EQ(enumName(Qt::Wednesday), QStringLiteral("Wednesday"));
  EXPECT_TRUE(enumName(static_cast<Qt::DayOfWeek>(0)).isEmpty()) << "no enumerator has 0";

  EXPECT_EQ(enumFromName<Qt::DayOfWeek>(u"Sunday"), Qt::Sunday);
  // Qt's own lookup would take the scoped name.
  for (const char* name : {"sunday", "Qt::Sunday", "DayOfWeek::Sunday", " Sunday", "Sun", "7", ""})
    EXPECT_EQ(enumFromName<Qt::DayOfWeek>(QString::fromLatin1(name)), std::nullopt) << name;

  const QList<Qt::DayOfWeek> days = enumValues<Qt::DayOfWeek>();
  ASSERT_EQ(days.size(), 7);
  EXPECT_EQ(days.first(), Qt::Monday);
  EXPECT_EQ(days.last(), Qt::Sunday);
}

}  // namespace
}  // namespace velto
