/*
 * Builds the prompt window's root widget and keeps its parts in step with its InputViewModel and
 * the session's ChatViewModel. The constructor lays out the widgets, then routes the model's and
 * the session's change signals to updateDocumentSection and updateRefreshBadge, each of which
 * recomputes its part from the current state. Library signals are acted on only after the first
 * show, when handleAppear loads voices and the library on a later turn. Application focus signals
 * feed the model's focused field and window focus. The destructor deletes the child widgets before
 * the model they reference.
 */
#include "prompt/window/InputView.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include "chat/ChatViewModel.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "data/LibraryManager.h"
#include "data/VoiceManager.h"
#include "prompt/input/AdditionalInfoRow.h"
#include "prompt/input/TextInputSection.h"
#include "prompt/review/InputRedlineView.h"
#include "prompt/transcript/BannerView.h"
#include "prompt/transcript/DocumentRefreshBadge.h"
#include "prompt/transcript/MessageListView.h"
#include "prompt/transcript/TranscriptStyle.h"
#include "prompt/window/LogLines.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;

namespace {

constexpr int kTranscriptSpacing = 12;
constexpr int kDocumentInset = 16;
constexpr int kInfoRowHeight = 28;
// The badge's top sits this far above the strip's top: with the strip at y 500, the settled badge
// goes to (12, 468).
constexpr int kBadgeLift = 32;
constexpr int kBadgeSlideMs = 300;  // the refresh badge entering or leaving
constexpr int kBadgeLeading = 12;

// A plain surface in a palette colour, looked up when drawn, so it follows the appearance.
class PaletteFill : public QWidget {
 public:
  PaletteFill(PaletteColor color, QWidget* parent = nullptr) : QWidget(parent), color_(color) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::color(color_));
  }

 private:
  PaletteColor color_;
};

}  // namespace

InputView::InputView(InputViewContext context, VoiceManager& voices, LibraryManager& library,
                     QWidget* parent)
    : QWidget(parent),
      chat_(context.chat),
      voices_(voices),
      library_(library),
      scheduler_(context.scheduler) {
  // Copied before the context is moved into the model; reading context.screenshotURL after the
  // move would see a moved-from value.
  const std::optional<QUrl> screenshot = context.screenshotURL;
  model_ = std::make_unique<InputViewModel>(std::move(context));
  setFixedWidth(kWidth);
  buildLayout();
  // row_ exists only once buildLayout has run, so the screenshot chip is set here and not earlier.
  row_->setScreenshotURL(screenshot);
  // Also needs buildLayout first: previewRow_ is made there, and its horizontal layout gives the
  // preview the kDocumentInset margins.
  preview_ = new InputRedlineView(chat_, scheduler_, previewRow_);
  previewRow_->layout()->addWidget(preview_);

  InputViewModel* model = model_.get();
  connect(model, &InputViewModel::isDocumentExpandedChanged, this, [this](bool expanded) {
    preview_->setExpanded(expanded);
    banner_->documentExpansionChanged();
  });
  // Any of these can change which of transcript, spacer, note and preview shows;
  // updateDocumentSection recomputes all of them, so the order in which signals arrive does not
  // matter.
  connect(model, &InputViewModel::isCapturingChanged, this, [this] { updateDocumentSection(); });
  ChatViewModel* chat = chat_.get();
  connect(chat, &ChatViewModel::currentDocumentChanged, this, [this] { updateDocumentSection(); });
  connect(chat, &ChatViewModel::currentRedlineDocumentChanged, this,
          [this] { updateDocumentSection(); });
  connect(chat, &ChatViewModel::messagesChanged, this, [this] { updateDocumentSection(); });
  connect(chat, &ChatViewModel::currentChatStateChanged, this, [this] { updateDocumentSection(); });
  connect(chat, &ChatViewModel::captureFailureChanged, this, [this] { updateDocumentSection(); });
  connect(chat, &ChatViewModel::lastRefreshInfoChanged, this, [this] { updateRefreshBadge(); });
  // Changes before the first show are skipped, because handleAppear builds the context nodes then
  // anyway.
  connect(&library_, &LibraryManager::foldersChanged, this, [this] {
    if (appeared_) updateLibraryContextNodes();
  });
  connect(&voices_, &VoiceManager::voicesChanged, row_, &AdditionalInfoRow::refreshVoicePicker);
  connect(&library_, &LibraryManager::libraryChanged, this, [this] {
    if (!appeared_) return;
    updateLibraryContextNodes();
    row_->refreshLibraryPicker();
  });
  // The second connection marks the window focused whenever any window of the application has the
  // focus, not only this one.
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { followFocus(now); });
  connect(qApp, &QGuiApplication::focusWindowChanged, this,
          [this](QWindow* window) { model_->setWindowFocused(window != nullptr); });
  updateDocumentSection();
}

