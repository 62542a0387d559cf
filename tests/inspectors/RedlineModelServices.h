#pragma once

#include <QTemporaryDir>
#include <chrono>

#include "FakeTokenProvider.h"
#include "StandIn.h"
#include "capture/ScreenshotManager.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimScreenCapture.h"
#include "service/BackendAPIClient.h"

namespace velto::test {

// What the inspector's redline chat model stands on in the tests: the stand-in backend with a
// client signed in to it, and the simulated desktop with its clipboard and a screen for the
// screenshots. A fixture derives from it and builds its model over `backend` and `screenshots`.
struct RedlineModelServices {
  standin::StandIn standIn{standin::StandIn::Options{.eventGap = std::chrono::milliseconds(1)}};
  FakeTokenProvider tokens{QString::fromStdString(standIn.testToken())};
  BackendAPIClient backend{QUrl(QString::fromStdString(standIn.apiBaseUrl())), tokens};
  QTemporaryDir screenshotRoot;
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  SimScreenCapture screen;
  ScreenshotManager screenshots{screen, desktop, screenshotRoot.filePath(QStringLiteral("shots"))};
};

}  // namespace velto::test
