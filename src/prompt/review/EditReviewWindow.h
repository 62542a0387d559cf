#pragma once

#include "ui/RoundedWindow.h"

namespace velto {

class EditReviewView;

// The review panel: a floating rounded window 280 wide and 150 to 600 high, as tall as its
// content needs, on every desktop and above the other windows.
class EditReviewWindow : public ui::RoundedWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 280;
  static constexpr int kMinimumHeight = 150;
  static constexpr int kMaximumHeight = 600;

  explicit EditReviewWindow(WindowPlacement& placement, QWidget* parent = nullptr);

  // Puts new content in place of the former one (deleted), without hiding the window, so a
  // panel on screen shows the new content without a flash. Null removes the content.
  void setContent(EditReviewView* content);
  EditReviewView* content() const;

 private:
  void fitToContent();
};

}  // namespace velto
