#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "chat/LibrarySelection.h"
#include "pickers/FocusField.h"

namespace velto {

// The state of the prompt window's input view that its widgets edit: the prompt being typed,
// the keyboard focus, the context chosen for the next request and which picker popover is
// open. The widgets read and write it here and keep none of it themselves. Each value is
// announced by its change signal after it is stored, and only when it changes.
class InputViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
  Q_PROPERTY(std::optional<velto::FocusField> focusedField READ focusedField WRITE setFocusedField
                 NOTIFY focusedFieldChanged)
  Q_PROPERTY(bool isScreenshotIncluded READ isScreenshotIncluded WRITE setScreenshotIncluded NOTIFY
                 isScreenshotIncludedChanged)
  Q_PROPERTY(velto::VoiceSelection voiceSelection READ voiceSelection WRITE setVoiceSelection NOTIFY
                 voiceSelectionChanged)
  Q_PROPERTY(velto::LibrarySelection librarySelection READ librarySelection WRITE
                 setLibrarySelection NOTIFY librarySelectionChanged)
  Q_PROPERTY(bool isVoicePopoverShown READ isVoicePopoverShown WRITE setVoicePopoverShown NOTIFY
                 isVoicePopoverShownChanged)
  Q_PROPERTY(bool isContextPopoverShown READ isContextPopoverShown WRITE setContextPopoverShown
                 NOTIFY isContextPopoverShownChanged)
  Q_PROPERTY(bool showSubmitButton READ showSubmitButton WRITE setShowSubmitButton NOTIFY
                 showSubmitButtonChanged)

 public:
  explicit InputViewModel(QObject* parent = nullptr);

  const QString& prompt() const { return prompt_; }
  const std::optional<FocusField>& focusedField() const { return focusedField_; }
  // Whether the screenshot goes with the next request (the input view's choice, which it hands
  // on when it submits).
  bool isScreenshotIncluded() const { return isScreenshotIncluded_; }
  const VoiceSelection& voiceSelection() const { return voiceSelection_; }
  const LibrarySelection& librarySelection() const { return librarySelection_; }
  bool isVoicePopoverShown() const { return isVoicePopoverShown_; }
  bool isContextPopoverShown() const { return isContextPopoverShown_; }
  // The host lets the prompt editor show its submit button.
  bool showSubmitButton() const { return showSubmitButton_; }

  void setPrompt(const QString& prompt);
  void setFocusedField(std::optional<FocusField> field);
  void setScreenshotIncluded(bool included);
  void setVoiceSelection(const VoiceSelection& selection);
  void setLibrarySelection(const LibrarySelection& selection);
  void setVoicePopoverShown(bool shown);
  void setContextPopoverShown(bool shown);
  void setShowSubmitButton(bool show);

  // Ctrl+F and Ctrl+D: the focus goes to the picker first, then its popover opens or closes.
  // In this order, whoever gives the focus back when a popover closes (on its flag's signal)
  // has the last word, and the focus does not stay on a closed popover.
  void toggleVoicePopover();
  void toggleContextPopover();

 signals:
  void promptChanged(const QString& prompt);
  void focusedFieldChanged(const std::optional<velto::FocusField>& field);
  void isScreenshotIncludedChanged(bool included);
  void voiceSelectionChanged(const velto::VoiceSelection& selection);
  void librarySelectionChanged(const velto::LibrarySelection& selection);
  void isVoicePopoverShownChanged(bool shown);
  void isContextPopoverShownChanged(bool shown);
  void showSubmitButtonChanged(bool show);

 private:
  QString prompt_;
  std::optional<FocusField> focusedField_;
  bool isScreenshotIncluded_ = true;
  VoiceSelection voiceSelection_;
  LibrarySelection librarySelection_;
  bool isVoicePopoverShown_ = false;
  bool isContextPopoverShown_ = false;
  bool showSubmitButton_ = false;
};

}  // namespace velto