void InputView::screenshotNotSaved() {
  model_->dropScreenshot();
  // The chip of the file goes; the one that says so comes, as for a show without the file.
  row_->setScreenshotURL(std::nullopt);
  row_->setScreenshotNotSaved(true);
}

InputView::~InputView() {
  // Disconnected first, so focus changes during teardown no longer reach followFocus or the model.
  disconnect(qApp, nullptr, this, nullptr);
  // The widgets that hold the model go before it.
  input_ = nullptr;
  row_ = nullptr;
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void InputView::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The transcript and the document share one scroll area without bars.
  area_ = new QScrollArea(this);
  area_->setFrameShape(QFrame::NoFrame);
  area_->setWidgetResizable(true);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Parentless until setWidget takes it below; with setWidgetResizable, it follows the viewport's
  // size, and the trailing stretch keeps short content at the top.
  auto* content = new QWidget;
  auto* transcript = new QVBoxLayout(content);
  transcript->setContentsMargins(0, kTranscriptSpacing, 0, kTranscriptSpacing);
  transcript->setSpacing(kTranscriptSpacing);
  messages_ = new MessageListView(*chat_, scheduler_, content);
  transcript->addWidget(messages_);
  spacer_ = new QWidget(content);
  transcript->addWidget(spacer_);
  previewRow_ = new QWidget(content);
  auto* previewLayout = new QHBoxLayout(previewRow_);
  previewLayout->setContentsMargins(kDocumentInset, 0, kDocumentInset, 0);
  transcript->addWidget(previewRow_);

  // The note for a document with nothing in it: a bar, and the words at its foot.
  note_ = new QWidget(content);
  auto* noteRow = new QHBoxLayout(note_);
  noteRow->setContentsMargins(kDocumentInset, 0, kDocumentInset, 0);
  noteRow->setSpacing(0);
  auto* bar = new PaletteFill(PaletteColor::borderOutline, note_);
  bar->setFixedWidth(1);
  noteRow->addWidget(bar);
  noteText_ =
      new PaletteLabel(kEmptyDocument, ui::fontOfSize(14), PaletteColor::secondaryLabel, note_);
  noteText_->setContentsMargins(12, 12, 0, 12);
  // Bottom-aligned, so the words sit at the foot of the 1-wide bar; the stretch keeps both at the
  // left.
  noteRow->addWidget(noteText_, 0, Qt::AlignBottom);
  noteRow->addStretch(1);
  transcript->addWidget(note_);
  transcript->addStretch(1);
  area_->setWidget(content);
  // The card shows through: the scroll area would fill its content in the application's colour.
  content->setAutoFillBackground(false);
  area_->viewport()->setAutoFillBackground(false);
  transcriptContent_ = content;
  transcriptViewport_ = area_->viewport();
  // Clicks on either object reach eventFilter as transcript taps.
  content->installEventFilter(this);
  area_->viewport()->installEventFilter(this);
  messages_->setScrollArea(area_);
  column->addWidget(area_, 1);

  // The status banner; the refresh badge stands over its top edge.
  strip_ = new QWidget(this);
  auto* stripLayout = new QVBoxLayout(strip_);
  stripLayout->setContentsMargins(0, 0, 0, 0);
  // The closures capture the raw model pointer, which stays valid for as long as the banner
  // exists, since the destructor deletes the banner before model_.
  banner_ = new BannerView(
      *chat_,
      {[model = model_.get()] { return model->isDocumentExpanded(); },
       [model = model_.get()](bool expanded) { model->setDocumentExpandedState(expanded); }},
      strip_);
  stripLayout->addWidget(banner_);
  column->addWidget(strip_);

  auto* divider = new PaletteFill(PaletteColor::borderOutline, this);
  divider->setFixedHeight(1);
  column->addWidget(divider);

  auto* inputArea = new PaletteFill(PaletteColor::baseBackground, this);
  auto* inputs = new QVBoxLayout(inputArea);
  inputs->setContentsMargins(20, 12, 0, 12);
  inputs->setSpacing(8);
  // The closures are read on demand, so the pickers always see the current voices, context nodes
  // and library.
  row_ = new AdditionalInfoRow(
      *model_,
      {[this] { return voices_.voices(); }, [this] { return model_->libraryContextNodes(); },
       [this] { return library_.library(); }},
      scheduler_, inputArea);
  row_->setFixedHeight(kInfoRowHeight);
  inputs->addWidget(row_);
  input_ = new TextInputSection(
      *model_, *chat_, [this] { model_->submitPrompt(); }, inputArea);
  inputs->addWidget(input_);
  column->addWidget(inputArea);
}

