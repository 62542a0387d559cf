/*
 * Builds the bar that shows the chat session's status, an optional notice line, a chevron and an
 * action group, and keeps it up to date. Whenever a session signal fires, refresh() gathers a
 * BannerInputs snapshot with inputsOf(), adds the prompt window's note, and derives the status
 * text, notice and actions from it. The action widgets are rebuilt only when the derived action
 * list differs from the last one. A click on a button runs its action through run(). A left click
 * anywhere else on the bar toggles the document preview through the expansion callbacks. The
 * session is held by a QPointer, so refresh() and run() do nothing once it is gone.
 */
#include "prompt/transcript/BannerView.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "chat/ChatViewModel.h"
#include "chat_model/DocumentTextProcessor.h"
#include "prompt/transcript/TranscriptStyle.h"
#include "ui/Button.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"

namespace velto {

namespace {

constexpr qreal kTopCornerRadius = 12;

// Collects everything the banner text depends on in one pass. The word count is computed from the
// current document's text on every call. The review counts exist only while there is a redline
// document.
BannerInputs inputsOf(const ChatViewModel& session, bool expanded) {
  const auto& redline = session.currentRedlineDocument();
  return {.state = session.currentChatState(),
          .sourceApp = session.documentSourceApp(),
          .wordCount = DocumentTextProcessor::wordCount(session.currentDocument().text()),
          .captureTime = session.documentCaptureTime(),
          .review = redline ? std::optional(editCounts(*redline)) : std::nullopt,
          .documentExpanded = expanded,
          .canUndo = session.canUndo(),
          .canApply = session.canApply(),
          .formattingNotRead = session.documentFormattingNotRead(),
          .caretNotPutBack = session.documentCaretNotPutBack(),
          .markerMayBeLeft = session.documentMarkerMayBeLeft(),
          .captureFailure = session.captureFailure()};
}

// "Loading" beside the spinner, outlined.
QWidget* makeLoadingPill(const QString& label, QWidget* parent) {
  // The pill and its children are owned by the given parent, which is the banner.
  auto* pill = new RoundedFrame({.radius = 4, .stroke = ui::PaletteColor::borderOutline}, parent);
  auto* row = new QHBoxLayout(pill);
  row->setContentsMargins(6, 5, 6, 5);
  row->setSpacing(6);
  row->addWidget(new ui::Spinner(ui::Spinner::bannerArc(), pill));
  // The outline's colour is too faint for text on the bar; the text takes the muted one.
  row->addWidget(new PaletteLabel(label, ui::font(ui::TextStyle::caption),
                                  ui::PaletteColor::mutedForeground, pill));
  return pill;
}

}  // namespace

BannerView::BannerView(ChatViewModel& session, DocumentExpansion expansion, QWidget* parent)
    : QWidget(parent), session_(&session), expansion_(std::move(expansion)) {
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The bar itself is clickable (see mouseReleaseEvent), so the whole of it shows the hand.
  setCursor(Qt::PointingHandCursor);

  auto* row = new QHBoxLayout(this);
  // Only the right side gets a margin here; the status column carries its own 20 px on the left.
  row->setContentsMargins(0, 0, 20, 0);
  row->setSpacing(8);
  // The status line, and under it the notice when there is one; centred in the bar either way.
  auto* statusColumn = new QVBoxLayout;
  statusColumn->setContentsMargins(20, 0, 20, 0);
  statusColumn->setSpacing(0);
  // Together with the stretch at the end of the column, this centres the status group and any
  // notice vertically.
  statusColumn->addStretch(1);
  auto* statusGroup = new QHBoxLayout;
  statusGroup->setSpacing(8);
  status_ = new PaletteLabel({}, ui::font(ui::TextStyle::caption),
                             ui::PaletteColor::secondaryForeground, this);
  statusGroup->addWidget(status_);
  chevron_ =
      new SymbolLabel(QStringLiteral("chevron.down"), 10, ui::PaletteColor::mutedForeground, this);
  statusGroup->addWidget(chevron_);
  statusColumn->addLayout(statusGroup);
  notice_ = new PaletteLabel({}, ui::font(ui::TextStyle::caption),
                             ui::PaletteColor::mutedForeground, this);
  // Stays hidden until refresh() finds a non-empty notice.
  notice_->hide();
  statusColumn->addWidget(notice_);
  statusColumn->addStretch(1);
  row->addLayout(statusColumn);
  // Pushes the action group to the right edge.
  row->addStretch(1);
  actionRow_ = new QHBoxLayout;
  actionRow_->setSpacing(6);
  row->addLayout(actionRow_);

  using VM = ChatViewModel;
  // Each of these signals is connected through the same pointer type. currentChatStateChanged
  // carries a ChatState argument, so its pointer type differs and it cannot join this initializer
  // list.
  for (const auto changed :
       {&VM::currentRedlineDocumentChanged, &VM::documentSourceChanged, &VM::currentDocumentChanged,
        &VM::documentVersionsChanged, &VM::messagesChanged, &VM::captureFailureChanged}) {
    connect(&session, changed, this, &BannerView::refresh);
  }
  connect(&session, &VM::currentChatStateChanged, this, &BannerView::refresh);
  // Fills the labels and actions at once, so the first paint already shows the session's state.
  refresh();
}

// The expansion flag has no signal of its own, so the owner calls this after changing it.
void BannerView::documentExpansionChanged() {
  refresh();
}

void BannerView::setNote(const QString& note) {
  note_ = note;
  refresh();
}

QString BannerView::statusText() const {
  return status_->text();
}

QString BannerView::noticeText() const {
  // Visibility is checked relative to the banner, so the answer is right even while the banner
  // itself is not shown.
  return notice_->isVisibleTo(this) ? notice_->text() : QString();
}

QList<ui::Button*> BannerView::buttons() const {
  QList<ui::Button*> found;
  // The loading pill is not a ui::Button, so the cast leaves it out.
  for (QWidget* widget : actionWidgets_) {
    if (auto* button = qobject_cast<ui::Button*>(widget)) found.append(button);
  }
  return found;
}

void BannerView::refresh() {
  if (!session_) return;
  // Without an isExpanded callback the preview counts as folded.
  inputs_ = inputsOf(*session_, expansion_.isExpanded && expansion_.isExpanded());
  // Set after inputsOf(), which does not fill the note.
  inputs_.note = note_;
  status_->setText(bannerStatusText(inputs_));
  const QString notice = bannerNotice(inputs_);
  notice_->setText(notice);
  notice_->setVisible(!notice.isEmpty());
  chevron_->setName(inputs_.documentExpanded ? QStringLiteral("chevron.up")
                                             : QStringLiteral("chevron.down"));
  const QList<BannerAction> actions = bannerActions(inputs_);
  // An unchanged list keeps the existing widgets, so frequent refreshes do not recreate the
  // buttons.
  if (actions != actions_) rebuildActions(actions);
}

void BannerView::rebuildActions(const QList<BannerAction>& actions) {
  // The old ones go later: one of them may be the button being clicked.
  for (QWidget* widget : std::as_const(actionWidgets_)) {
    actionRow_->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
  }
  actionWidgets_.clear();
  // Stays null unless the new list contains a loading action.
  loading_ = nullptr;
  actions_ = actions;
  for (const BannerAction& action : actions) {
    if (action.kind == BannerAction::Kind::loading) {
      loading_ = makeLoadingPill(action.label, this);
      actionWidgets_.append(loading_);
    } else {
      auto* button = new ui::Button(
          ui::Button::Style::banner(action.primary()),
          {.symbol = action.iconName, .caption = action.label, .keys = action.keys}, this);
      button->setEnabled(action.enabled);
      // The kind is captured by value because actions_ is replaced on the next rebuild.
      connect(button, &QAbstractButton::clicked, this, [this, kind = action.kind] { run(kind); });
      actionWidgets_.append(button);
    }
    actionRow_->addWidget(actionWidgets_.last(), 0, Qt::AlignVCenter);
  }
}

void BannerView::run(BannerAction::Kind kind) {
  if (!session_) return;
  switch (kind) {
    case BannerAction::Kind::previous:
      session_->undoLastApply();
      break;
    case BannerAction::Kind::refresh:
      emit refreshRequested();
      break;
    case BannerAction::Kind::apply:
      session_->applyChanges();
      break;
    case BannerAction::Kind::open:
      // No expansion signal comes back, so the chevron is updated here directly.
      if (expansion_.setExpanded) expansion_.setExpanded(true);
      refresh();
      break;
    // The loading pill is not a button, so this kind never arrives from a click.
    case BannerAction::Kind::loading:
      break;
  }
}

void BannerView::paintEvent(QPaintEvent*) {
  // Rounded at the top, square at the bottom, where the prompt controls follow.
  const QRectF area = rect();
  QPainterPath shape;
  // Winding fill lets the overlapping rectangle fill the rounded one instead of cancelling it. For
  // the 48 px bar, the plain rectangle runs from y = 12 to 48 and squares off the two bottom
  // corners.
  shape.setFillRule(Qt::WindingFill);
  shape.addRoundedRect(area, kTopCornerRadius, kTopCornerRadius);
  shape.addRect(area.adjusted(0, kTopCornerRadius, 0, 0));
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape.simplified(), ui::Palette::color(ui::PaletteColor::secondaryBackground));
}

void BannerView::mouseReleaseEvent(QMouseEvent* event) {
  // Right or middle clicks, and presses dragged off the bar before release, go to the default
  // handling.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  // A disabled button passes its clicks on; they are still not the bar's.
  for (QWidget* hit = childAt(event->position().toPoint()); hit; hit = hit->parentWidget()) {
    if (qobject_cast<ui::Button*>(hit)) return;
  }
  // Toggling needs both callbacks: one reads the current state and the other sets its opposite.
  if (expansion_.setExpanded && expansion_.isExpanded) {
    expansion_.setExpanded(!expansion_.isExpanded());
  }
  refresh();
}

}  // namespace velto
