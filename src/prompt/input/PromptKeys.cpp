/*
 * Decides what a key does by asking layers in a fixed order, each returning kIgnore to pass the
 * key on. An open picker takes only its own toggle. While the review panel is open, the review
 * keys come first. In the editor, the editor's keys come next. Finally a fixed window table
 * matches the key and its exact modifiers. Editor and picker decisions act once per press, while
 * review and window decisions are held and act on repeats too.
 */
#include "prompt/input/PromptKeys.h"

namespace velto {

namespace {

using Action = PromptKeys::Action;
using Decision = PromptKeys::Decision;
using FocusOwner = PromptKeys::FocusOwner;

// The default Decision (Action::ignore, not once); layers compare against it to tell a passed key
// from a taken one.
constexpr Decision kIgnore{};

Decision once(Action action) {
  return {action, true};
}
Decision held(Action action) {
  return {action, false};
}

// Both review states count, so Ctrl+Return in the editor applies during and after the review.
bool isReview(ChatState state) {
  return state == ChatState::reviewing || state == ChatState::reviewed;
}

// The picker's own toggle, with or without the picker open.
Decision pickerToggle(int key, bool command, bool shift) {
  // Only plain Ctrl counts: Ctrl+Shift+F toggles nothing and is ignored.
  if (!command || shift) return kIgnore;
  if (key == Qt::Key_F) return once(Action::toggleVoicePopover);
  if (key == Qt::Key_D) return once(Action::toggleContextPopover);
  return kIgnore;
}

Decision review(int key, Qt::KeyboardModifiers modifiers, const PromptKeys::Situation& at) {
  const bool reviewHasKeys = at.owner == FocusOwner::review;
  // Down, Up, Space and Backspace/Delete act only while the review owns the keys; otherwise they
  // pass on, and the editor or window handles them as usual.
  const auto step = [reviewHasKeys](Action action) {
    return reviewHasKeys ? held(action) : kIgnore;
  };
  switch (key) {
    case Qt::Key_Down:
      return step(Action::nextEdit);
    case Qt::Key_Up:
      return step(Action::previousEdit);
    case Qt::Key_Space:
      return step(Action::acceptEdit);
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      return step(Action::rejectOrUndoEdit);
    case Qt::Key_Return:
      // Plain Return passes on, so in the editor it submits.
      if (!modifiers.testFlag(Qt::ControlModifier)) return kIgnore;
      return held(modifiers.testFlag(Qt::ShiftModifier) ? Action::acceptEveryEdit : Action::apply);
    case Qt::Key_Escape:
      return held(Action::close);
    default:
      return kIgnore;
  }
}

Decision editor(int key, Qt::KeyboardModifiers modifiers, const PromptKeys::Situation& at) {
  const bool command = modifiers.testFlag(Qt::ControlModifier);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  const bool processing = PromptKeys::isProcessing(at.state);
  switch (key) {
    case Qt::Key_Return:
      if (command && !processing) {
        // Without accepted edits Ctrl+Return is swallowed, so the window row's apply is not
        // reached.
        if (isReview(at.state)) return once(at.canApply ? Action::apply : Action::swallow);
        return once(Action::submit);
      }
      // While processing, Ctrl+Return also lands here and is ignored, then the window table turns
      // it into apply.
      if (shift || processing) return kIgnore;
      return once(Action::submit);
    case Qt::Key_F:
    case Qt::Key_D:
      return pickerToggle(key, command, shift);
    default:
      return kIgnore;
  }
}

Decision window(int key, Qt::KeyboardModifiers modifiers) {
  constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  struct Row {
    int key;
    Qt::KeyboardModifiers modifiers;
    Action action;
  };
  // Modifiers must match exactly: Ctrl+Shift+S matches no row.
  static constexpr Row rows[] = {
      {Qt::Key_S, ctrl, Action::toggleScreenshot},     {Qt::Key_R, ctrl, Action::refresh},
      {Qt::Key_A, ctrlShift, Action::acceptAllEdits},  {Qt::Key_Return, ctrl, Action::apply},
      {Qt::Key_O, ctrl, Action::expandDocument},       {Qt::Key_P, ctrlShift, Action::undoApply},
      {Qt::Key_Escape, Qt::NoModifier, Action::close},
  };
  for (const Row& row : rows) {
    if (row.key == key && row.modifiers == modifiers) return held(row.action);
  }
  return kIgnore;
}

}  // namespace

PromptKeys::Decision PromptKeys::decide(int key, Qt::KeyboardModifiers modifiers,
                                        const Situation& situation) {
  // The keypad's Enter is Return.
  if (key == Qt::Key_Enter) key = Qt::Key_Return;
  // Stripping the keypad flag lets keypad Enter match the exact Ctrl+Return row.
  modifiers &= ~Qt::KeypadModifier;

  if (situation.owner == FocusOwner::picker) {
    return pickerToggle(key, modifiers.testFlag(Qt::ControlModifier),
                        modifiers.testFlag(Qt::ShiftModifier));
  }
  if (situation.reviewOpen) {
    if (const Decision taken = review(key, modifiers, situation); taken != kIgnore) return taken;
  }
  // The panel is part of the prompt window: the window's keys act from it too.
  if (situation.place == Place::editor) {
    if (const Decision taken = editor(key, modifiers, situation); taken != kIgnore) return taken;
  }
  return window(key, modifiers);
}

}  // namespace velto
