#include "prompt/window/PromptFlow.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWindow>
#include <algorithm>

#include "capture/TargetWindow.h"
#include "chat/ChatViewModel.h"
#include "core/EnumName.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "platform/FocusProbe.h"
#include "prompt/input/TextInputSection.h"
#include "prompt/keys/PromptKeys.h"
#include "prompt/review/EditReviewWindow.h"
#include "prompt/review/EditReviewWindowController.h"
#include "prompt/review/InputRedlineView.h"
#include "prompt/transcript/BannerView.h"
#include "prompt/transcript/MessageListView.h"
#include "prompt/window/InputView.h"
#include "prompt/window/LogLines.h"
#include "ui/FloatingWindow.h"

namespace velto {

using namespace Qt::StringLiterals;

PromptFlow::PromptFlow(Parts parts, QObject* parent)
    : QObject(parent),
      session_(std::move(parts.session)),
      window_(parts.window),
      view_(parts.view),
      review_(parts.review),
      focus_(parts.focus),
      scheduler_(parts.scheduler) {
  ChatViewModel* session = session_.get();
  connect(session, &ChatViewModel::currentChatStateChanged, this, [this] { followSession(); });
  connect(session, &ChatViewModel::currentErrorChanged, this, [this] { followSession(); });
  connect(session, &ChatViewModel::documentVersionsChanged, this, [this] { followSession(); });
  connect(session, &ChatViewModel::requestFailed, this, [this](const QString& prompt) {
    // The prompt comes back to the editor to be changed or sent again; something typed there
    // meanwhile stays.
    if (view_ && view_->model().prompt().trimmed().isEmpty()) view_->model().setPrompt(prompt);
    // A refusal comes back as fast as the key that sent it: without a word over the prompt,
    // another send would seem to do nothing.
    switch (session_->currentRefusal()) {
      case ChatViewModel::Refusal::none:
        break;
      case ChatViewModel::Refusal::usageLimit:
        tell(u"Not sent · This month's prompts are used up"_s);
        break;
      case ChatViewModel::Refusal::documentTooLong:
        tell(u"Not sent · The document is too long"_s);
        break;
    }
  });

  if (view_) {
    connect(view_->banner(), &BannerView::refreshRequested, this, [this] { refresh(); });
    connect(view_->messageList(), &MessageListView::retryRequested, this, [this] { retry(); });
    connect(view_->preview(), &InputRedlineView::editClicked, this,
            [this](qsizetype index) { selectEdit(index); });
    connect(&view_->model(), &InputViewModel::focusedFieldChanged, this,
            [this](const std::optional<FocusField>& field) {
              if (field == FocusField::textEditor) {
                setFocusOwner(FocusOwner::promptEditor);
              } else if (field == FocusField::voicePopover || field == FocusField::contextPopover) {
                setFocusOwner(FocusOwner::picker);
              }
            });
    // A picker that closes leaves the keys with the review during one, also when it was opened
    // from the editor, to which Qt has just given the focus back (which made it the owner);
    // otherwise with the editor.
    const auto popoverClosed = [this](bool shown) {
      if (shown) return;
      const ChatState state = session_->currentChatState();
      if (state == ChatState::reviewing || state == ChatState::reviewed) {
        setFocusOwner(FocusOwner::review);
        giveKeysToOwner();
      } else if (focusOwner_ == FocusOwner::picker) {
        setFocusOwner(FocusOwner::promptEditor);
      }
    };
    connect(&view_->model(), &InputViewModel::isVoicePopoverShownChanged, this, popoverClosed);
    connect(&view_->model(), &InputViewModel::isContextPopoverShownChanged, this, popoverClosed);
    connect(this, &PromptFlow::reviewStepped, view_->preview(), &InputRedlineView::pulse);
    connect(&view_->model(), &InputViewModel::reviewPanelOrdered, this, [this](bool shown) {
      if (shown) {
        review_.orderFront();
      } else {
        review_.orderOut();
      }
    });
  }
  connect(&review_, &EditReviewWindowController::reviewRequested, this,
          [this](Action action) { act(action); });
  if (window_) window_->installEventFilter(this);
  // The one filter of the prompt window's and the panel's keys (it acts only on those).
  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { followFocus(now); });
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
    // The panel brought forward (shown, or clicked) has the keys.
    if (now && review_.window() && now == review_.window()->windowHandle()) {
      setFocusOwner(FocusOwner::review);
    }
  });

  review_.observe(session_, window_);
  followSession();
}

PromptFlow::~PromptFlow() {
  end();
}

