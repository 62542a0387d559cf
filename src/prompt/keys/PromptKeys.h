#pragma once

#include <QObject>
#include <Qt>
#include <span>

#include "chat_model/ChatState.h"

namespace velto {

// What a key does in the prompt window and its review panel, decided by one table of rows (kRows
// in PromptKeys.cpp) from the key, its modifiers, the session's state, who has the keys (the
// flow's focus owner) and where the key arrives. Control plays the part of Command, Alt that of
// Option; the keypad's Enter is Return. A new key is a row there and its action's handler in
// PromptFlow.
class PromptKeys {
  Q_GADGET

 public:
  // Who has the keys in the prompt window: the prompt editor, the review or an open picker
  // (PromptFlow keeps it).
  enum class FocusOwner { promptEditor, review, picker };
  Q_ENUM(FocusOwner)

  // What a key, or a button of the review panel, asks of the prompt window's flow.
  enum class Action {
    ignore,                // not taken: the widget that has the focus handles the key as usual
    submit,                // the prompt goes out
    apply,                 // the accepted edits are written back
    toggleVoicePopover,    // the voice picker opens or closes, the focus goes to it
    toggleContextPopover,  // the same for the library picker
    toggleScreenshot,      // the screenshot goes along or not
    refresh,               // the document is read again from its application
    acceptAllInPlace,      // every edit accepted, the review standing where it stood
    expandDocument,        // the document unfolds
    undoApply,             // the last apply undone, while there is one
    close,                 // the prompt window closes (and the panel with it)
    // The review's own (reviewsAnEdit()): they act only while there is an edit document.
    nextEdit,            // on to the next edit (the summary after the last)
    previousEdit,        // back to the edit before
    acceptEdit,          // accept the current edit, then on to the next pending one
    rejectEdit,          // reject the current edit, then on to the next pending one
    rejectOrUndoEdit,    // reject a pending current edit, undo the decision of a decided one
    undoDecision,        // the current edit pending again, without moving
    acceptAllToSummary,  // accept every edit and stand on the summary with Apply
  };
  Q_ENUM(Action)

  // Where the key arrives.
  enum class Place { editor, window, panel };
  Q_ENUM(Place)

  // The table's layers. decide() reads the rows top to bottom and the first that matches decides;
  // the rows come layer by layer in this order (the table's test checks it), so an earlier layer
  // wins over a later one.
  enum class Layer {
    picker,  // an open picker keeps its own keys: only its toggle is asked, wherever it arrives
    review,  // while the panel is in use, in the panel and the prompt window
    editor,  // where the prompt editor has the focus
    window,  // the prompt window, and the panel, which is part of it
  };
  Q_ENUM(Layer)

  // A further condition of a row beside its states.
  enum class Needs { nothing, reviewHasKeys };

  // The session's states in which a row acts, one bit per ChatState.
  using States = unsigned;
  static constexpr States state(ChatState s) { return 1U << unsigned(s); }
  static constexpr States kAnyState = ~0U;

  // A key hint the review panel shows: its title and its key symbols (IconRegistry names,
  // separated by spaces).
  struct Hint {
    const char* title = nullptr;
    const char* keys = nullptr;
  };

  struct Row {
    int key;
    // The modifiers that must be down, and those that may be down or not.
    Qt::KeyboardModifiers modifiers;
    Qt::KeyboardModifiers mayAlsoHold;
    Layer layer;
    States states;
    Needs needs;
    // A held key acts on every repeat; a key that does not repeat acts once (its repeats are
    // taken and do nothing).
    bool repeats;
    Action action;
    Hint hint = {};
  };

  static std::span<const Row> rows();

  struct Situation {
    ChatState state = ChatState::idle;
    bool reviewOpen = false;  // the review panel is in use (also while ordered out of sight)
    FocusOwner owner = FocusOwner::promptEditor;
    Place place = Place::editor;
  };

  struct Decision {
    Action action = Action::ignore;
    // A held key acts once (its repeats are taken and do nothing).
    bool once = false;

    bool operator==(const Decision&) const = default;
  };

  static Decision decide(int key, Qt::KeyboardModifiers modifiers, const Situation& situation);

  // Whether the action steps through or decides the edits under review (the flow then does it
  // only while there is an edit document).
  static bool reviewsAnEdit(Action action);

  // True while a request runs: the editor is disabled then.
  static bool isProcessing(ChatState state) {
    return state == ChatState::composing || state == ChatState::thinking;
  }
};

}  // namespace velto
