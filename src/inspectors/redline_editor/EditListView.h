#pragma once

#include <QList>
#include <QWidget>

#include "chat_model/TextEdit.h"
#include "ui/Label.h"

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velto {

class RedlineViewModel;

// One edit of the redline editor's list: the decision symbol (a button that steps the decision),
// the kind, the summary cut to one line and a red trash button. Both buttons act on the edit by
// its id, looked up when clicked.
class EditRowView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kKindWidth = 60;

  EditRowView(TextEdit edit, RedlineViewModel& model, QWidget* parent = nullptr);

  const TextEdit& edit() const { return edit_; }
  QToolButton& decisionButton() const { return *decision_; }
  QToolButton& deleteButton() const { return *delete_; }
  ui::Label& summary() const { return *summary_; }

 private:
  TextEdit edit_;
  QToolButton* decision_;
  QToolButton* delete_;
  ui::Label* summary_;
};

// "Edit List:" with Accept All and Reject All (always enabled; with nothing to decide they change
// nothing), then one row per edit of the model's document, rebuilt on every change of it.
class EditListView : public QWidget {
  Q_OBJECT

 public:
  explicit EditListView(RedlineViewModel& model, QWidget* parent = nullptr);

  QList<EditRowView*> rows() const;

 private:
  void showRows();

  RedlineViewModel& model_;
  QVBoxLayout* rows_;
};

}  // namespace velto