void PromptFlow::end() {
  if (ended_) return;
  ended_ = true;
  // Nobody decides for the panel once the flow is gone.
  review_.stopObserving();
  review_.hide();
  disconnect(qApp, nullptr, this, nullptr);
  qApp->removeEventFilter(this);
  if (window_) window_->removeEventFilter(this);
  disconnect(session_.get(), nullptr, this, nullptr);
  disconnect(&review_, nullptr, this, nullptr);
  if (view_) {
    for (const QObject* part :
         {static_cast<const QObject*>(view_.data()), static_cast<const QObject*>(view_->banner()),
          static_cast<const QObject*>(view_->messageList()),
          static_cast<const QObject*>(view_->preview()),
          static_cast<const QObject*>(&view_->model())}) {
      disconnect(part, nullptr, this, nullptr);
    }
  }
}

void PromptFlow::setState(State state) {
  if (state == state_) return;
  const State before = state_;
  state_ = state;
  // A note is about the moment it was told in.
  tell({});
  emit stateChanged(state);
  // A request or a write-back over: nothing else needs the keys.
  const bool settled = state == State::idle || state == State::failed;
  const bool wasBusy = before == State::composing || before == State::streaming ||
                       before == State::reviewing || before == State::applying ||
                       before == State::capturing;
  if (settled && wasBusy) {
    setFocusOwner(FocusOwner::promptEditor);
    // A write-back that failed does not bring Velto back, and the panel that had the keys is
    // gone: without this, the window manager hands them to whichever window comes next.
    if (before == State::applying && lastWriteBackFailed()) {
      activate();
    } else {
      giveKeysToOwner();
    }
  } else if (state == State::reviewing && before != State::reviewing) {
    setFocusOwner(FocusOwner::review);
  }
}

void PromptFlow::setFocusOwner(FocusOwner owner) {
  if (owner == focusOwner_) return;
  focusOwner_ = owner;
}

void PromptFlow::setCapturing(bool capturing) {
  capturing_ = capturing;
  if (view_) view_->model().setCapturing(capturing);
  followSession();
}

QCoro::Task<Result<AccessibilityManager::Capture>> PromptFlow::capture(TargetWindow& target) {
  // The flow goes with its window; the session outlives both while the field is read.
  const QPointer<PromptFlow> self(this);
  const std::shared_ptr<ChatViewModel> session = session_;
  setCapturing(true);
  if (window_) window_->showWithoutActivating();
  emit shown();
  const Result<AccessibilityManager::Capture> captured = co_await target.capture();
  session->landCapture(captured, ChatViewModel::Landing::show);
  if (self) {
    setCapturing(false);
    activate();
  }
  co_return Result<AccessibilityManager::Capture>(captured);
}

// The flow's state from its own operations and the session's published state.
void PromptFlow::followSession() {
  if (capturing_) return setState(State::capturing);
  if (refreshing_) return setState(State::refreshing);
  switch (session_->currentChatState()) {
    case ChatState::composing:
      return setState(State::composing);
    case ChatState::thinking:
      return setState(State::streaming);
    case ChatState::reviewing:
    case ChatState::reviewed:
      return setState(State::reviewing);
    case ChatState::idle:
      break;
  }
  const auto& versions = session_->documentVersions();
  const qsizetype current = session_->currentVersionIndex();
  if (current >= 0 && current < versions.size() &&
      versions[current].writeBack == WriteBackStatus::pending) {
    return setState(State::applying);
  }
  setState(session_->currentError() ? State::failed : State::idle);
}

bool PromptFlow::lastWriteBackFailed() const {
  const auto& versions = session_->documentVersions();
  const qsizetype current = session_->currentVersionIndex();
  return current >= 0 && current < versions.size() &&
         versions[current].writeBack == WriteBackStatus::failed;
}

QCoro::Task<> PromptFlow::refresh() {
  if (state_ != State::idle && state_ != State::failed) {
    Log::write(prompt_window_log::refreshIgnored(enumName(state_)));
    co_return;
  }
  // The flow goes with its window; the session outlives both while it reads.
  const QPointer<PromptFlow> self(this);
  const std::shared_ptr<ChatViewModel> session = session_;
  refreshing_ = true;
  followSession();
  co_await session->refreshDocumentFromSource();
  if (!self) co_return;
  refreshing_ = false;
  followSession();
  // The capture brought the source application forward: the keys come back as after Apply.
  activate();
}

void PromptFlow::retry() {
  if (!view_) return;
  InputViewModel& model = view_->model();
  if (model.prompt().trimmed().isEmpty()) {
    session_->retryLastMessage();
    return;
  }
  model.submitPrompt();
}

