/*
 * Shows a row of chips: a screenshot chip when there is one, then the library and voice chips,
 * whose faces follow the shared InputViewModel. Clicking a chip only sets the focus and a popover
 * flag in the model. The flag's change signal then builds and pops up the picker popover, and
 * every way a popover closes clears that flag again. The model thus alone says which popover is
 * open. Each popover is built from the sources when it opens and deleted when it closes.
 */
#include "prompt/input/AdditionalInfoRow.h"

#include <QResizeEvent>
#include <algorithm>
#include <utility>

#include "pickers/VoiceNode.h"
#include "pickers_ui/LibraryTreeView.h"
#include "pickers_ui/TreeView.h"
#include "prompt/input/ChipFace.h"
#include "prompt/input/InputViewModel.h"

namespace velto {

using Action = PromptKeys::Action;

// The two chips exist for the row's whole life, and the screenshot chip is made and deleted as the
// screenshot comes and goes.
AdditionalInfoRow::AdditionalInfoRow(InputViewModel& model, AdditionalInfoSources sources,
                                     Scheduler& scheduler, QWidget* parent)
    : QWidget(parent),
      model_(model),
      sources_(std::move(sources)),
      scheduler_(scheduler),
      libraryChip_(makeChip(ChipFace::library(false, 0), this)),
      voiceChip_(makeChip(ChipFace::voices(false, 0), this)) {
  // A source that was not given offers nothing.
  if (!sources_.voices) sources_.voices = [] { return QList<Voice>{}; };
  if (!sources_.contexts) sources_.contexts = [] { return QList<LibraryContextNode>{}; };
  if (!sources_.documents) sources_.documents = [] { return QList<Document>{}; };
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The chips open nothing themselves; they go through the model, so the Ctrl+D and Ctrl+F toggles
  // and the clicks take one path.
  connect(libraryChip_, &ui::Button::clicked, this, &AdditionalInfoRow::openContextPicker);
  connect(voiceChip_, &ui::Button::clicked, this, &AdditionalInfoRow::openVoicePicker);
  connect(&model_, &InputViewModel::isScreenshotIncludedChanged, this,
          &AdditionalInfoRow::updateChips);
  connect(&model_, &InputViewModel::librarySelectionChanged, this, &AdditionalInfoRow::updateChips);
  connect(&model_, &InputViewModel::voiceSelectionChanged, this, &AdditionalInfoRow::updateChips);
  connect(&model_, &InputViewModel::isContextPopoverShownChanged, this,
          &AdditionalInfoRow::followContextPopover);
  connect(&model_, &InputViewModel::isVoicePopoverShownChanged, this,
          &AdditionalInfoRow::followVoicePopover);
  // Only an open library popover is refreshed, because a closed one reads the sources anew when it
  // is next built.
  connect(&model_, &InputViewModel::libraryContextNodesChanged, this, [this] {
    if (libraryPopover_) libraryPicker().setNodes(sources_.contexts());
  });
  // Gives the chips their faces from the model's current values, since no change signal has fired
  // yet.
  updateChips();
}

void AdditionalInfoRow::setScreenshotNotSaved(bool notSaved) {
  // Reruns the URL setter with the URL it already has, so the chip's presence and face are
  // recomputed with the new flag.
  screenshotNotSaved_ = notSaved;
  setScreenshotURL(screenshotURL_);
}

void AdditionalInfoRow::setScreenshotURL(std::optional<QUrl> url) {
  screenshotURL_ = std::move(url);
  // The chip is shown for a saved screenshot or for the notice that one was not saved.
  const bool shown = screenshotURL_ || screenshotNotSaved_;
  if (shown && !screenshotChip_) {
    // Starts with the not-saved face; updateChips below replaces it with the screenshot face when
    // a URL is present.
    screenshotChip_ = makeChip(ChipFace::screenshotNotSaved(), this);
    connect(screenshotChip_, &ui::Button::clicked, this, [this] {
      // Without a URL a click does nothing, so a screenshot that was not saved can never be
      // included.
      if (screenshotURL_) model_.setScreenshotIncluded(!model_.isScreenshotIncluded());
    });
    screenshotChip_->show();
  } else if (!shown && screenshotChip_) {
    // A screenshot that comes back gets a new chip, which starts without its hover.
    delete std::exchange(screenshotChip_, nullptr);
  }
  updateChips();
}

QList<ui::Button*> AdditionalInfoRow::chips() const {
  // The order here is the left-to-right order layoutChips places them in.
  QList<ui::Button*> chips;
  if (screenshotChip_) chips.append(screenshotChip_);
  chips.append(libraryChip_);
  chips.append(voiceChip_);
  return chips;
}

void AdditionalInfoRow::updateChips() {
  if (screenshotChip_) {
    showFace(*screenshotChip_,
             screenshotURL_ ? ChipFace::screenshot(*screenshotURL_, model_.isScreenshotIncluded())
                            : ChipFace::screenshotNotSaved());
  }
  // One entry per document, whether the whole document or some of its headings.
  const qsizetype documents = qsizetype(model_.librarySelection().selections.size());
  // Zero documents gives the inactive face with a count of 0.
  showFace(*libraryChip_, ChipFace::library(documents > 0, documents));
  const qsizetype voices = qsizetype(model_.voiceSelection().selectedVoiceIds.size());
  showFace(*voiceChip_, ChipFace::voices(voices > 0, voices));
  layoutChips();
  // The row's size hint is the sum of the chips' hints, so a new face can change it.
  updateGeometry();
}

QSize AdditionalInfoRow::sizeHint() const {
  int width = 0;
  for (ui::Button* chip : chips()) {
    width += chip->sizeHint().width() + kSpacing;
  }
  // With hints of 100, 60 and 50, the width is 210 plus two spacings: one spacing is added per
  // chip, and the trailing one is taken off.
  return {std::max(0, width - kSpacing), kHeight};
}

void AdditionalInfoRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChips();
}