void InputView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placeRefreshBadge();
  // Only the first show loads anything; later shows only place the badge.
  if (!appeared_) handleAppear();
}

void InputView::handleAppear() {
  appeared_ = true;
  model_->appear();
  // Loaded on a later turn; a failure stays with the voice manager.
  scheduler_.post(this, [this] {
    if (voices_.voices().isEmpty()) voices_.loadVoices();
    loadLibrary();
  });
  // Built at once from whatever the manager already holds, so the pickers have something before
  // the load ends.
  updateLibraryContextNodes();
}

// The picker offers the whole library, whatever the workspace's library view shows; what an
// earlier load brought is offered until this one comes back.
QCoro::Task<> InputView::loadLibrary() {
  // A failure is only logged; nothing shown changes.
  const std::optional<Error> failed = co_await library_.loadLibrary();
  if (failed) Log::write(prompt_window_log::libraryNotLoaded(failed->description()));
}

void InputView::updateLibraryContextNodes() {
  // The tree is rebuilt entirely each time, from both folders and library.
  model_->setLibraryContextNodes(
      LibraryContextNode::buildTree(library_.folders(), library_.library()));
  Log::write(prompt_window_log::libraryContextUpdated(library_.folders().size(),
                                                      library_.library().size()));
}

void InputView::updateDocumentSection() {
  messages_->setVisible(model_->showsTranscript());
  const std::optional<int> spacer = model_->topSpacerHeight();
  spacer_->setVisible(spacer.has_value());
  if (spacer) spacer_->setFixedHeight(*spacer);
  const bool note = model_->showsEmptyDocumentNote();
  // Set even while the note is hidden, so emptyDocumentNoteText always gives the current reason.
  // Without a capture failure it reads kEmptyDocument; with one, kApplicationNotRead if the
  // application is not read, otherwise kTextNotRead.
  noteText_->setText(!chat_->captureFailure()      ? kEmptyDocument
                     : chat_->applicationNotRead() ? kApplicationNotRead
                                                   : kTextNotRead);
  note_->setVisible(note);
  // The preview shows only when there is no note and no capture is running: during a capture, both
  // the preview and (when the model says so) the note can be hidden.
  previewRow_->setVisible(!note && !model_->isCapturing());
}

QString InputView::emptyDocumentNoteText() const {
  return noteText_->text();
}

