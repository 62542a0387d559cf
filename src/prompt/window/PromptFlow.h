#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>

#include "capture/AccessibilityManager.h"
#include "core/Result.h"
#include "prompt/keys/PromptKeys.h"

class QKeyEvent;
class QWidget;

namespace velto {

class ChatViewModel;
class EditReviewWindowController;
class FocusProbe;
class InputView;
class Scheduler;
class TargetWindow;
namespace ui {
class FloatingWindow;
}

// One prompt session from the hot key to the window's close: it owns the session's road through
// the prompt window and the review panel, decides, and publishes through typed signals.
//
// clang-format off
//   capturing ─▶ idle ─submit─▶ composing ─▶ streaming ─┬─▶ reviewing ─apply─▶ applying ─▶ idle
//                 ▲ │                                    └─▶ failed ─submit / Retry─▶ composing
//                 │ └─Ctrl+R / Refresh─▶ refreshing ─▶ (idle | failed)
// clang-format on
//
// The focus owner is the part of the window that has the keys: the prompt editor, the review (the
// panel, or the preview whose edit was clicked), or an open picker. Whenever nothing else needs
// the keys, the editor has them; a window coming forward gives them back to their owner.
//
// The keys of the prompt window and of the panel are decided by one table (PromptKeys), which
// the flow asks from one event filter for the keys that reach its windows; an open picker keeps
// its own.
//
// The review position is the session's currentEditIndex, and the flow is the one that moves it:
// a click on an edit in the preview, the review keys and the panel's buttons ask, the flow
// decides and writes (the session itself only starts each new review at its first edit).
//
// Where nothing can happen, the window says why for a while (kNoteDuration): a key that cannot act
// now in the panel's footer when it was pressed there, else in the banner; a prompt that was
// refused (the month's limit, a document too long) as "Not sent" in the banner, at each send. A
// note goes early when the state changes.
class PromptFlow : public QObject {
  Q_OBJECT

 public:
  enum class State {
    capturing,
    idle,
    composing,
    streaming,
    reviewing,
    applying,
    refreshing,
    failed
  };
  Q_ENUM(State)
  using FocusOwner = PromptKeys::FocusOwner;
  using Action = PromptKeys::Action;
  enum class Step { next, previous };

  struct Parts {
    std::shared_ptr<ChatViewModel> session;
    ui::FloatingWindow* window;
    InputView* view;
    EditReviewWindowController& review;
    FocusProbe& focus;
    Scheduler& scheduler;
  };

  // How long a note of the window stays: long enough to read a short line.
  static constexpr std::chrono::milliseconds kNoteDuration{4000};

  explicit PromptFlow(Parts parts, QObject* parent = nullptr);
  ~PromptFlow() override;
  // The window closes: the flow lets go of the panel and of the keys at once (it may itself be
  // deleted later, as the close may come from a key it is handling).
  void end();

  State state() const { return state_; }
  FocusOwner focusOwner() const { return focusOwner_; }
  const std::shared_ptr<ChatViewModel>& session() const { return session_; }

  // The show's capture: the window comes up without the focus (shown()), the field, which keeps
  // it, is read, what was read lands in the session (also when the window closed meanwhile:
  // the session outlives the flow), and the window comes forward with the keys. Gives back what
  // was read.
  QCoro::Task<Result<AccessibilityManager::Capture>> capture(TargetWindow& target);

  // Intents of the views.
  // Reads the field again while idle (or after a failure), then gives the keys back to the part
  // of the window that had them.
  QCoro::Task<> refresh();
  // The prompt as it now stands in the editor goes out again; a blank editor repeats the last
  // request.
  void retry();
  // An edit clicked in the preview: it becomes the current one, and the review has the keys.
  void selectEdit(qsizetype index);
  // What a key of the table or a button of the panel asks for; the review's moves and decisions
  // need an edit document.
  void act(Action action);
  // Brings the prompt window forward with the keys where their owner is.
  void activate();

 signals:
  void stateChanged(velto::PromptFlow::State state);
  // The show's window is on the screen (not yet active); its document is being read.
  void shown();
  // Escape, in the prompt window or the panel: the window closes (its owner closes it).
  void closeRequested();
  // The review moved by a step (not by a click).
  void reviewStepped(velto::PromptFlow::Step direction);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setState(State state);
  void setCapturing(bool capturing);
  void setFocusOwner(FocusOwner owner);
  void followSession();
  void followFocus(QWidget* now);
  // Puts the keyboard focus where the owner is, in the window that is active.
  void giveKeysToOwner();
  bool editorCanTakeKeys() const;
  bool lastWriteBackFailed() const;
  void step(Step direction);
  void decideCurrentEdit(bool accept);
  void undoCurrentDecision();
  void advanceToNextPendingEdit();
  // The prompt window's and the panel's keys, through the key table.
  bool handleKey(QObject* receiver, QKeyEvent& key);
  // Why the action cannot act now; none when it can.
  std::optional<QString> whyNot(Action action) const;
  // Tells the note for kNoteDuration: in the panel's footer for a key pressed there, else in the
  // banner. tell({}) takes a note away at once.
  void tell(const QString& note, PromptKeys::Place where = PromptKeys::Place::window);

  std::shared_ptr<ChatViewModel> session_;
  QPointer<ui::FloatingWindow> window_;
  QPointer<InputView> view_;
  EditReviewWindowController& review_;
  FocusProbe& focus_;
  Scheduler& scheduler_;
  State state_ = State::idle;
  FocusOwner focusOwner_ = FocusOwner::promptEditor;
  bool capturing_ = false;
  bool refreshing_ = false;
  bool ended_ = false;
  quint64 notes_ = 0;  // a note is taken away only by its own timer, or by a later note
};

}  // namespace velto
