#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "chat_model/ChatState.h"
#include "chat_model/RedlineDocument.h"
#include "prompt/keys/PromptKeys.h"

class QWidget;

namespace velto {

class ChatViewModel;
class EditReviewViewModel;
class EditReviewWindow;
class FocusProbe;
class Scheduler;
class WindowPlacement;

// The one review panel of the program, made by the composition root. It follows the newest chat
// session from observe() until stopObserving(): the panel shows beside the prompt window when
// the session publishes a redline with edits other than the last one shown, and hides when the
// redline goes away or the session returns to idle. The panel's buttons are asked of the observer
// (reviewRequested), and its keys are the prompt flow's: the controller itself moves and decides
// nothing. Showing and hiding in answer to the session happen on a later turn of the event loop.
class EditReviewWindowController : public QObject {
  Q_OBJECT

 public:
  static constexpr int kGap = 10;  // between the panel and the prompt window

  EditReviewWindowController(Scheduler& scheduler, FocusProbe& focus, WindowPlacement& placement,
                             QObject* parent = nullptr);
  ~EditReviewWindowController() override;

  // Follows the session (in place of any other), the panel standing beside the prompt window.
  void observe(const std::shared_ptr<ChatViewModel>& session, QWidget* promptWindow);
  // Ends the observation; the panel stays as it is.
  void stopObserving();

  // Gives the panel fresh content for the session and brings it up beside the prompt window
  // (which moves sideways to make room where the screen holds both side by side), or centred on
  // the screen without one. The panel stays inside the work area of its screen.
  void show(const std::shared_ptr<ChatViewModel>& session, QWidget* promptWindow);
  // Takes the panel down and releases its content; the observation goes on.
  void hide();
  // The prompt window collapsed or expanded its document: a panel in use goes out of sight or
  // comes back with the focus, its content kept; either may come twice in a row.
  void orderOut();
  void orderFront();

  EditReviewWindow* window() const { return window_.get(); }
  EditReviewViewModel* viewModel() const { return viewModel_.get(); }
  // The observer's note in the footer of the panel in use (empty: none); the next content starts
  // without one.
  void setNote(const QString& note);
  // The summary's words while nothing is accepted, for the flow to say at a Ctrl+Return then.
  static QString nothingAcceptedText();

  // Where the panel's top-left corner goes beside a prompt window, in screen coordinates, on a
  // screen whose available area is `visible` (none: no clamping): left of the prompt window with
  // its bottom at the window's vertical centre; on the right when the left edge would leave the
  // screen; at the screen's edge on the roomier side when that passes its right edge too; kept
  // inside it vertically.
  static QPoint placement(const QRect& prompt, const QSize& panel,
                          const std::optional<QRect>& visible);
  // Where the prompt window's top-left corner goes so that the panel fits beside it: moved
  // sideways just enough when neither side has room but the area holds both side by side; where
  // it is otherwise.
  static QPoint roomBeside(const QRect& prompt, const QSize& panel, const QRect& visible);

 signals:
  // A button of the panel asks for a move or a decision.
  void reviewRequested(velto::PromptKeys::Action action);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void handleRedlineDocumentChange(const std::weak_ptr<ChatViewModel>& session,
                                   const QPointer<QWidget>& promptWindow);
  void handleChatStateChange(ChatState state);
  void positionNextTo(QWidget* promptWindow);
  void centerOnScreen();
  void track(QWidget* promptWindow);
  void stopTracking();
  void followPromptWindow();
  void cleanup();

  Scheduler& scheduler_;
  FocusProbe& focus_;
  WindowPlacement& placement_;

  std::unique_ptr<EditReviewWindow> window_;  // made by the first show, kept
  std::unique_ptr<EditReviewViewModel> viewModel_;
  QPointer<QWidget> trackedPromptWindow_;
  // The panel's bottom-left corner from the prompt window's top-left one, taken when tracking
  // starts: the panel stands on its bottom edge.
  QPoint relativeOffset_;
  QList<QMetaObject::Connection> subscriptions_;
  std::weak_ptr<ChatViewModel> observedChatViewModel_;
  std::optional<RedlineDocument> previousRedlineDocument_;
};

}  // namespace velto