// The chips keep room around them for their hover scale; the spacing is measured between the
// chips as drawn, so their rectangles may overlap in that room.
void AdditionalInfoRow::layoutChips() {
  const QList<ui::Button*> row = chips();
  int fixedWidth = 0;
  for (ui::Button* chip : row) {
    // Only the library and voice chips keep their hinted widths; the screenshot chip gets what is
    // left.
    if (chip != screenshotChip_) fixedWidth += chip->sizeHint().width();
  }
  int x = 0;
  std::optional<int> previousRoom;
  for (ui::Button* chip : row) {
    const QSize hint = chip->sizeHint();
    const QMargins room = chip->hoverRoom();
    // Between two chips the advance is the spacing minus the hover room on both facing sides. With
    // a spacing of 8 and rooms of 4, x does not move, so the drawn faces sit 8 apart while the
    // rectangles touch.
    if (previousRoom) x += kSpacing - *previousRoom - room.left();
    int width = hint.width();
    if (chip == screenshotChip_) {
      // The file name gives way when the row is narrow.
      const int spacing = kSpacing * int(row.size() - 1);
      // Example: a row 400 wide with fixed chips of 200 and two gaps of 8 gives 184, which is then
      // held between the chip's minimum and its hinted width.
      width = std::clamp(this->width() - fixedWidth - spacing, chip->minimumSizeHint().width(),
                         hint.width());
    }
    // Each chip is centred vertically in the fixed-height row.
    chip->setGeometry(x, (height() - hint.height()) / 2, width, hint.height());
    x += width;
    // The right-hand room is remembered for the gap to the next chip.
    previousRoom = room.right();
  }
}

void AdditionalInfoRow::openContextPicker() {
  // Focus first, then the flag, the same order as the model's toggles.
  model_.setFocusedField(FocusField::contextPopover);
  model_.setContextPopoverShown(true);
}

void AdditionalInfoRow::openVoicePicker() {
  model_.setFocusedField(FocusField::voicePopover);
  model_.setVoicePopoverShown(true);
}

void AdditionalInfoRow::followContextPopover() {
  // A false flag closes the popover, and closing an absent one does nothing.
  if (!model_.isContextPopoverShown()) return closePopover(libraryPopover_);
  // Already open: the popover is kept, not built again.
  if (libraryPopover_) return;
  libraryPopover_ = makeLibraryPopover();
  popUp(libraryPopover_, libraryChip_);
}

void AdditionalInfoRow::followVoicePopover() {
  if (!model_.isVoicePopoverShown()) return closePopover(voicePopover_);
  if (voicePopover_) return;
  voicePopover_ = makeVoicePopover();
  popUp(voicePopover_, voiceChip_);
}

