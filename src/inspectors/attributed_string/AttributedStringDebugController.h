#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <optional>

#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "core/AttributedText.h"
#include "inspectors/attributed_string/AttributedStringDebugView.h"
#include "inspectors/host/DeveloperWindowHost.h"

namespace velto {

class AccessibilityManager;
class BackendAPIClient;
class Clipboard;
class FocusProbe;
class KeySender;
class NotificationCenter;
class PermissionProbe;
class Scheduler;
class ScreenshotManager;

// What the attributed-string inspector drives: the desktop's ports and the capture, and the
// window classes it never stores (as the prompt window's stored focus is told).
struct AttributedStringInspectorDesktop {
  Clipboard& clipboard;
  KeySender& keys;
  FocusProbe& focus;
  PermissionProbe& permissions;
  AccessibilityManager& capture;
  QStringList excludedWindowClasses;
};

// Opens the attributed-string inspector whenever "showAttributedStringDebugWindow" is posted:
// it stores the focused element, captures its field with the caret and shows what it read in a
// new window (with a new view and model, on its first tab) in place of the one before, after a
// failed capture too. The stored element is the inspector's own, never the prompt window's, so
// a prompt session's write-back cannot go into the field the inspector read; Capture Text
// reads that element again. A post that comes while its capture runs is ignored. The
// composition root makes it at start-up and keeps it for the whole run.
class AttributedStringDebugController : public QObject {
  Q_OBJECT

 public:
  AttributedStringDebugController(NotificationCenter& notifications,
                                  AttributedStringInspectorDesktop desktop,
                                  BackendAPIClient& backend, ScreenshotManager& screenshots,
                                  Scheduler& scheduler, QObject* parent = nullptr);
  ~AttributedStringDebugController() override;

  // The Developer menu's item and --dev-inspector: posts the notification once `delay` has
  // passed, so that the developer can put the focus into the field to inspect first.
  void postAfter(std::chrono::seconds delay);

  // The notification's handler.
  QCoro::Task<> showWindow();

  // The window shown last, also once the user closed it; null before the first show.
  QWidget* window() const { return host_.window(); }
  AttributedStringDebugView* view() const { return view_; }
  const std::optional<AttributedText>& currentAttributedString() const {
    return currentAttributedString_;
  }
  std::optional<qsizetype> cursorPosition() const { return cursorPosition_; }
  StoredFocusManager& storedFocus() { return storedFocus_; }
  bool isCapturing() const { return capturing_; }

 signals:
  // A show has ended with its window on screen.
  void windowShown();

 private:
  QWidget* createWindow(const std::optional<AttributedText>& text, std::optional<qsizetype> caret);

  NotificationCenter& notifications_;
  AttributedStringInspectorDesktop desktop_;
  BackendAPIClient& backend_;
  ScreenshotManager& screenshots_;
  Scheduler& scheduler_;
  StoredFocusManager storedFocus_;
  TargetWindow target_;
  DeveloperWindowHost host_;
  QPointer<AttributedStringDebugView> view_;
  std::optional<AttributedText> currentAttributedString_;
  std::optional<qsizetype> cursorPosition_;
  bool capturing_ = false;
};

}  // namespace velto
