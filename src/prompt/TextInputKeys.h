#pragma once

#include <Qt>

#include "chat/ChatState.h"

namespace velto {

// What the prompt editor does with a key press, decided from the key, its modifiers and the
// chat session alone. Control plays the part of Command, Alt that of Option; the keypad's Enter
// is Return.
class TextInputKeys {
 public:
  enum class Action {
    ignore,                // not taken: the editor handles the key as usual
    submit,                // the host's submit action
    apply,                 // apply the reviewed edits
    swallow,               // taken, and nothing happens
    toggleVoicePopover,    // the voice picker opens or closes, the focus goes to it
    toggleContextPopover,  // the same for the library picker
  };

  static Action decide(int key, Qt::KeyboardModifiers modifiers, ChatState state, bool canApply);

  // True while a request runs: the editor is disabled then.
  static bool isProcessing(ChatState state) {
    return state == ChatState::composing || state == ChatState::thinking;
  }
};

}  // namespace velto