PickerPopover* AdditionalInfoRow::makeLibraryPopover() {
  const FocusFieldBinding focus{
      [this] { return model_.focusedField(); },
      [this](std::optional<FocusField> field) { model_.setFocusedField(field); }};
  auto* picker = new LibraryTreeView(
      sources_.contexts(),
      LibrarySelectionBinding{
          [this] { return model_.librarySelection(); },
          [this](const LibrarySelection& selection) { model_.setLibrarySelection(selection); }},
      sources_.documents, focus, scheduler_);
  // A picker that dismisses itself clears the flag, and the flag's signal then closes the popover
  // through closePopover.
  connect(picker, &LibraryTreeView::isPresentedChanged, this, [this](bool presented) {
    if (!presented) model_.setContextPopoverShown(false);
  });
  auto* popover = new PickerPopover(picker, kLibraryMinimum, kLibraryMaximum,
                                    Action::toggleContextPopover, this);
  // The close is reported to the model. When it comes from closePopover, the pointer is already
  // null, so the round trip ends there.
  connect(popover, &PickerPopover::closed, this, [this] { model_.setContextPopoverShown(false); });
  // A toggle asked for inside the popover goes through the model, so the focus moves and the flag
  // flips as with the shortcut.
  connect(popover, &PickerPopover::toggleRequested, this,
          [this] { model_.toggleContextPopover(); });
  return popover;
}

PickerPopover* AdditionalInfoRow::makeVoicePopover() {
  const FocusFieldBinding focus{
      [this] { return model_.focusedField(); },
      [this](std::optional<FocusField> field) { model_.setFocusedField(field); }};
  // The picker works on its own copy and hands the whole selection over after each change.
  auto* model = new VoiceTreePicker(VoiceNode::fromVoices(sources_.voices()),
                                    TreePickerSetup{.voiceSelection = model_.voiceSelection(),
                                                    .onVoiceSelectionChanged =
                                                        [this](const VoiceSelection& selection) {
                                                          model_.setVoiceSelection(selection);
                                                        }},
                                    scheduler_);
  auto* picker = new TreeView(model, focus);
  // Shown when the voice sources give no voices.
  picker->setEmptyMessage(
      tr("No voices yet. To make one, choose Open Velto Workspace in Velto's tray menu, then "
         "Voices: start a New draft and Generate voice from it."));
  connect(picker, &TreeView::isPresentedChanged, this, [this](bool presented) {
    if (!presented) model_.setVoicePopoverShown(false);
  });
  auto* popover =
      new PickerPopover(picker, kVoiceMinimum, kVoiceMaximum, Action::toggleVoicePopover, this);
  connect(popover, &PickerPopover::closed, this, [this] { model_.setVoicePopoverShown(false); });
  connect(popover, &PickerPopover::toggleRequested, this, [this] { model_.toggleVoicePopover(); });
  return popover;
}

void AdditionalInfoRow::popUp(PickerPopover* popover, ui::Button* chip) {
  // Anchored at the chip's face, not at its larger rectangle with the hover room.
  popover->popUp(chip, chip->faceRect());
}

void AdditionalInfoRow::closePopover(QPointer<PickerPopover>& popover) {
  // Taken first: hiding it reports the close, which comes back here.
  PickerPopover* closing = std::exchange(popover, nullptr);
  if (!closing) return;
  closing->hide();
  // Deleted later, not at once: the close may arrive from the popover's own closed signal, and
  // deleting it then would destroy it while that signal is still running.
  closing->deleteLater();
}

LibraryTreePicker& AdditionalInfoRow::libraryPicker() const {
  // Needs an open library popover; its callers check the pointer first.
  return static_cast<LibraryTreeView*>(libraryPopover_->picker())->model();
}

VoiceTreePicker& AdditionalInfoRow::voicePicker() const {
  // The row made it, over a VoiceTreePicker.
  return static_cast<VoiceTreePicker&>(static_cast<TreeView*>(voicePopover_->picker())->model());
}

void AdditionalInfoRow::refreshLibraryPicker() {
  if (libraryPopover_) libraryPicker().refresh();
}

void AdditionalInfoRow::refreshVoicePicker() {
  // Rebuilds the voice tree from the current voices, only while the popover is open.
  if (voicePopover_) voicePicker().setNodes(VoiceNode::fromVoices(sources_.voices()));
}

}  // namespace velto
