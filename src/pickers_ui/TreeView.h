#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "pickers/FocusField.h"
#include "pickers/TreePickerModel.h"

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;
class QVariantAnimation;

namespace velto {

class TreeRowsModel;

// The prompt window's focus field as the picker sees it: read when the picker is built, and
// written when the picker takes the keyboard focus.
struct FocusFieldBinding {
  std::function<std::optional<FocusField>()> get;
  std::function<void(std::optional<FocusField>)> set;
};

// The keyboard-driven tree of check boxes of the prompt window's popovers, over one
// TreePicker (the library's or the voices'). Without nodes it shows its empty message (what to
// do to have some; "No items available" unless set) over the footer. Otherwise: a search row, a
// divider, the list of rows, and the footer; the arrows, Space and Escape act from the search
// field and the list alike. The footer, "close" with its "esc" key cap, closes the picker on a
// click as Escape does, also when it is empty (the empty picker holds the focus while shown). On
// its first show with nodes (or when nodes come to a shown picker that had none) it expands the
// roots and, 0.1 s later, gives the search field the focus. It follows its model's nodes as they
// change. Escape sets isPresented false: the owner hides the popover then (and deletes it later,
// not in the signal).
class TreeView : public QWidget {
  Q_OBJECT

 public:
  // Takes the model over as its child.
  TreeView(TreePicker* model, FocusFieldBinding focusedField, QWidget* parent = nullptr);
  ~TreeView() override;

  TreePicker& model() const { return *model_; }
  // What the picker says when it has no nodes.
  void setEmptyMessage(const QString& message);
  // The focus field value the picker binds to: contextPopover when the field held that as the
  // picker was built, voicePopover otherwise.
  FocusField boundFocusField() const { return boundField_; }

  // The parts, for tests and for the owner's layout (absent in the empty state).
  QLineEdit* searchField() const { return searchField_; }
  QListView* list() const { return list_; }

  static constexpr int kCornerRadius = 8;
  static constexpr std::chrono::milliseconds kScrollDuration{200};

 signals:
  void isPresentedChanged(bool isPresented);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void followNodes();
  void buildEmptyState();
  void buildPicker();
  void appear();
  void applyPalette();
  void followFocus();
  void scrollToCursor();
  void tookFocus();

  TreePicker* model_;
  FocusFieldBinding focusedField_;
  FocusField boundField_;
  QWidget* pane_ = nullptr;  // the picker's parts, while there are nodes
  QLineEdit* searchField_ = nullptr;
  QLabel* magnifier_ = nullptr;
  QLabel* closeLabel_ = nullptr;
  QWidget* emptyPane_ = nullptr;  // the empty message and the footer, while there are no nodes
  QLabel* emptyLabel_ = nullptr;
  QString emptyMessage_ = QStringLiteral("No items available");
  QToolButton* clearButton_ = nullptr;
  QListView* list_ = nullptr;
  TreeRowsModel* rows_ = nullptr;
  QPointer<QVariantAnimation> scroll_;
  bool appeared_ = false;
};

}  // namespace velto
