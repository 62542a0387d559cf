/*
 * Maps a key press to an editor action from the key, the Control and Shift flags, the chat state
 * and whether edits can be applied.
 */
#include "prompt/TextInputKeys.h"

namespace velto {

TextInputKeys::Action TextInputKeys::decide(int key, Qt::KeyboardModifiers modifiers,
                                            ChatState state, bool canApply) {
  const bool command = modifiers.testFlag(Qt::ControlModifier);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  const bool processing = isProcessing(state);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Control+Return outside a running request: while reviewing it applies the edits, or
      // swallows the key when there is nothing to apply; in any other state it submits.
      if (command && !processing) {
        if (state == ChatState::reviewing || state == ChatState::reviewed) {
          return canApply ? Action::apply : Action::swallow;
        }
        return Action::submit;
      }
      // Shift+Return, or any Return while a request runs, is left to the editor; plain Return
      // submits.
      if (shift || processing) return Action::ignore;
      return Action::submit;
    case Qt::Key_F:
      // Control+Shift+F is ignored.
      return command && !shift ? Action::toggleVoicePopover : Action::ignore;
    case Qt::Key_D:
      return command && !shift ? Action::toggleContextPopover : Action::ignore;
    default:
      return Action::ignore;
  }
}

}  // namespace velto
