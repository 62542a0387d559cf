/*
 * Maps a key press in the prompt window to an action by reading one constant table, kRows, top to
 * bottom and returning the first row whose key, modifiers, chat state, layer and need all match
 * the given Situation. A layer is asked according to who owns the keys and where the key arrived,
 * so picker rows answer only while a picker owns the keys and review rows only while the panel is
 * in use. rows() hands out the same table, from which EditReviewView builds its key hints.
 * reviewsAnEdit() sorts the actions into those that step through or decide an edit and the rest.
 */
#include "prompt/keys/PromptKeys.h"

#include <QCoreApplication>

namespace velto {

namespace {

using Action = PromptKeys::Action;
using Layer = PromptKeys::Layer;
using Needs = PromptKeys::Needs;
using Hint = PromptKeys::Hint;

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
// Every modifier bit; as a row's mayAlsoHold it lets any extra modifier be down without spoiling
// the match.
constexpr Qt::KeyboardModifiers any = Qt::KeyboardModifierMask;
// Every modifier but these may be down as well.
constexpr Qt::KeyboardModifiers anyBut(Qt::KeyboardModifiers held) {
  // Example: for a row with modifiers ctrl and mayAlsoHold anyBut(ctrlShift), Ctrl+Alt leaves ctrl
  // after masking and matches, while Ctrl+Shift leaves ctrlShift and does not.
  return any & ~held;
}

constexpr PromptKeys::States anyState = PromptKeys::kAnyState;
// One bit per ChatState, so a row's states field is tested with a single AND against
// state(situation.state).
constexpr PromptKeys::States inReview =
    PromptKeys::state(ChatState::reviewing) | PromptKeys::state(ChatState::reviewed);
// Leaves out composing and thinking, so a plain Return during a request matches no editor row.
constexpr PromptKeys::States notProcessing = PromptKeys::state(ChatState::idle) | inReview;
constexpr PromptKeys::States idle = PromptKeys::state(ChatState::idle);

// Named only so the repeats column of the table reads as words rather than true and false.
constexpr bool repeats = true;
constexpr bool once = false;

// The title is marked for translation under the review view's context, where EditReviewView passes
// it through tr(); the keys are symbol names separated by spaces.
constexpr Hint navigate{QT_TRANSLATE_NOOP("velto::EditReviewView", "Navigate"),
                        "arrow.up.arrow.down"};
constexpr Hint acceptAll{QT_TRANSLATE_NOOP("velto::EditReviewView", "Accept All"),
                         "command shift return.left"};

// clang-format off
constexpr PromptKeys::Row kRows[] = {
  // key              modifiers  mayAlsoHold           layer          states         needs                repeats  action
  {Qt::Key_F,         ctrl,      anyBut(ctrlShift),    Layer::picker, anyState,      Needs::nothing,       once,    Action::toggleVoicePopover},
  {Qt::Key_D,         ctrl,      anyBut(ctrlShift),    Layer::picker, anyState,      Needs::nothing,       once,    Action::toggleContextPopover},

  {Qt::Key_Down,      none,      any,                  Layer::review, anyState,      Needs::reviewHasKeys, repeats, Action::nextEdit, navigate},
  {Qt::Key_Up,        none,      any,                  Layer::review, anyState,      Needs::reviewHasKeys, repeats, Action::previousEdit},
  {Qt::Key_Space,     none,      any,                  Layer::review, anyState,      Needs::reviewHasKeys, repeats, Action::acceptEdit},
  {Qt::Key_Backspace, none,      any,                  Layer::review, anyState,      Needs::reviewHasKeys, repeats, Action::rejectOrUndoEdit},
  {Qt::Key_Delete,    none,      any,                  Layer::review, anyState,      Needs::reviewHasKeys, repeats, Action::rejectOrUndoEdit},
  {Qt::Key_Return,    ctrlShift, anyBut(ctrlShift),    Layer::review, anyState,      Needs::nothing,       repeats, Action::acceptAllToSummary, acceptAll},
  {Qt::Key_Return,    ctrl,      anyBut(ctrlShift),    Layer::review, anyState,      Needs::nothing,       repeats, Action::apply},
  {Qt::Key_Escape,    none,      any,                  Layer::review, anyState,      Needs::nothing,       repeats, Action::close},

  // Return submits, Shift+Return breaks the line; Ctrl+Return applies in review.
  {Qt::Key_Return,    none,      anyBut(ctrlShift),    Layer::editor, notProcessing, Needs::nothing,       once,    Action::submit},
  {Qt::Key_Return,    ctrl,      anyBut(ctrl),         Layer::editor, inReview,      Needs::nothing,       once,    Action::apply},
  {Qt::Key_Return,    ctrl,      anyBut(ctrl),         Layer::editor, idle,          Needs::nothing,       once,    Action::submit},
  {Qt::Key_F,         ctrl,      anyBut(ctrlShift),    Layer::editor, anyState,      Needs::nothing,       once,    Action::toggleVoicePopover},
  {Qt::Key_D,         ctrl,      anyBut(ctrlShift),    Layer::editor, anyState,      Needs::nothing,       once,    Action::toggleContextPopover},

  {Qt::Key_S,         ctrl,      none,                 Layer::window, anyState,      Needs::nothing,       repeats, Action::toggleScreenshot},
  {Qt::Key_R,         ctrl,      none,                 Layer::window, anyState,      Needs::nothing,       repeats, Action::refresh},
  {Qt::Key_A,         ctrlShift, none,                 Layer::window, anyState,      Needs::nothing,       repeats, Action::acceptAllInPlace},
  {Qt::Key_Return,    ctrl,      none,                 Layer::window, anyState,      Needs::nothing,       repeats, Action::apply},
  {Qt::Key_O,         ctrl,      none,                 Layer::window, anyState,      Needs::nothing,       repeats, Action::expandDocument},
  {Qt::Key_P,         ctrlShift, none,                 Layer::window, anyState,      Needs::nothing,       repeats, Action::undoApply},
  {Qt::Key_Escape,    none,      none,                 Layer::window, anyState,      Needs::nothing,       repeats, Action::close},
};
// clang-format on

bool asked(Layer layer, const PromptKeys::Situation& at) {
  // While a picker owns the keys, only picker rows can match, wherever the key arrived.
  const bool picker = at.owner == PromptKeys::FocusOwner::picker;
  switch (layer) {
    case Layer::picker:
      return picker;
    case Layer::review:
      // Review rows depend on the panel being in use, not on where the key arrived.
      return !picker && at.reviewOpen;
    case Layer::editor:
      return !picker && at.place == PromptKeys::Place::editor;
    case Layer::window:
      // Window rows answer in every place while no picker owns the keys, which is why they come
      // last and are reached only after the earlier layers decline.
      return !picker;
  }
  // Reached only by a value outside Layer's enumerators; such a row never answers.
  return false;
}

bool met(Needs needs, const PromptKeys::Situation& at) {
  switch (needs) {
    case Needs::nothing:
      return true;
    case Needs::reviewHasKeys:
      // Arrows, Space, Backspace and Delete act on the review only while it owns the keys;
      // otherwise, for example, Up reaches no row and the editor moves its caret.
      return at.owner == PromptKeys::FocusOwner::review;
  }
  return false;
}

}  // namespace

// A view of the static table itself, valid for the whole run of the program.
std::span<const PromptKeys::Row> PromptKeys::rows() {
  return kRows;
}

PromptKeys::Decision PromptKeys::decide(int key, Qt::KeyboardModifiers modifiers,
                                        const Situation& situation) {
  // The keypad's Enter is Return.
  if (key == Qt::Key_Enter) key = Qt::Key_Return;
  // Dropped so that a keypad Enter held alone compares equal to a row asking for no modifiers.
  modifiers &= ~Qt::KeypadModifier;

  // Worked example: Shift+Return in the editor fails the Return rows (Shift is left after masking,
  // or Ctrl is missing) and the window rows (exact match needed), so the decision is ignore and
  // the editor breaks the line.
  for (const Row& row : kRows) {
    // Only the modifiers outside mayAlsoHold must equal the row's: Ctrl+Shift+Return in review
    // hits acceptAllToSummary, Ctrl+Return skips it and hits apply.
    if (row.key == key && (modifiers & ~row.mayAlsoHold) == row.modifiers &&
        (row.states & state(situation.state)) && asked(row.layer, situation) &&
        met(row.needs, situation)) {
      // once is the inverse of the row's repeats flag.
      return {row.action, !row.repeats};
    }
  }
  // No row matched: ignore with once false, so the focused widget handles the key as usual.
  return {};
}

bool PromptKeys::reviewsAnEdit(Action action) {
  // Every action named: a new one has to say which it is.
  switch (action) {
    case Action::nextEdit:
    case Action::previousEdit:
    case Action::acceptEdit:
    case Action::rejectEdit:
    case Action::rejectOrUndoEdit:
    case Action::undoDecision:
    case Action::acceptAllToSummary:
      return true;
    case Action::ignore:
    case Action::submit:
    case Action::apply:
    case Action::toggleVoicePopover:
    case Action::toggleContextPopover:
    case Action::toggleScreenshot:
    case Action::refresh:
    case Action::acceptAllInPlace:
    case Action::expandDocument:
    case Action::undoApply:
    case Action::close:
      return false;
  }
  // Reached only by a value outside Action's enumerators.
  return false;
}

}  // namespace velto
