#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <memory>
#include <optional>

#include "capture/AccessibilityManager.h"
#include "chat/ChatViewModel.h"
#include "core/AttributedText.h"
#include "core/Result.h"
#include "prompt/window/InputView.h"
#include "ui/FloatingWindow.h"

namespace velto {

class BackendAPIClient;
class EditReviewWindowController;
class FocusProbe;
class LibraryManager;
class NotificationCenter;
class PromptFlow;
class Scheduler;
class ScreenshotManager;
class StoredFocusManager;
class TargetWindow;
class VoiceManager;
class WindowPlacement;
struct Notification;

// What the prompt window controller works with, all made once by the composition root.
struct PromptWindowServices {
  NotificationCenter& notifications;
  Scheduler& scheduler;
  FocusProbe& focus;
  WindowPlacement& placement;
  StoredFocusManager& storedFocus;
  ScreenshotManager& screenshots;
  TargetWindow& target;
  BackendAPIClient& backend;
  LibraryManager& library;
  VoiceManager& voices;
  EditReviewWindowController& review;
};

// The one prompt window of the program. On "showFloatingWindow" it remembers the focused field,
// takes a screenshot of the screen of the window the user was typing in (the primary screen
// without one), makes a new chat session and a new window showing an InputView near the lower
// right of that screen, shows it without taking the focus, reads the field's document while the
// field keeps the focus, and then brings the window forward; the review panel follows the new
// session. The screenshot's file is written while the window shows: a request that takes it
// along waits for the file, and a file that cannot be written leaves the screenshot chip saying
// so. Escape (the flow's closeRequested) and
// closeWindow() close the window (the session's running stream goes on); the next show, and
// endSession(), end the session's request. The prompt
// view's submit becomes a request of the session, the prompt handed on as a value.
class FloatingWindowController : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMargin = 20;  // between the window and the right edge of the screen

  explicit FloatingWindowController(PromptWindowServices services, QObject* parent = nullptr);
  ~FloatingWindowController() override;

  // The hot key's request.
  void showWindow();
  void closeWindow();
  // The user the session was for has left: the window closes, and the session goes with its
  // running request.
  void endSession();
  // The input row's prompt goes to the session on the next turn, with the library node its
  // passages are read from.
  void handlePrompt(Prompt prompt);

  ui::FloatingWindow* window() const { return window_; }
  InputView* inputView() const { return inputView_; }
  const std::shared_ptr<ChatViewModel>& chatViewModel() const { return chatViewModel_; }
  // The road of the window shown, none without a window.
  PromptFlow* flow() const { return flow_.get(); }
  // The screenshot of the show, offered with the prompt; none without one, or once its file could
  // not be written.
  const std::optional<QUrl>& screenshotURL() const { return screenshotURL_; }
  // A show is running: from the hot key until the document is read.
  bool isShowing() const { return showing_; }

  // Where the window's top-left corner goes on a screen whose available area is `available`:
  // 20 from its right edge, its bottom a tenth of the area's height above the area's bottom;
  // kept inside the area.
  static QPointF position(const QRect& available, const QSize& window);

 signals:
  // The new window is on the screen (not yet active); the document is being read.
  void windowShown();
  // The show has ended: the document (or none) is in the session and the window is active.
  void captureFinished();

 private:
  QCoro::Task<> show();
  // A screenshot whose file could not be written leaves the window of its show saying so.
  QCoro::Task<> followSave(QFuture<bool> saved);
  void setupWindow(const QString& sourceApp);
  // On the screen of the window the user typed in (the primary one without it).
  void positionWindow(const std::optional<QRect>& typedIn);
  void activateWindow();
  void recordCapture(const Result<AccessibilityManager::Capture>& captured);

  PromptWindowServices services_;
  std::optional<QUrl> screenshotURL_;
  QPointer<ui::FloatingWindow> window_;
  QPointer<InputView> inputView_;
  std::shared_ptr<ChatViewModel> chatViewModel_;
  std::unique_ptr<PromptFlow> flow_;  // of the window shown
  bool showing_ = false;
};

}  // namespace velto
