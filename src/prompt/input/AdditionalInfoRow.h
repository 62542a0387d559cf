#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/Scheduler.h"
#include "data/LibraryRecords.h"
#include "data/VoiceRecords.h"
#include "pickers/LibraryContextNode.h"
#include "pickers/TreePickerModel.h"
#include "prompt/input/PickerPopover.h"

namespace velto {

namespace ui {
class Button;
}  // namespace ui

class InputViewModel;

// What the row offers in its pickers, read each time one opens and when it changed.
struct AdditionalInfoSources {
  std::function<QList<Voice>()> voices;
  std::function<QList<LibraryContextNode>()> contexts;
  std::function<QList<Document>()> documents;  // what the library lists now
};

// The strip of context chips above the prompt field, 28 px high, chips 8 px apart from the
// leading edge: the screenshot toggle (only with a screenshot), the library chip and the voice
// chip. It shows and edits the input view's state and keeps none of its own. A click on the
// library or voice chip moves the focus to its picker and opens it in a popover, which
// follows the input view's popover flag from then on: the flag closes it, and a popover closed
// by the user (a click outside, Escape) sets the flag back to false. The popover's picker is
// made anew each time it opens, from the sources and the current selection; while it is open it
// follows what the sources offer (the input view's library nodes, the voices when told).
class AdditionalInfoRow : public QWidget {
  Q_OBJECT

 public:
  AdditionalInfoRow(InputViewModel& model, AdditionalInfoSources sources,
                    Scheduler& scheduler = QtScheduler::shared(), QWidget* parent = nullptr);

  const std::optional<QUrl>& screenshotURL() const { return screenshotURL_; }
  void setScreenshotURL(std::optional<QUrl> url);
  // Without a screenshot URL, the screenshot chip says that the screenshot could not be saved.
  void setScreenshotNotSaved(bool notSaved);

  // The chips from the leading edge.
  QList<ui::Button*> chips() const;
  ui::Button* screenshotChip() const { return screenshotChip_; }
  ui::Button* libraryChip() const { return libraryChip_; }
  ui::Button* voiceChip() const { return voiceChip_; }
  // The open popovers (none while closed).
  PickerPopover* libraryPopover() const { return libraryPopover_; }
  PickerPopover* voicePopover() const { return voicePopover_; }

  // The library's documents changed: an open library picker counts them again.
  void refreshLibraryPicker();
  // The voices changed: an open voice picker shows them.
  void refreshVoicePicker();

  QSize sizeHint() const override;

  static constexpr int kHeight = 28;
  static constexpr int kSpacing = 8;
  static constexpr QSize kLibraryMinimum{400, 200};
  static constexpr QSize kLibraryMaximum{600, 300};
  static constexpr QSize kVoiceMinimum{300, 150};
  static constexpr QSize kVoiceMaximum{450, 200};

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void openContextPicker();
  void openVoicePicker();
  void followContextPopover();
  void followVoicePopover();
  PickerPopover* makeLibraryPopover();
  PickerPopover* makeVoicePopover();
  void popUp(PickerPopover* popover, ui::Button* chip);
  static void closePopover(QPointer<PickerPopover>& popover);
  // The pickers of the open popovers.
  LibraryTreePicker& libraryPicker() const;
  VoiceTreePicker& voicePicker() const;
  void updateChips();
  void layoutChips();

  InputViewModel& model_;
  AdditionalInfoSources sources_;
  Scheduler& scheduler_;
  std::optional<QUrl> screenshotURL_;
  bool screenshotNotSaved_ = false;
  ui::Button* screenshotChip_ = nullptr;
  ui::Button* libraryChip_;
  ui::Button* voiceChip_;
  QPointer<PickerPopover> libraryPopover_;
  QPointer<PickerPopover> voicePopover_;
};

}  // namespace velto
