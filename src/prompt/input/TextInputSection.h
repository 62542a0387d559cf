#pragma once

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>

#include "prompt/keys/PromptKeys.h"

class QVariantAnimation;

namespace velto {

class ChatViewModel;
class InputViewModel;

// The prompt field of the prompt window: plain text in the title-2 size, exactly 80 px high,
// without scroll bars, on the window's own background. It edits the input view's prompt and
// follows its focus field (it has the focus while the field is textEditor, and a click into it
// sets the field). While a request runs it is disabled and its placeholder reads "Sending...".
//
// The keys it does not type (Return submits, Ctrl+F and Ctrl+D open the pickers, ...) are the
// prompt flow's, decided in PromptKeys before they reach it. The submit button in the lower right
// corner shows while the host allows it and no request runs.
class TextInputSection : public QPlainTextEdit {
  Q_OBJECT

 public:
  TextInputSection(InputViewModel& model, ChatViewModel& chat, std::function<void()> onSubmit,
                   QWidget* parent = nullptr);

  QAbstractButton* submitButton() const { return submitButton_; }
  // Whether the submit button is there (it fades in and out; this is where it is going).
  bool isSubmitButtonPresented() const;

  static constexpr int kHeight = 80;
  static constexpr int kTextInset = 5;
  static constexpr int kSubmitSide = 24;
  static constexpr int kSubmitMargin = 8;
  static inline const QString kPlaceholder = QStringLiteral("Type anything to Velto");
  static inline const QString kSendingPlaceholder = QStringLiteral("Sending...");

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  bool isProcessing() const;
  void followChatState();
  void followFocusField();
  void followPrompt();
  void updateSubmitButton();
  void applyPalette();

  InputViewModel& model_;
  ChatViewModel& chat_;
  std::function<void()> onSubmit_;
  QAbstractButton* submitButton_;
};

}  // namespace velto
