/*
 * Tests PromptKeys::decide, which turns a key, its modifiers and a Situation (chat state, whether
 * the review panel is in use, which part owns the keys, and where the focus sits) into an Action
 * plus whether a held key acts only once. Two tests walk PromptKeys::rows() itself: each row,
 * asked in a situation built from its own layer, needs and states, must come back as its own
 * action, and the rows must be sorted by layer. One test holds reviewsAnEdit against the rows. The
 * rest hand tables of Case to check, which crosses each case's states with its places, so one
 * entry with three states and two places makes six decisions.
 */
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QMetaEnum>
#include <algorithm>

#include "prompt/keys/PromptKeys.h"

namespace velto {
namespace {

using Action = PromptKeys::Action;
using Place = PromptKeys::Place;
using Owner = PromptKeys::FocusOwner;

// Turns an enum value into its declared name so that failures print readable names;
// QMetaEnum::fromType needs the enum to be registered with Qt's meta-object system.
template <typename Enum>
std::string name(Enum value) {
  const char* key = QMetaEnum::fromType<Enum>().valueToKey(int(value));
  // valueToKey gives null for a value that has no key, so, for example, 7 prints as "unnamed 7"
  // instead of crashing the string constructor.
  return key ? key : "unnamed " + std::to_string(int(value));
}

// Short modifier names keep every table entry on a line or two; combinations such as ctrl | shift
// build a Qt::KeyboardModifiers.
constexpr auto none = Qt::NoModifier;
constexpr auto ctrl = Qt::ControlModifier;
constexpr auto shift = Qt::ShiftModifier;
constexpr auto alt = Qt::AltModifier;
constexpr auto keypad = Qt::KeypadModifier;

// The states in which Return in the editor is expected to be ignored rather than submit, and in
// which Ctrl+Return is left to the window's apply.
const QList<ChatState> kProcessing{ChatState::composing, ChatState::thinking};
const QList<ChatState> kNotProcessing{ChatState::idle, ChatState::reviewing, ChatState::reviewed};
// The two states with an edit document under review, where Ctrl+Return applies instead of
// submitting.
const QList<ChatState> kReview{ChatState::reviewing, ChatState::reviewed};
// kPrompt covers the prompt window without its panel; kEverywhere adds the panel for keys that act
// from any place.
const QList<Place> kPrompt{Place::editor, Place::window};
const QList<Place> kEverywhere{Place::editor, Place::window, Place::panel};

// One expectation: the same key and modifiers must give `expected` for every pairing of `states`
// with `places`, with the given owner and panel flag.
struct Case {
  const char* what;
  int key;
  Qt::KeyboardModifiers modifiers;
  QList<ChatState> states;
  QList<Place> places;
  Owner owner;
  bool reviewOpen;
  Action expected;
  // Compared with decision.once; most entries leave it false, so only keys that must not repeat
  // while held set it.
  bool once = false;  // a held key acts once
};

void check(const Case& c) {
  for (const ChatState state : c.states) {
    for (const Place place : c.places) {
      // The trace names the state, place and owner, so a failure among the crossed pairings says
      // which one broke.
      SCOPED_TRACE(std::string(c.what) + " in " + enumName(state).toStdString() + ", at the " +
                   name(place) + ", keys with the " + name(c.owner) +
                   (c.reviewOpen ? ", panel in use" : ""));
      const PromptKeys::Decision decision =
          PromptKeys::decide(c.key, c.modifiers, {state, c.reviewOpen, c.owner, place});
      // Names rather than raw enum values are compared so that gtest prints, say, "apply" against
      // "submit".
      EXPECT_EQ(name(decision.action), name(c.expected));
      EXPECT_EQ(decision.once, c.once);
    }
  }
}

// Each row of the table decides where it acts: a row that an earlier one hides (the same key in
// the same layer and conditions) acts nowhere.
TEST(PromptKeys, EveryRowDecidesWhereItActs) {
  // For each row, build the one situation in which that row should be the one that matches.
  for (const PromptKeys::Row& row : PromptKeys::rows()) {
    PromptKeys::Situation at;
    const QList<ChatState> states = allChatStates();
    // Takes the first chat state whose flag is set in the row's state mask, so any state the row
    // allows is enough.
    at.state = *std::find_if(states.cbegin(), states.cend(), [&](ChatState state) {
      return row.states & PromptKeys::state(state);
    });
    // The panel counts as in use only for rows of the review layer.
    at.reviewOpen = row.layer == PromptKeys::Layer::review;
    // Picker rows are asked with the picker owning the keys, rows that need the review to have the
    // keys with the review, and all others with the prompt editor.
    at.owner = row.layer == PromptKeys::Layer::picker          ? Owner::picker
               : row.needs == PromptKeys::Needs::reviewHasKeys ? Owner::review
                                                               : Owner::promptEditor;
    // Editor-layer rows are asked with the focus in the editor; every other layer is asked at the
    // window.
    at.place = row.layer == PromptKeys::Layer::editor ? Place::editor : Place::window;
    // Combining key and modifiers lets QKeySequence print, for example, "Ctrl+Return" in the
    // trace.
    SCOPED_TRACE(QKeySequence(row.key | row.modifiers.toInt()).toString().toStdString() + " in " +
                 name(row.layer) + " for " + name(row.action));
    // Because decide() takes the first matching row, a row hidden by an earlier one with the same
    // key and conditions comes back as the earlier row's action and fails here.
    const PromptKeys::Decision decision = PromptKeys::decide(row.key, row.modifiers, at);
    EXPECT_EQ(name(decision.action), name(row.action));
    // A row marked as repeating must not be reported as acting once, and a non-repeating row must
    // be.
    EXPECT_EQ(decision.once, !row.repeats);
  }
}

// decide() takes the first row that matches, so the layers win over each other in the order the
// table lists them: the rows must come layer by layer, in the order of PromptKeys::Layer.
TEST(PromptKeys, TheRowsComeLayerByLayerInTheLayersOrder) {
  const auto rows = PromptKeys::rows();
  // Only neighbours are compared, which is enough for sorted order: editor, editor, window passes;
  // window followed by editor fails.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + ", " + name(rows[i].action) + " in " +
                 name(rows[i].layer) + ", after one in " + name(rows[i - 1].layer));
    // Equal layers are allowed, so several rows can share one layer.
    EXPECT_LE(int(rows[i - 1].layer), int(rows[i].layer));
  }
}

