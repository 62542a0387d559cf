#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace velto::ui {
class Button;
}  // namespace velto::ui

namespace velto {

class EditReviewViewModel;

// The content of the review panel: the reason the backend gave for the current edit, Reject and
// Accept (or the decision and Undo), the position with key hints (or, while the flow tells one, its
// note in their place), and after the last edit a summary with Apply. All its state is the view
// model's; its buttons call the same operations as the panel's keys.
class EditReviewView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 280;
  static constexpr int kHintSpacing = 8;  // between the footer's key hints

  explicit EditReviewView(EditReviewViewModel& viewModel, QWidget* parent = nullptr);

  EditReviewViewModel& viewModel() const { return viewModel_; }
  // The height the content needs at its fixed width.
  int preferredHeight() const;

 signals:
  // The content changed in a way that may change its preferred height.
  void contentChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void applyColours();

  EditReviewViewModel& viewModel_;
  bool focusedOnce_ = false;
  QWidget* summary_ = nullptr;
  QLabel* summaryMessage_ = nullptr;
  ui::Button* applyButton_ = nullptr;
  QWidget* noEdits_ = nullptr;
  QScrollArea* reasonArea_ = nullptr;
  QLabel* reason_ = nullptr;
  QWidget* actionRow_ = nullptr;
  QLabel* decision_ = nullptr;
  QWidget* undoButton_ = nullptr;
  QWidget* rejectButton_ = nullptr;
  QWidget* acceptButton_ = nullptr;
  QLabel* position_ = nullptr;
  QList<QWidget*> hints_;
  QLabel* note_ = nullptr;
};

}  // namespace velto
