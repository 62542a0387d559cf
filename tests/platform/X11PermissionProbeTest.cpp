#include <gtest/gtest.h>

#include "platform/x11/X11PermissionProbe.h"

namespace velto {
namespace {

TEST(X11PermissionProbeTest, GrantsBothOnAnX11DisplayWithXTestAndAWindowManager) {
  X11PermissionProbe probe;
  EXPECT_TRUE(probe.isAccessibilityGranted());
  EXPECT_TRUE(probe.isScreenRecordingGranted());
}

}  // namespace
}  // namespace velto
