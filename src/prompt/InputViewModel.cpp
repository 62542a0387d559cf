/*
 * Holds the input view's state and emits a property's change signal only when its setter gets a
 * value that differs from the stored one. The two toggles move the keyboard focus to a picker
 * before flipping that picker's popover flag.
 */
#include "prompt/InputViewModel.h"

#include "core/Published.h"

namespace velto {

namespace {

// Stores and announces the value only when it differs: the widgets write back what they show,
// and an echo of an unchanged value must not start another round.
template <class T, class V, class... SignalArgs>
void publishChange(InputViewModel* model, T& member, V&& value,
                   void (InputViewModel::*changed)(SignalArgs...)) {
  // Compares the stored value with the new one by ==, so each member type must be comparable with
  // what its setter is given; an equal value returns here and emits nothing.
  if (member == value) return;
  publish(model, member, std::forward<V>(value), changed);
}

}  // namespace

// The parent, if given, owns the model under Qt's object tree, and every field starts at its
// in-class default.
InputViewModel::InputViewModel(QObject* parent) : QObject(parent) {}

void InputViewModel::setPrompt(const QString& prompt) {
  publishChange(this, prompt_, prompt, &InputViewModel::promptChanged);
}

void InputViewModel::setFocusedField(std::optional<FocusField> field) {
  // Two empty optionals compare equal, so clearing the focus a second time emits nothing.
  publishChange(this, focusedField_, field, &InputViewModel::focusedFieldChanged);
}

void InputViewModel::setScreenshotIncluded(bool included) {
  publishChange(this, isScreenshotIncluded_, included,
                &InputViewModel::isScreenshotIncludedChanged);
}

void InputViewModel::setVoiceSelection(const VoiceSelection& selection) {
  publishChange(this, voiceSelection_, selection, &InputViewModel::voiceSelectionChanged);
}

void InputViewModel::setLibrarySelection(const LibrarySelection& selection) {
  publishChange(this, librarySelection_, selection, &InputViewModel::librarySelectionChanged);
}

void InputViewModel::setVoicePopoverShown(bool shown) {
  publishChange(this, isVoicePopoverShown_, shown, &InputViewModel::isVoicePopoverShownChanged);
}

void InputViewModel::setContextPopoverShown(bool shown) {
  publishChange(this, isContextPopoverShown_, shown, &InputViewModel::isContextPopoverShownChanged);
}

void InputViewModel::setShowSubmitButton(bool show) {
  publishChange(this, showSubmitButton_, show, &InputViewModel::showSubmitButtonChanged);
}

void InputViewModel::toggleVoicePopover() {
  // If the focus is already on the voice picker, this emits nothing and only the popover flag's
  // signal fires.
  setFocusedField(FocusField::voicePopover);
  // Negates the stored flag: false becomes true and the popover opens, true becomes false and it
  // closes; either way the flag changes, so its signal always fires.
  setVoicePopoverShown(!isVoicePopoverShown_);
}

void InputViewModel::toggleContextPopover() {
  setFocusedField(FocusField::contextPopover);
  setContextPopoverShown(!isContextPopoverShown_);
}

}  // namespace velto
