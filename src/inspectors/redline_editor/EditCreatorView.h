#pragma once

#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velto {

class RedlineViewModel;

// The redline editor's form for one edit made by hand: "Create Edit", the kind picker (Remove,
// Insert, Replace), the fields of the chosen kind, the red error line and Cancel / Create Edit.
// It keeps no state: every keystroke writes the model, and a value the model publishes goes into
// a field only when it differs from what the field holds, so typing is never disturbed. The
// position is read in the user's locale; text that is no whole number leaves the model as it
// is, and nothing is clamped (Create Edit stays disabled out of range). Cancel only closes.
class EditCreatorView : public QWidget {
  Q_OBJECT

 public:
  explicit EditCreatorView(RedlineViewModel& model, QWidget* parent = nullptr);

  static constexpr int kPositionWidth = 100;

  // Gives the keyboard focus to the first field of the chosen kind.
  void focusFirstField();

 private:
  QWidget* buildPicker();
  QWidget* buildFields();
  QLineEdit* textField(const char* name, const QString& placeholder);
  void bindModel();
  void showFields();
  void showPosition();
  void showState();
  void applyColours();

  RedlineViewModel& model_;
  QButtonGroup* kinds_ = nullptr;
  QWidget* removeFields_ = nullptr;
  QWidget* insertFields_ = nullptr;
  QWidget* replaceFields_ = nullptr;
  QLineEdit* removeSearch_ = nullptr;
  QLineEdit* position_ = nullptr;
  QLabel* positionHint_ = nullptr;
  QLineEdit* insertText_ = nullptr;
  QLineEdit* replaceSearch_ = nullptr;
  QLineEdit* replaceText_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* create_ = nullptr;
};

}  // namespace velto
