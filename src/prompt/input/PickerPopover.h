#pragma once

#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>

#include "prompt/keys/PromptKeys.h"

namespace velto {

// A popup that holds one picker of the context row, below the chip it belongs to (above it when
// the screen has no room below, as for a prompt window low on the screen), never off the
// screen, and sized to what the picker asks for within its bounds; it grows when the picker asks
// for more room while it is open (its items arrived). A click outside closes it
// (a click on its own chip closes it without opening it again); so does Escape where the picker
// takes no keys. Its picker's own key (Ctrl+F, Ctrl+D) asks for it to be toggled, as in the
// prompt editor, wherever in the picker the focus is (its search field included).
class PickerPopover : public QWidget {
  Q_OBJECT

 public:
  // Takes the picker over.
  PickerPopover(QWidget* picker, QSize minimum, QSize maximum, PromptKeys::Action toggleKey,
                QWidget* parent = nullptr);

  QWidget* picker() const { return picker_; }
  // Sizes the popover and shows it at the anchor.
  void popUp(QWidget* anchor, const QRect& anchorRect);

  // Where a popover of that size goes for an anchor (global coordinates) on a screen's usable
  // area: centred under the anchor, kGap below it, or above it when it does not fit below; moved
  // inside the area.
  static QRect placement(const QRect& anchor, QSize size, const QRect& screen);

  static constexpr int kGap = 6;
  static constexpr int kCornerRadius = 8;

 signals:
  void closed();
  void toggleRequested();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Takes the picker's toggle key (its override too); a press asks for the toggle.
  bool takeToggle(QKeyEvent& key);
  void adjustListsToContents();
  // Sizes the popover and places it at its anchor.
  void place(QSize size);

  QWidget* picker_;
  QSize minimum_;
  QSize maximum_;
  PromptKeys::Action toggleKey_;
  QRect anchor_;  // global
  QPointer<QScreen> screen_;
};

}  // namespace velto
