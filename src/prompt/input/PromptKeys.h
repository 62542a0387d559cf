#pragma once

#include <QObject>
#include <Qt>

#include "chat_model/ChatState.h"

namespace velto {

// What a key does in the prompt window and its review panel, decided in this one table from the
// key, its modifiers, the session's state, who has the keys (the flow's focus owner) and where the
// key arrives. Control plays the part of Command, Alt that of Option; the keypad's Enter is Return.
//
// The table has three layers, asked in this order:
//
//   the review (while the panel is in use; in the panel and the prompt window)
//     Down / Up                 next / previous edit          } while the review has the keys;
//     Space                     accept the current edit       } otherwise they go on to the
//     Backspace or Delete       reject or undo the decision   } editor and the window
//     Ctrl+Shift+Return         accept every edit, the summary with Apply
//     Ctrl+Return               apply
//     Escape                    close
//   the prompt editor (where it has the Qt focus)
//     Return                    submit (Shift+Return breaks the line; ignored while a request runs)
//     Ctrl+Return               apply in review (nothing without accepted edits), else submit
//     Ctrl+F / Ctrl+D           open or close the voice / library picker
//   the prompt window (also from the panel)
//     Ctrl+S  screenshot along or not     Ctrl+R  refresh            Ctrl+Shift+A  accept all
//     Ctrl+Return  apply                  Ctrl+O  expand the document
//     Ctrl+Shift+P  undo the last apply   Escape  close
//
// An open picker keeps its own keys; of this table only its toggle (Ctrl+F in the voice picker,
// Ctrl+D in the library's) is asked with the picker as the owner.
class PromptKeys {
  Q_GADGET

 public:
  // Who has the keys in the prompt window: the prompt editor, the review or an open picker
  // (PromptFlow keeps it).
  enum class FocusOwner { promptEditor, review, picker };
  Q_ENUM(FocusOwner)

  enum class Action {
    ignore,                // not taken: the widget that has the focus handles the key as usual
    swallow,               // taken, and nothing happens
    submit,                // the prompt goes out
    apply,                 // the accepted edits are written back
    toggleVoicePopover,    // the voice picker opens or closes, the focus goes to it
    toggleContextPopover,  // the same for the library picker
    toggleScreenshot,      // the screenshot goes along or not
    refresh,               // the document is read again from its application
    acceptAllEdits,        // every edit accepted where the review stands
    expandDocument,        // the document unfolds
    undoApply,             // the last apply undone, while there is one
    close,                 // the prompt window closes (and the panel with it)
    nextEdit,
    previousEdit,
    acceptEdit,
    rejectOrUndoEdit,  // reject a pending edit, undo the decision of a decided one
    acceptEveryEdit,   // accept every edit and stand on the summary
  };

  // Where the key arrives.
  enum class Place { editor, window, panel };

  struct Situation {
    ChatState state = ChatState::idle;
    bool canApply = false;
    bool reviewOpen = false;  // the review panel is in use (also while ordered out of sight)
    FocusOwner owner = FocusOwner::promptEditor;
    Place place = Place::editor;
  };

  struct Decision {
    Action action = Action::ignore;
    // A held key acts once (its repeats are taken and do nothing): the editor's keys.
    bool once = false;

    bool operator==(const Decision&) const = default;
  };

  static Decision decide(int key, Qt::KeyboardModifiers modifiers, const Situation& situation);

  // True while a request runs: the editor is disabled then.
  static bool isProcessing(ChatState state) {
    return state == ChatState::composing || state == ChatState::thinking;
  }
};

}  // namespace velto