// The flow acts on an edit only while there is an edit document: the keys that step or decide
// need the review to have the keys, and no key of the editor or the window is one of them.
TEST(PromptKeys, OnlyTheReviewsKeysReviewAnEdit) {
  for (const PromptKeys::Row& row : PromptKeys::rows()) {
    SCOPED_TRACE(name(row.action) + " in " + name(row.layer));
    // A row that needs the review to hold the keys must be an action that steps through or decides
    // an edit.
    if (row.needs == PromptKeys::Needs::reviewHasKeys) {
      EXPECT_TRUE(PromptKeys::reviewsAnEdit(row.action));
    }
    // Outside the review layer no row may review an edit; a review-layer row without that need is
    // held to neither rule.
    if (row.layer != PromptKeys::Layer::review) {
      EXPECT_FALSE(PromptKeys::reviewsAnEdit(row.action));
    }
  }
  // The panel's buttons besides the keys.
  for (const Action action : {Action::rejectEdit, Action::undoDecision, Action::acceptEdit})
    EXPECT_TRUE(PromptKeys::reviewsAnEdit(action)) << name(action);
  // Apply is keyed in review too, yet it does not act on a single edit.
  EXPECT_FALSE(PromptKeys::reviewsAnEdit(Action::apply));
}

// The prompt editor and the window without the review panel: the editor's own keys where it has
// the focus, the window's everywhere in the prompt window and its panel.
TEST(PromptKeys, TheEditorAndTheWindow) {
  // In every case here the editor owns the keys and the panel is not in use, so only the state,
  // the place and the key decide.
  const Owner editor = Owner::promptEditor;
  // Used for keys whose result must not depend on the chat state at all.
  const QList<ChatState> all = allChatStates();
  // clang-format off
  const Case cases[] = {
      {"Return", Qt::Key_Return, none, kNotProcessing, {Place::editor}, editor, false,
       Action::submit, true},
      {"keypad Enter", Qt::Key_Enter, keypad, kNotProcessing, {Place::editor}, editor, false,
       Action::submit, true},
      {"Alt+Return", Qt::Key_Return, alt, kNotProcessing, {Place::editor}, editor, false,
       Action::submit, true},
      {"Return outside the editor", Qt::Key_Return, none, all, {Place::window, Place::panel},
       editor, false, Action::ignore},
      {"Return while sending", Qt::Key_Return, none, kProcessing, kPrompt, editor, false,
       Action::ignore},
      {"Shift+Return breaks the line", Qt::Key_Return, shift, all, kPrompt, editor, false,
       Action::ignore},
      {"Shift+Alt+Return", Qt::Key_Return, shift | alt, kNotProcessing, {Place::editor}, editor,
       false, Action::ignore},
      {"Ctrl+Return in review", Qt::Key_Return, ctrl, kReview, {Place::editor}, editor, false,
       Action::apply, true},
      {"Ctrl+keypad Enter in review", Qt::Key_Enter, ctrl | keypad, kReview, {Place::editor},
       editor, false, Action::apply, true},
      {"Ctrl+Return, nothing accepted: the flow says why", Qt::Key_Return, ctrl, kReview,
       {Place::editor}, editor, false, Action::apply, true},
      {"Ctrl+Return idle", Qt::Key_Return, ctrl, {ChatState::idle}, {Place::editor}, editor,
       false, Action::submit, true},
      {"Ctrl+Shift+Return idle", Qt::Key_Return, ctrl | shift, {ChatState::idle},
       {Place::editor}, editor, false, Action::submit, true},
      {"Ctrl+Return while sending: the window's", Qt::Key_Return, ctrl, kProcessing, kPrompt,
       editor, false, Action::apply},
      {"Ctrl+Return outside the editor", Qt::Key_Return, ctrl, all, {Place::window}, editor,
       false, Action::apply},
      {"Ctrl+F", Qt::Key_F, ctrl, all, {Place::editor}, editor, false,
       Action::toggleVoicePopover, true},
      {"Ctrl+D", Qt::Key_D, ctrl, all, {Place::editor}, editor, false,
       Action::toggleContextPopover, true},
      {"Ctrl+Alt+F", Qt::Key_F, ctrl | alt, {ChatState::idle}, {Place::editor}, editor, false,
       Action::toggleVoicePopover, true},
      {"Ctrl+F outside the editor", Qt::Key_F, ctrl, all, {Place::window}, editor, false,
       Action::ignore},
      {"Ctrl+Shift+F", Qt::Key_F, ctrl | shift, all, kPrompt, editor, false,
       Action::ignore},
      {"Ctrl+Shift+D", Qt::Key_D, ctrl | shift, all, kPrompt, editor, false,
       Action::ignore},
      {"f", Qt::Key_F, none, all, kEverywhere, editor, false, Action::ignore},
      {"D", Qt::Key_D, shift, all, kEverywhere, editor, false, Action::ignore},
      {"Ctrl+S", Qt::Key_S, ctrl, all, kEverywhere, editor, false,
       Action::toggleScreenshot},
      {"Ctrl+Shift+S", Qt::Key_S, ctrl | shift, all, kEverywhere, editor, false,
       Action::ignore},
      {"Ctrl+R", Qt::Key_R, ctrl, all, kEverywhere, editor, false, Action::refresh},
      {"Ctrl+Shift+A", Qt::Key_A, ctrl | shift, all, kEverywhere, editor, false,
       Action::acceptAllInPlace},
      {"Ctrl+A selects", Qt::Key_A, ctrl, all, kPrompt, editor, false, Action::ignore},
      {"Ctrl+O", Qt::Key_O, ctrl, all, kEverywhere, editor, false,
       Action::expandDocument},
      {"Ctrl+Shift+P", Qt::Key_P, ctrl | shift, all, kEverywhere, editor, false,
       Action::undoApply},
      {"Escape", Qt::Key_Escape, none, all, kEverywhere, editor, false, Action::close},
      {"Shift+Escape", Qt::Key_Escape, shift, all, kPrompt, editor, false,
       Action::ignore},
      {"Space types", Qt::Key_Space, none, all, kPrompt, editor, false, Action::ignore},
      {"Down moves the caret", Qt::Key_Down, none, all, kPrompt, editor, false,
       Action::ignore},
  };
  // clang-format on
  for (const Case& c : cases)
    check(c);
}

