#pragma once

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>

#include "FakeScheduler.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "app/Program.h"
#include "core/Scheduler.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/MemoryLoginItemService.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "platform/sim/RecordingWindowPlacement.h"
#include "platform/sim/SimAppearanceMonitor.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimHotKeyService.h"
#include "platform/sim/SimScreenCapture.h"
#include "service/AuthSession.h"
#include "updates/sim/RecordingUpdateUserDriver.h"
#include "workspace/WebEngineModule.h"

namespace velto::test {

// The program as `main` builds it, over a simulated desktop, with its settings in a private
// folder with its state. Unless given one, the desktop has no web engine: the workspace shows that
// it could not be started.
struct SimulatedProgram {
  QTemporaryDir folder;
  MemorySecretStore secrets;
  RecordingUrlOpener browser;
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  SimScreenCapture screen;
  SimHotKeyService hotKeys;
  MemoryLoginItemService loginItem;
  RecordingWindowPlacement windows;
  SimAppearanceMonitor appearance;
  RecordingUpdateUserDriver updateAlerts;
  std::unique_ptr<Program> program;
  // Keys that reach the desktop through another sender first (none: straight to the desktop).
  KeySender* keys = nullptr;
  // The keyring (none: `secrets`).
  SecretStore* keyring = nullptr;
  // The workspace's engine (none: the desktop has no web engine).
  std::function<Result<WebPageFactory*>()> webEngine;
  // Where the program's delays go: the test's clock (none: the event loop's,
  // QtScheduler::shared()).
  FakeScheduler* scheduler = nullptr;

  QString settingsFile() const { return folder.filePath(QStringLiteral("velto.conf")); }
  QString stateFile() const { return folder.filePath(QStringLiteral("state/velto/state.conf")); }

  // Settings that send the program to these services: the auth project (its sign-in pages there
  // too) and the backend, e.g. the stand-in's or a gate's in front of it.
  void useServices(const QString& authUrl, const QString& anonKey, const QString& backendUrl) {
    writeSetting(settingsFile(), Settings::kAuthProjectUrl, authUrl);
    writeSetting(settingsFile(), Settings::kAuthAnonKey, anonKey);
    writeSetting(settingsFile(), Settings::kAuthSignInSite, authUrl);
    writeSetting(settingsFile(), Settings::kBackendBaseUrl, backendUrl);
  }
  void useStandIn(const standin::StandIn& standIn) {
    useServices(QString::fromStdString(standIn.baseUrl()),
                QString::fromStdString(standIn.anonKey()),
                QString::fromStdString(standIn.apiBaseUrl()));
  }

  // The session an earlier run left in the keyring, minted by the stand-in for its user, the
  // access token valid for `lifetime` (in the past when negative).
  AuthSession storeSession(standin::StandIn& standIn, const std::string& userId,
                           const QString& email,
                           std::chrono::seconds lifetime = std::chrono::hours(1)) {
    const auto minted = standIn.mintSession(userId, lifetime);
    const AuthSession session{QString::fromStdString(minted.accessToken),
                              QString::fromStdString(minted.refreshToken), minted.expiresAt,
                              AuthUser{QString::fromStdString(userId), email}};
    secrets.insert(QStringLiteral("session"),
                   QString::fromUtf8(QJsonDocument(session.toJson()).toJson()));
    return session;
  }

  DesktopPorts ports() {
    KeySender& sender = keys ? *keys : static_cast<KeySender&>(desktop);
    SecretStore& store = keyring ? *keyring : static_cast<SecretStore&>(secrets);
    return {store,  browser, clipboard, sender,  desktop, desktop,
            screen, hotKeys, loginItem, windows, &desktop};
  }
  ProgramPorts programPorts() {
    if (webEngine) return {appearance, updateAlerts, webEngine};
    return {appearance, updateAlerts, [] {
              return Result<WebPageFactory*>(
                  fail(WebEngineModuleError{QStringLiteral("No web engine in this test")}));
            }};
  }

  // Builds the program (again) over the same desktop and settings.
  Program& start(CommandLine commandLine = {}, Program::Options options = {}) {
    program.reset();
    options.settingsFile = settingsFile();
    options.stateFile = stateFile();
    options.version = QVersionNumber(1, 0, 0);
    program = std::make_unique<Program>(
        ports(), programPorts(), std::move(commandLine),
        scheduler ? static_cast<Scheduler&>(*scheduler) : QtScheduler::shared(),
        std::move(options));
    return *program;
  }
  AppServices& services() { return program->services(); }

  // The program started as a user who signed in and was onboarded in an earlier run, against the
  // stand-in: whether it is signed in with its hot key taken within ten seconds.
  bool startSignedIn(standin::StandIn& standIn) {
    useStandIn(standIn);
    standIn.setOnboardingCompleted(standin::StandIn::kTestUserId, true);
    storeSession(standIn, standin::StandIn::kTestUserId, QStringLiteral("test@velto.invalid"));
    start().start(nullptr);
    return QTest::qWaitFor(
        [&] {
          if (scheduler) scheduler->runPending();
          return services().account().isAuthenticated() && hotKeys.registered;
        },
        10000);
  }
};

}  // namespace velto::test
