#include <gtest/gtest.h>

#include <QSet>

#include "TestSupport.h"
#include "pickers/FocusField.h"

namespace velto {
namespace {

TEST(FocusField, EveryFieldHasItsOwnName) {
  QSet<QString> names;
  for (const FocusField field : {FocusField::textEditor, FocusField::voicePopover,
                                 FocusField::contextPopover, FocusField::editReview}) {
    const QString name = enumName(field);
    EXPECT_FALSE(name.isEmpty());
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 4);
  EXPECT_EQ(enumName(FocusField::contextPopover), QStringLiteral("contextPopover"));
}

}  // namespace
}  // namespace velto