// With the review panel in use: the review's keys in the panel and the prompt window, the steps
// and decisions only while the review has the keys; the window's keys from the panel too.
TEST(PromptKeys, TheReview) {
  // Both owners are needed: the same keys that step or decide edits with the review as owner must
  // be ignored once the editor owns them.
  const Owner review = Owner::review;
  const Owner editor = Owner::promptEditor;
  // clang-format off
  const Case cases[] = {
      {"Down", Qt::Key_Down, none, kReview, kEverywhere, review, true, Action::nextEdit},
      {"Up", Qt::Key_Up, none, kReview, kEverywhere, review, true, Action::previousEdit},
      {"Space", Qt::Key_Space, none, kReview, kEverywhere, review, true,
       Action::acceptEdit},
      {"Backspace", Qt::Key_Backspace, none, kReview, kEverywhere, review, true,
       Action::rejectOrUndoEdit},
      {"Delete", Qt::Key_Delete, none, kReview, kEverywhere, review, true,
       Action::rejectOrUndoEdit},
      {"editor: Space types", Qt::Key_Space, none, kReview, kEverywhere, editor, true,
       Action::ignore},
      {"editor: Down", Qt::Key_Down, none, kReview, kEverywhere, editor, true,
       Action::ignore},
      {"editor: Backspace", Qt::Key_Backspace, none, kReview, kEverywhere, editor, true,
       Action::ignore},
      {"Ctrl+Shift+Return", Qt::Key_Return, ctrl | shift, kReview, kEverywhere, review, true,
       Action::acceptAllToSummary},
      {"editor: Ctrl+Shift+Return still accepts all", Qt::Key_Return, ctrl | shift, kReview,
       kEverywhere, editor, true, Action::acceptAllToSummary},
      {"Ctrl+Shift+keypad Enter", Qt::Key_Enter, ctrl | shift | keypad, kReview, kEverywhere,
       review, true, Action::acceptAllToSummary},
      {"Ctrl+Return applies, held too", Qt::Key_Return, ctrl, kReview, kEverywhere, editor, true,
       Action::apply},
      {"Return alone is the prompt's", Qt::Key_Return, none, kReview, {Place::editor}, review,
       true, Action::submit, true},
      {"Return in the panel", Qt::Key_Return, none, kReview, {Place::panel}, review, true,
       Action::ignore},
      {"Escape", Qt::Key_Escape, none, kReview, kEverywhere, editor, true, Action::close},
      {"Shift+Escape in review", Qt::Key_Escape, shift, kReview, kEverywhere, review, true,
       Action::close},
      {"Ctrl+R", Qt::Key_R, ctrl, kReview, kEverywhere, review, true, Action::refresh},
      {"Ctrl+Shift+A", Qt::Key_A, ctrl | shift, kReview, kEverywhere, review, true,
       Action::acceptAllInPlace},
      {"Ctrl+S", Qt::Key_S, ctrl, kReview, kEverywhere, review, true,
       Action::toggleScreenshot},
      {"Ctrl+O", Qt::Key_O, ctrl, kReview, kEverywhere, review, true,
       Action::expandDocument},
      {"Ctrl+F is the editor's alone", Qt::Key_F, ctrl, kReview, {Place::window, Place::panel},
       review, true, Action::ignore},
      {"Ctrl+F in the editor", Qt::Key_F, ctrl, kReview, {Place::editor}, editor, true,
       Action::toggleVoicePopover, true},
  };
  // clang-format on
  for (const Case& c : cases)
    check(c);
}

// An open picker keeps its keys; asked with the picker as the owner, the table gives only its
// toggles.
TEST(PromptKeys, APickersToggles) {
  // Every case asks with the picker as owner; the panel flag differs between cases to show that
  // the toggles do not depend on it.
  const Owner picker = Owner::picker;
  // Each toggle and each ignored key is checked in every chat state and at every place.
  const QList<ChatState> all = allChatStates();
  // clang-format off
  const Case cases[] = {
      {"Ctrl+F", Qt::Key_F, ctrl, all, kEverywhere, picker, true,
       Action::toggleVoicePopover, true},
      {"Ctrl+D", Qt::Key_D, ctrl, all, kEverywhere, picker, false,
       Action::toggleContextPopover, true},
      {"Space", Qt::Key_Space, none, all, kEverywhere, picker, true, Action::ignore},
      {"Escape", Qt::Key_Escape, none, all, kEverywhere, picker, true, Action::ignore},
      {"Return", Qt::Key_Return, none, all, kEverywhere, picker, false, Action::ignore},
      {"Ctrl+S", Qt::Key_S, ctrl, all, kEverywhere, picker, false, Action::ignore},
  };
  // clang-format on
  for (const Case& c : cases)
    check(c);
}

}  // namespace
}  // namespace velto