void PromptFlow::selectEdit(qsizetype index) {
  const auto& redline = session_->currentRedlineDocument();
  if (!redline) return;
  session_->setCurrentEditIndex(std::clamp(index, qsizetype(0), redline->edits.size()));
  setFocusOwner(FocusOwner::review);
  giveKeysToOwner();
}

void PromptFlow::act(Action action) {
  if (PromptKeys::reviewsAnEdit(action) && !session_->currentRedlineDocument()) return;
  switch (action) {
    case Action::ignore:
      return;
    case Action::submit:
      if (view_) view_->model().submitPrompt();
      return;
    case Action::apply:
      // The session keeps itself alive until the write-back is over.
      session_->applyChanges();
      return;
    case Action::toggleVoicePopover:
      if (view_) view_->model().toggleVoicePopover();
      return;
    case Action::toggleContextPopover:
      if (view_) view_->model().toggleContextPopover();
      return;
    case Action::toggleScreenshot:
      if (view_) view_->model().toggleScreenshot();
      return;
    case Action::refresh:
      refresh();
      return;
    case Action::acceptAllInPlace:
      session_->acceptAllEdits();
      return;
    case Action::expandDocument:
      if (view_) view_->model().setDocumentExpandedState(true);
      return;
    case Action::undoApply:
      if (session_->canUndo()) session_->undoLastApply();
      return;
    case Action::close:
      Log::write(prompt_window_log::escapePressed());
      review_.hide();
      emit closeRequested();
      return;
    case Action::nextEdit:
      return step(Step::next);
    case Action::previousEdit:
      return step(Step::previous);
    case Action::acceptEdit:
      return decideCurrentEdit(true);
    case Action::rejectEdit:
      return decideCurrentEdit(false);
    case Action::rejectOrUndoEdit: {
      const auto& edits = session_->currentRedlineDocument()->edits;
      const qsizetype at = session_->currentEditIndex();
      if (at < 0 || at >= edits.size() || edits[at].pending()) return decideCurrentEdit(false);
      return undoCurrentDecision();
    }
    case Action::undoDecision:
      return undoCurrentDecision();
    case Action::acceptAllToSummary:
      // The panel stays, on the summary with Apply.
      session_->acceptAllEdits();
      if (const auto& accepted = session_->currentRedlineDocument()) {
        session_->setCurrentEditIndex(accepted->edits.size());
      }
      return;
  }
}

void PromptFlow::step(Step direction) {
  const qsizetype count = session_->currentRedlineDocument()->edits.size();
  const qsizetype at = session_->currentEditIndex();
  if (direction == Step::next ? at >= count : at < 1) return;
  session_->setCurrentEditIndex(direction == Step::next ? at + 1 : at - 1);
  emit reviewStepped(direction);
}

void PromptFlow::decideCurrentEdit(bool accept) {
  const QList<TextEdit>& edits = session_->currentRedlineDocument()->edits;
  const qsizetype at = session_->currentEditIndex();
  if (at < 0 || at >= edits.size()) return;
  const QUuid id = edits[at].id;
  if (accept) {
    session_->acceptEdit(id);
  } else {
    session_->rejectEdit(id);
  }
  advanceToNextPendingEdit();
}

// On to the next pending edit after the current one, wrapping around; the summary when none is
// left; the current edit when it is the only one still pending.
void PromptFlow::advanceToNextPendingEdit() {
  const auto& redline = session_->currentRedlineDocument();
  if (!redline) return;
  const QList<TextEdit>& edits = redline->edits;
  const qsizetype count = edits.size();
  const qsizetype at = session_->currentEditIndex();
  for (qsizetype i = std::max(at + 1, qsizetype(0)); i < count; ++i) {
    if (edits[i].pending()) return session_->setCurrentEditIndex(i);
  }
  for (qsizetype i = 0; i < std::min(at, count); ++i) {
    if (edits[i].pending()) return session_->setCurrentEditIndex(i);
  }
  const bool anyPending = std::any_of(edits.cbegin(), edits.cend(),
                                      [](const TextEdit& edit) { return edit.pending(); });
  if (!anyPending) session_->setCurrentEditIndex(count);
}

// The current edit pending again in the session's document, whose undo history stays as it was.
void PromptFlow::undoCurrentDecision() {
  std::optional<RedlineDocument> document = session_->currentRedlineDocument();
  const qsizetype at = session_->currentEditIndex();
  if (!document || at < 0 || at >= document->edits.size()) return;
  document->edits[at].isAccepted.reset();
  session_->setCurrentRedlineDocument(std::move(document));
}

void PromptFlow::activate() {
  if (!window_) return;
  window_->activate();
  focus_.activate(window_->winId());
  giveKeysToOwner();
}

