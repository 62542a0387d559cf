#pragma once

#include <QString>
#include <memory>

#include "app/AppDelegate.h"
#include "capture/AccessibilityManager.h"
#include "capture/PermissionsManager.h"
#include "capture/ScreenshotManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "data/LibraryManager.h"
#include "data/VeltoHistoryManager.h"
#include "data/VoiceManager.h"
#include "prompt/review/EditReviewWindowController.h"
#include "prompt/window/FloatingWindowController.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"
#include "service/HostedSignInPages.h"
#include "service/OnboardingManager.h"
#include "service/UsageManager.h"

namespace velto {

class AccessibilityBus;
class Clipboard;
class FocusProbe;
class HotKeyService;
class KeySender;
class LoginItemService;
class PermissionProbe;
class ScreenCapture;
class SecretStore;
class UrlOpener;
class WindowPlacement;
class Scheduler;

// The desktop as the services use it: its ports. The program passes the real implementations,
// tests may pass simulated ones; they must outlive the services.
struct DesktopPorts {
  SecretStore& secrets;
  UrlOpener& browser;
  Clipboard& clipboard;
  KeySender& keys;
  FocusProbe& focus;
  PermissionProbe& permissions;
  ScreenCapture& screen;
  HotKeyService& hotKeys;
  LoginItemService& loginItem;
  WindowPlacement& windows;  // Velto's floating windows on every desktop
  // The desktop's accessibility bus; none is a desktop where no bus answers.
  AccessibilityBus* accessibilityBus = nullptr;
};

// The program's shared objects, built once and in dependency order over the settings (a file's
// of their own, or the whole program's) and the desktop's ports: the account and the backend
// client, onboarding, the hosted sign-in pages, the library, the capture of the target window, the
// screenshots, the notification centre, the delegate (links, hot key, login item), the review panel
// and the prompt window, which opens on "showFloatingWindow". Nothing is sent or read before the
// event loop runs (the account restores its session on a later turn). The views' delays go through
// the scheduler (the program's own unless a test hands in another).
class AppServices {
 public:
  explicit AppServices(DesktopPorts desktop,
                       const QString& settingsFile = Settings::defaultFilePath());
  AppServices(DesktopPorts desktop, const QString& settingsFile, Scheduler& scheduler);
  // Over settings the caller keeps (the whole program's, which its updater shares).
  AppServices(DesktopPorts desktop, Settings& settings, Scheduler& scheduler);
  ~AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  Settings& settings() { return settings_; }
  const DesktopPorts& desktop() const { return desktop_; }
  PermissionsManager& permissionsManager() { return permissionsManager_; }
  AuthenticationManager& account() { return account_; }
  BackendAPIClient& backend() { return backend_; }
  OnboardingManager& onboarding() { return onboarding_; }
  HostedSignInPages& signInPages() { return signInPages_; }
  LibraryManager& library() { return library_; }
  VoiceManager& voices() { return voices_; }
  VeltoHistoryManager& history() { return history_; }
  UsageManager& usage() { return usage_; }
  const QStringList& excludedWindowClasses() const { return excludedWindowClasses_; }
  StoredFocusManager& storedFocus() { return storedFocus_; }
  AccessibilityManager& capture() { return capture_; }
  TargetWindow& targetWindow() { return targetWindow_; }
  NotificationCenter& notifications() { return notifications_; }
  ScreenshotManager& screenshots() { return screenshots_; }
  AppDelegate& delegate() { return delegate_; }
  EditReviewWindowController& editReview() { return editReview_; }
  FloatingWindowController& promptWindow() { return promptWindow_; }

 private:
  AppServices(DesktopPorts desktop, const QString* settingsFile, Settings* settings,
              Scheduler& scheduler);

  // In construction order: each member is built from those above it.
  std::unique_ptr<Settings> ownSettings_;  // none when the caller keeps the settings
  Settings& settings_;
  DesktopPorts desktop_;
  // The setting's window classes never driven, else the table of applications' own.
  QStringList excludedWindowClasses_;
  NotificationCenter notifications_;
  PermissionsManager permissionsManager_;
  AuthenticationManager account_;
  BackendAPIClient backend_;
  OnboardingManager onboarding_;
  HostedSignInPages signInPages_;
  LibraryManager library_;
  VoiceManager voices_;
  VeltoHistoryManager history_;
  UsageManager usage_;
  StoredFocusManager storedFocus_;
  AccessibilityManager capture_;
  TargetWindow targetWindow_;
  ScreenshotManager screenshots_;
  AppDelegate delegate_;
  EditReviewWindowController editReview_;
  FloatingWindowController promptWindow_;
};

}  // namespace velto
