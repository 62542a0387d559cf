/*
 * Checks TextInputKeys::decide, which turns a key press, its modifiers, the chat state and whether
 * edits can be applied into one Action. The checks come from a table in which each case lists the
 * states it holds for. The loop runs decide once for each case and each of its states. Results are
 * compared as strings from name(), so a failure prints both actions by name, labelled with the
 * key, the state and the apply flag.
 */
#include <gtest/gtest.h>

#include "prompt/TextInputKeys.h"

namespace velto {
namespace {

using Action = TextInputKeys::Action;

// Spells each Action for EXPECT_STREQ. The switch has no default, so a value outside the listed
// enumerators falls through to "?".
const char* name(Action action) {
  switch (action) {
    case Action::ignore:
      return "ignore";
    case Action::submit:
      return "submit";
    case Action::apply:
      return "apply";
    case Action::swallow:
      return "swallow";
    case Action::toggleVoicePopover:
      return "toggleVoicePopover";
    case Action::toggleContextPopover:
      return "toggleContextPopover";
  }
  return "?";
}

TEST(TextInputKeys, DecideByKeyModifiersAndChatState) {
  constexpr auto none = Qt::NoModifier;
  constexpr auto ctrl = Qt::ControlModifier;
  constexpr auto shift = Qt::ShiftModifier;
  constexpr auto alt = Qt::AltModifier;
  constexpr auto keypad = Qt::KeypadModifier;
  // Return is ignored only while a request runs, in composing or thinking. Each of the other three
  // states submits.
  const QList<ChatState> processing{ChatState::composing, ChatState::thinking};
  const QList<ChatState> notProcessing{ChatState::idle, ChatState::reviewing, ChatState::reviewed};
  const QList<ChatState> review{ChatState::reviewing, ChatState::reviewed};
  const QList<ChatState> all = allChatStates();
  struct Case {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    QList<ChatState> states;
    bool canApply;
    Action expected;
  };
  // Ctrl+Return depends on both state and flag. In review it gives apply when edits can be applied
  // and swallow when they can't, so it never submits there. In idle it submits, and while
  // processing it is ignored. Ctrl+F and Ctrl+D toggle their popovers in every state, and adding
  // Shift makes them ignored.
  const Case cases[] = {
      {"Return", Qt::Key_Return, none, notProcessing, false, Action::submit},
      {"keypad Enter", Qt::Key_Enter, keypad, notProcessing, false, Action::submit},
      {"Alt+Return", Qt::Key_Return, alt, notProcessing, false, Action::submit},
      {"Return", Qt::Key_Return, none, processing, false, Action::ignore},
      {"Alt+Return", Qt::Key_Return, alt, processing, false, Action::ignore},
      {"Shift+Return", Qt::Key_Return, shift, all, false, Action::ignore},
      {"Shift+Alt+Return", Qt::Key_Return, shift | alt, notProcessing, false, Action::ignore},
      {"Ctrl+Return", Qt::Key_Return, ctrl, review, true, Action::apply},
      {"Ctrl+keypad Enter", Qt::Key_Enter, ctrl | keypad, review, true, Action::apply},
      {"Ctrl+Return", Qt::Key_Return, ctrl, review, false, Action::swallow},
      {"Ctrl+Return", Qt::Key_Return, ctrl, {ChatState::idle}, false, Action::submit},
      {"Ctrl+Shift+Return", Qt::Key_Return, ctrl | shift, {ChatState::idle}, false, Action::submit},
      {"Ctrl+Return", Qt::Key_Return, ctrl, processing, true, Action::ignore},
      {"Ctrl+F", Qt::Key_F, ctrl, all, false, Action::toggleVoicePopover},
      {"Ctrl+D", Qt::Key_D, ctrl, all, true, Action::toggleContextPopover},
      {"Ctrl+Alt+F", Qt::Key_F, ctrl | alt, {ChatState::idle}, false, Action::toggleVoicePopover},
      {"Ctrl+Shift+F", Qt::Key_F, ctrl | shift, all, false, Action::ignore},
      {"Ctrl+Shift+D", Qt::Key_D, ctrl | shift, all, false, Action::ignore},
      {"f", Qt::Key_F, none, all, false, Action::ignore},
      {"D", Qt::Key_D, shift, all, false, Action::ignore},
      {"Ctrl+S", Qt::Key_S, ctrl, all, false, Action::ignore},
  };
  for (const Case& c : cases) {
    for (const ChatState state : c.states) {
      // Labels each failure, for example "Ctrl+Return in reviewing, can apply".
      SCOPED_TRACE(std::string(c.what) + " in " + rawValue(state).toStdString() +
                   (c.canApply ? ", can apply" : ""));
      EXPECT_STREQ(name(TextInputKeys::decide(c.key, c.modifiers, state, c.canApply)),
                   name(c.expected));
    }
  }
}

}  // namespace
}  // namespace velto