bool PromptFlow::editorCanTakeKeys() const {
  return view_ && view_->textInput()->isEnabled() && !QApplication::activePopupWidget();
}

void PromptFlow::giveKeysToOwner() {
  if (!view_ || !window_) return;
  InputViewModel& model = view_->model();
  switch (focusOwner_) {
    case FocusOwner::promptEditor:
      if (editorCanTakeKeys()) view_->textInput()->setFocus(Qt::OtherFocusReason);
      break;
    case FocusOwner::review:
      // The prompt window keeps the keys of the review while the editor has none of them.
      if (model.focusedField() == FocusField::textEditor) model.setFocusedField(std::nullopt);
      if (view_->textInput()->hasFocus()) view_->textInput()->clearFocus();
      break;
    case FocusOwner::picker:
      break;
  }
}

// Whatever else takes the focus in the prompt window (the transcript's scroll area when the
// editor is disabled, a button) gives it back to the editor while the editor owns the keys.
void PromptFlow::followFocus(QWidget* now) {
  if (!view_ || !window_ || !now || now->window() != window_.data()) return;
  if (now == view_->textInput()) {
    setFocusOwner(FocusOwner::promptEditor);
    return;
  }
  if (focusOwner_ == FocusOwner::promptEditor && editorCanTakeKeys()) {
    view_->textInput()->setFocus(Qt::OtherFocusReason);
  }
}

bool PromptFlow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
    return handleKey(watched, *static_cast<QKeyEvent*>(event));
  }
  if (watched == window_.data() && type == QEvent::WindowActivate) giveKeysToOwner();
  return QObject::eventFilter(watched, event);
}

bool PromptFlow::handleKey(QObject* receiver, QKeyEvent& key) {
  using Place = PromptKeys::Place;
  // An open picker keeps its keys.
  if (!receiver->isWidgetType() || QApplication::activePopupWidget()) return false;
  const auto* widget = static_cast<const QWidget*>(receiver);
  const QWidget* top = widget->window();
  Place place;
  if (view_ && widget == view_->textInput()) {
    place = Place::editor;
  } else if (window_ && top == window_.data()) {
    place = Place::window;
  } else if (review_.window() && top == review_.window()) {
    place = Place::panel;
  } else {
    return false;
  }
  // A picker on its way in or out (none is open) leaves the keys where the editor has them.
  const FocusOwner owner =
      focusOwner_ == FocusOwner::picker ? FocusOwner::promptEditor : focusOwner_;
  const PromptKeys::Decision decision = PromptKeys::decide(
      key.key(), key.modifiers(),
      {session_->currentChatState(), review_.viewModel() != nullptr, owner, place});
  if (decision.action == Action::ignore) return false;
  // Taking the override keeps any shortcut of the same keys from acting as well.
  key.accept();
  if (key.type() == QEvent::KeyPress && !(decision.once && key.isAutoRepeat())) {
    // A key that cannot act now says why where it was pressed (act() does nothing then).
    if (const std::optional<QString> why = whyNot(decision.action)) tell(*why, place);
    act(decision.action);
  }
  return true;
}

std::optional<QString> PromptFlow::whyNot(Action action) const {
  switch (action) {
    case Action::refresh:
      switch (state_) {
        case State::idle:
        case State::failed:
          return std::nullopt;
        case State::capturing:
        case State::refreshing:
          return u"Can't refresh while the text is read"_s;
        case State::composing:
        case State::streaming:
          return u"Can't refresh while generating suggestions"_s;
        case State::reviewing:
          return u"Can't refresh during a review"_s;
        case State::applying:
          return u"Can't refresh while applying changes"_s;
      }
      return std::nullopt;
    case Action::apply:
      if (session_->canApply()) return std::nullopt;
      if (state_ != State::reviewing) return u"No changes to apply"_s;
      if (!session_->hasAcceptedEdits()) return EditReviewWindowController::nothingAcceptedText();
      return u"Can't apply · The text was not read"_s;
    default:
      return std::nullopt;
  }
}

void PromptFlow::tell(const QString& note, PromptKeys::Place where) {
  // The panel may be another window's by now.
  if (ended_) return;
  const quint64 told = ++notes_;
  const bool inPanel = where == PromptKeys::Place::panel && review_.viewModel();
  review_.setNote(inPanel ? note : QString());
  if (view_) view_->banner()->setNote(inPanel ? QString() : note);
  if (note.isEmpty()) return;
  scheduler_.postDelayed(this, kNoteDuration, [this, told] {
    if (told == notes_) tell({});
  });
}

}  // namespace velto