void InputView::updateRefreshBadge() {
  if (badge_) {
    // It leaves on its own, fading as it sinks, and is gone when done.
    DocumentRefreshBadge* leaving = badge_;
    // Cleared before the slide, so placeRefreshBadge and the new badge never touch the leaving
    // one; its group is deleted with it.
    badge_ = nullptr;
    QAbstractAnimation* slide = slideBadge(leaving, false);
    connect(slide, &QAbstractAnimation::finished, leaving, &QObject::deleteLater);
  }
  const auto& info = chat_->lastRefreshInfo();
  // No refresh info: the old badge leaves and none replaces it.
  if (!info) return;
  badge_ = new DocumentRefreshBadge(info->wordCount, info->appName, this);
  // Sized first, so placement and the slide distance use its real height.
  badge_->adjustSize();
  // The new badge has no graphics effect yet, so this places it; slideBadge then adds the effect
  // and starts from that place.
  placeRefreshBadge();
  badge_->show();
  badge_->raise();
  slideBadge(badge_, true);
}

// The badge rises from below its place while fading in, or sinks while fading out: eased in and
// out over kBadgeSlideMs.
QAbstractAnimation* InputView::slideBadge(QWidget* badge, bool entering) {
  auto* fade = new QGraphicsOpacityEffect(badge);
  badge->setGraphicsEffect(fade);
  // The slide spans the badge's height: a badge 24 high settled at (12, 468) enters from (12,
  // 492).
  const QPoint place = badge->pos();
  const QPoint below = place + QPoint(0, badge->height());
  // Parented to the badge, and deleted when stopped, so a badge that goes mid-slide takes its
  // animation along.
  auto* group = new QParallelAnimationGroup(badge);
  auto* opacity = new QPropertyAnimation(fade, "opacity", group);
  opacity->setStartValue(entering ? 0.0 : 1.0);
  opacity->setEndValue(entering ? 1.0 : 0.0);
  auto* move = new QPropertyAnimation(badge, "pos", group);
  move->setStartValue(entering ? below : place);
  move->setEndValue(entering ? place : below);
  for (auto* animation : {opacity, move}) {
    // isVisible is the view's own; a hidden view skips the animation, so a leaving badge is
    // deleted at once.
    animation->setDuration(isVisible() ? kBadgeSlideMs : 0);  // out of sight: at once
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    group->addAnimation(animation);
  }
  if (entering) {
    // Settled, it draws without the effect (and in its place, should the window have moved on).
    connect(group, &QAbstractAnimation::finished, badge, [this, badge] {
      // While the effect is set, placeRefreshBadge leaves the badge alone, so a resize does not
      // fight the slide; clearing it lets the call below place it.
      badge->setGraphicsEffect(nullptr);
      placeRefreshBadge();
    });
  }
  group->start(QAbstractAnimation::DeleteWhenStopped);
  return group;
}

void InputView::placeRefreshBadge() {
  if (badge_ && !badge_->graphicsEffect()) badge_->move(kBadgeLeading, strip_->y() - kBadgeLift);
}

void InputView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeRefreshBadge();
}

void InputView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The card colour is painted here because the scroll area's content and viewport do not fill
  // themselves.
  painter.fillRect(rect(), Palette::color(PaletteColor::cardBackground));
}

void InputView::followFocus(QWidget* now) {
  if (!input_) return;
  // The editor counts as focused only while its window is active. Losing the focus clears only
  // textEditor, so a popover field the model holds stays as it is.
  const bool editorFocused = now == input_ && input_->window()->isActiveWindow();
  if (editorFocused) {
    model_->setFocusedField(FocusField::textEditor);
  } else if (model_->focusedField() == FocusField::textEditor) {
    model_->setFocusedField(std::nullopt);
  }
}

bool InputView::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == transcriptViewport_ || watched == transcriptContent_) &&
      event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    model_->handleTranscriptTap();
  }
  // The tap is not consumed: the base result lets the transcript still handle the release.
  return QWidget::eventFilter(watched, event);
}

}  // namespace velto
