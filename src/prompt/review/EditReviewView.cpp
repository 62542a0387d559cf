/*
 * Draws the review panel: a main area that shows either the summary with its Apply button, a note
 * that there is nothing to review, or the current edit's reason, above an action row, a divider
 * and a footer. Buttons send actions to EditReviewViewModel through request(), the same actions
 * the key table maps keys to, and the footer's key hints are built from the table's review rows
 * that carry a hint. refresh() reads the view model again on every edit, current edit, note or
 * document source change and after every palette change, chooses which parts show, and emits
 * contentChanged so the host can read preferredHeight() again.
 */
#include "prompt/review/EditReviewView.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaEnum>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <optional>

#include "chat/ChatViewModel.h"
#include "chat_model/ShownLine.h"
#include "prompt/review/EditReviewViewModel.h"
#include "ui/Button.h"
#include "ui/IconRegistry.h"
#include "ui/KeyboardShortcutIndicator.h"
#include "ui/Palette.h"
#include "ui/RoundedWindow.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using Action = PromptKeys::Action;
using ui::Palette;
using ui::PaletteColor;
using ui::TextStyle;

namespace {

constexpr int kPadding = 12;
// The panel width less 12 px on each side; ReasonArea measures its label at this width.
constexpr int kContentWidth = EditReviewView::kWidth - 2 * kPadding;

// Only WindowText is set, the role a QLabel draws its text in.
void setInk(QWidget* widget, const QColor& ink) {
  QPalette colours = widget->palette();
  colours.setColor(QPalette::WindowText, ink);
  widget->setPalette(colours);
}

// The panel's small buttons: a rounded face (radius 4), filled or outlined, around a row of
// parts in one ink. The panel's keys are its own, never a focused button's.
ui::Button::Style panelButton(ui::Tint ink, std::optional<ui::Tint> fill,
                              std::optional<ui::Tint> stroke, QMargins padding, int spacing,
                              TextStyle symbolSize = TextStyle::caption) {
  // symbolSide is the line height of symbolSize's font, so the symbol stands as tall as a line of
  // that style.
  return {.fill = std::move(fill),
          .stroke = std::move(stroke),
          .ink = std::move(ink),
          .padding = padding,
          .spacing = spacing,
          .symbolSide = QFontMetrics(ui::font(symbolSize)).height(),
          .symbolLast = true};
}

// Apply: filled in the primary colour when it can be clicked; greyed, its caption still
// readable, until then.
ui::Button::Style applyStyle(bool enabled) {
  // Both looks share padding 6/5 and spacing 6, so switching between them changes only the
  // colours.
  ui::Button::Style style =
      enabled ? panelButton(PaletteColor::primaryForeground, PaletteColor::primaryBackground,
                            std::nullopt, QMargins(6, 5, 6, 5), 6)
              : panelButton(PaletteColor::mutedForeground, PaletteColor::secondaryBackground,
                            std::nullopt, QMargins(6, 5, 6, 5), 6);
  // Apply alone clears symbolLast, which panelButton sets for every other panel button.
  style.symbolLast = false;
  return style;
}

// A key hint: its title and its keys in an outlined box.
class Hint : public QWidget {
 public:
  // The keys are kept so the indicator can be built again in the current colours by
  // applyColours().
  Hint(QString title, QStringList keys, QWidget* parent)
      : QWidget(parent), title_(std::move(title)), keys_(std::move(keys)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    label_ = new QLabel(title_, this);
    label_->setFont(ui::font(TextStyle::caption));
    row->addWidget(label_);
    box_ = new QWidget(this);
    boxRow_ = new QHBoxLayout(box_);
    boxRow_->setContentsMargins(4, 4, 4, 4);
    row->addWidget(box_);
    // The filter draws the outline before the box's own paint handling, which is then passed on
    // unchanged.
    box_->installEventFilter(this);
  }

  void applyColours() {
    setInk(label_, Palette::color(PaletteColor::mutedForeground));
    // The indicator takes its colour when built, so a palette change replaces it; deleting the old
    // one also removes it from boxRow_, and on the first call caps_ is still null.
    delete caps_;
    caps_ = new ui::KeyboardShortcutIndicator(keys_, Palette::color(PaletteColor::iconForeground),
                                              box_);
    // Clicks fall through the key caps to the hint beneath them.
    caps_->setAttribute(Qt::WA_TransparentForMouseEvents);
    caps_->setBackgroundRole(QPalette::Window);
    boxRow_->addWidget(caps_, 0, Qt::AlignVCenter);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && event->type() == QEvent::Paint) {
      QPainter painter(box_);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(Palette::color(PaletteColor::borderOutline), 1));
      // The half-pixel inset puts the 1 px pen on pixel centres, keeping the outline sharp and
      // inside the box.
      painter.drawRoundedRect(QRectF(box_->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  QString title_;
  QStringList keys_;
  QLabel* label_ = nullptr;
  QWidget* box_ = nullptr;
  QHBoxLayout* boxRow_ = nullptr;
  QWidget* caps_ = nullptr;
};

// The reason of the current edit: as tall as its text, scrolling only when the panel has reached
// its greatest height.
class ReasonArea : public QScrollArea {
 public:
  explicit ReasonArea(QLabel* label, QWidget* parent) : QScrollArea(parent), label_(label) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With a resizable widget the label takes the viewport's width, so its text wraps rather than
    // scrolling sideways.
    setWidgetResizable(true);
    setWidget(label);
    viewport()->setAutoFillBackground(false);
    label->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }

  QSize sizeHint() const override {
    // Asks for the height the wrapped reason needs at kContentWidth, plus the top viewport margin
    // (12, set by the view).
    return {kContentWidth, label_->heightForWidth(kContentWidth) + viewportMargins().top()};
  }
  QSize minimumSizeHint() const override {
    // With the view's settings this is 60 + 12 = 72, the least the area shrinks to before it
    // scrolls.
    return {kContentWidth, label_->minimumHeight() + viewportMargins().top()};
  }
  using QScrollArea::setViewportMargins;

 private:
  QLabel* label_;
};

}  // namespace

EditReviewView::EditReviewView(EditReviewViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
  setFixedWidth(kWidth);
  // StrongFocus lets the panel take the keys itself; its buttons are never meant to hold the
  // focus.
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  // Only the sides are padded; each row brings its own vertical margins.
  column->setContentsMargins(kPadding, 0, kPadding, 0);
  column->setSpacing(0);

  // Main area: the summary, the note that there is nothing to review, or the reason.
  summary_ = new QWidget(this);
  auto* summary = new QVBoxLayout(summary_);
  summary->setContentsMargins(0, 8, 0, 8);
  summary->setSpacing(16);
  summaryMessage_ = new QLabel(summary_);
  summaryMessage_->setObjectName(u"summary"_s);
  summaryMessage_->setTextFormat(Qt::PlainText);  // the application's name is not markup
  summaryMessage_->setWordWrap(true);
  summaryMessage_->setFont(ui::font(TextStyle::body));
  summary->addWidget(summaryMessage_);
  auto* applyRow = new QHBoxLayout;
  applyRow->addStretch();
  // Starts in the disabled look; refresh() sets the real state as soon as the review is complete.
  auto* apply = new ui::Button(applyStyle(false),
                               {.symbol = u"arrow.down.document"_s,
                                .caption = tr("Apply"),
                                .keys = {u"ctrl"_s, u"return"_s}},
                               summary_);
  apply->setObjectName(u"apply"_s);
  // The same action that Ctrl+Return maps to in the key table.
  connect(apply, &QAbstractButton::clicked, this, [this] { viewModel_.request(Action::apply); });
  applyButton_ = apply;
  applyRow->addWidget(apply);
  summary->addLayout(applyRow);
  summary_->setMinimumHeight(80);
  // The summary, the no-edits note and the reason all take stretch 1; refresh() shows exactly one
  // of them at a time, so that one fills the main area.
  column->addWidget(summary_, 1);

  noEdits_ = new QWidget(this);
  auto* noEdits = new QVBoxLayout(noEdits_);
  noEdits->setSpacing(8);
  noEdits->addStretch();
  auto* check = new QLabel(noEdits_);
  check->setObjectName(u"noEditsSymbol"_s);
  noEdits->addWidget(check, 0, Qt::AlignHCenter);
  auto* none = new QLabel(tr("No edits to review"), noEdits_);
  none->setObjectName(u"noEdits"_s);
  none->setFont(ui::fontOfSize(12));
  noEdits->addWidget(none, 0, Qt::AlignHCenter);
  noEdits->addStretch();
  noEdits_->setMinimumHeight(80);
  column->addWidget(noEdits_, 1);

  // Created without a parent; ReasonArea's setWidget() gives it one.
  reason_ = new QLabel;
  reason_->setObjectName(u"reason"_s);
  reason_->setTextFormat(Qt::PlainText);  // the backend's text, never markup
  reason_->setWordWrap(true);
  reason_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  // Together with the 12 px margin this gives ReasonArea a minimum height of 72.
  reason_->setMinimumHeight(60);
  // Mouse selection only, so no key is taken from the panel's own bindings.
  reason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* reasonArea = new ReasonArea(reason_, this);
  reasonArea->setViewportMargins(0, 12, 0, 0);  // 12 above the reason
  reasonArea_ = reasonArea;
  column->addWidget(reasonArea_, 1);

  // Action row: the decision and Undo, or Reject and Accept, at the right.
  actionRow_ = new QWidget(this);
  auto* actions = new QHBoxLayout(actionRow_);
  actions->setContentsMargins(0, 8, 0, 8);
  actions->setSpacing(12);
  actions->addStretch();
  decision_ = new QLabel(actionRow_);
  decision_->setObjectName(u"decision"_s);
  decision_->setFont(ui::font(TextStyle::caption));
  actions->addWidget(decision_);
  const PaletteColor secondary = PaletteColor::secondaryForeground;
  const PaletteColor border = PaletteColor::borderOutline;
  auto* undo = new ui::Button(
      panelButton(secondary, std::nullopt, border, QMargins(8, 4, 8, 4), 2, TextStyle::caption2),
      {.symbol = u"delete.left"_s, .caption = tr("Undo")}, actionRow_);
  undo->setObjectName(u"undo"_s);
  // The button always undoes a decision; the Backspace and Delete keys reject or undo depending on
  // the edit.
  connect(undo, &QAbstractButton::clicked, this,
          [this] { viewModel_.request(Action::undoDecision); });
  undoButton_ = undo;
  actions->addWidget(undo);
  auto* reject =
      new ui::Button(panelButton(secondary, std::nullopt, border, QMargins(6, 4, 6, 4), 4),
                     {.symbol = u"delete.left"_s, .caption = tr("Reject")}, actionRow_);
  reject->setObjectName(u"reject"_s);
  connect(reject, &QAbstractButton::clicked, this,
          [this] { viewModel_.request(Action::rejectEdit); });
  rejectButton_ = reject;
  actions->addWidget(reject);
  auto* accept =
      new ui::Button(panelButton(PaletteColor::primaryForeground, PaletteColor::primaryBackground,
                                 std::nullopt, QMargins(6, 4, 6, 4), 4),
                     {.symbol = u"space"_s, .caption = tr("Accept")}, actionRow_);
  accept->setObjectName(u"accept"_s);
  connect(accept, &QAbstractButton::clicked, this,
          [this] { viewModel_.request(Action::acceptEdit); });
  acceptButton_ = accept;
  actions->addWidget(accept);
  column->addWidget(actionRow_);

  auto* divider = new QWidget(this);
  divider->setObjectName(u"divider"_s);
  divider->setFixedHeight(1);
  // Filled with the Window colour that applyColours() sets to the border colour, the 1 px widget
  // draws as a line.
  divider->setAutoFillBackground(true);
  column->addWidget(divider);

  // Footer: the position and the key hints, or the flow's note in their place.
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(0, 12, 0, 8);
  position_ = new QLabel(this);
  position_->setObjectName(u"position"_s);
  position_->setFont(ui::font(TextStyle::caption));
  footer->addWidget(position_);
  note_ = new QLabel(this);
  note_->setObjectName(u"note"_s);
  note_->setTextFormat(Qt::PlainText);
  note_->setWordWrap(true);
  note_->setFont(ui::font(TextStyle::caption));
  note_->hide();
  // Stretch 1 lets a long note take the footer's free width and wrap there instead of widening the
  // panel.
  footer->addWidget(note_, 1);
  footer->addStretch();
  auto* hints = new QHBoxLayout;
  hints->setContentsMargins(0, 0, 0, 0);
  // A nested layout would take the footer's spacing of 0, running one hint's keys into the
  // next hint's title.
  hints->setSpacing(kHintSpacing);
  // The review's keys that carry a hint, in the key table's order.
  for (const PromptKeys::Row& row : PromptKeys::rows()) {
    // Of the current table only two rows pass: Down with Navigate and Ctrl+Shift+Return with
    // Accept All, in that order.
    if (row.layer != PromptKeys::Layer::review || !row.hint.title) continue;
    auto* hint = new Hint(tr(row.hint.title),
                          QString::fromLatin1(row.hint.keys).split(u' ', Qt::SkipEmptyParts), this);
    hint->setObjectName(
        QString::fromLatin1(QMetaEnum::fromType<Action>().valueToKey(int(row.action))) + u"Hint"_s);
    hints_.append(hint);
    hints->addWidget(hint);
  }
  footer->addLayout(hints);
  column->addLayout(footer);

  connect(&viewModel_, &EditReviewViewModel::editsChanged, this, [this] { refresh(); });
  connect(&viewModel_, &EditReviewViewModel::currentEditChanged, this, [this] { refresh(); });
  connect(&viewModel_, &EditReviewViewModel::noteChanged, this, [this] { refresh(); });
  connect(&viewModel_.chatViewModel(), &ChatViewModel::documentSourceChanged, this,
          [this] { refresh(); });
  ui::Palette::onChange(this, [this](Appearance) { applyColours(); });
  // applyColours() ends in refresh(), so this call also fills the panel for the first time.
  applyColours();
}

int EditReviewView::preferredHeight() const {
  // Hidden parts do not count, and wrapped labels are measured at kWidth, so the result follows
  // whatever refresh() last showed.
  return layout()->totalHeightForWidth(kWidth);
}

void EditReviewView::applyColours() {
  const QColor base = Palette::color(PaletteColor::baseForeground);
  const QColor secondary = Palette::color(PaletteColor::secondaryForeground);
  const QColor border = Palette::color(PaletteColor::borderOutline);
  setInk(summaryMessage_, base);
  setInk(reason_, base);
  setInk(decision_, secondary);
  setInk(position_, Palette::color(PaletteColor::mutedForeground));
  setInk(note_, secondary);
  // These children are found by the object names set in the constructor; renaming one there breaks
  // this lookup.
  auto* none = findChild<QLabel*>(u"noEdits"_s);
  setInk(none, Palette::color(PaletteColor::secondaryLabel));
  auto* check = findChild<QLabel*>(u"noEditsSymbol"_s);
  // The symbol is drawn again at the current device pixel ratio and in the current green.
  check->setPixmap(ui::IconRegistry::pixmap(u"checkmark.circle"_s, QSize(24, 24),
                                            Palette::color(PaletteColor::systemGreen),
                                            devicePixelRatioF()));
  auto* divider = findChild<QWidget*>(u"divider"_s);
  QPalette line = divider->palette();
  line.setColor(QPalette::Window, border);
  divider->setPalette(line);
  for (QWidget* hint : std::as_const(hints_))
    static_cast<Hint*>(hint)->applyColours();
  // Recoloured labels may change size, and refresh() reports that through contentChanged.
  refresh();
  update();
}

void EditReviewView::refresh() {
  const bool complete = viewModel_.isComplete();
  const std::optional<TextEdit>& edit = viewModel_.currentEdit();
  const qsizetype accepted = viewModel_.acceptedCount();

  // Exactly one main part shows: the summary once complete, otherwise the reason when there is a
  // current edit and the note of no edits when there is none.
  summary_->setVisible(complete);
  noEdits_->setVisible(!complete && !edit);
  reasonArea_->setVisible(!complete && edit);
  actionRow_->setVisible(!complete);

  if (complete) {
    const QString app = viewModel_.sourceAppName();
    // With 0 accepted the view model's text shows, with 1 the singular form, and with 3 "Apply 3
    // changes directly to" the application's name.
    summaryMessage_->setText(accepted < 1 ? EditReviewViewModel::nothingAcceptedText()
                             : accepted == 1
                                 ? tr("Apply 1 change directly to %1").arg(app)
                                 : tr("Apply %1 changes directly to %2").arg(accepted).arg(app));
    applyButton_->setEnabled(accepted >= 1);
    // The look is swapped with the parts kept, so the caption, symbol and keys stay as they are.
    applyButton_->setLook(applyStyle(accepted >= 1), applyButton_->parts());
    position_->setText(accepted < 1 ? tr("Review") : tr("Complete"));
  } else {
    // One-based position as the view model gives it, e.g. "2 of 5".
    position_->setText(
        tr("%1 of %2").arg(viewModel_.currentPosition()).arg(viewModel_.edits().size()));
  }
  if (edit) {
    QFont body = ui::font(TextStyle::body);
    body.setItalic(!edit->reasoning);
    reason_->setFont(body);
    // A reason past kLongestShownLine characters is cut, with its length said: the label lays
    // its whole text out at each measure.
    reason_->setText(edit->reasoning ? shownLine(*edit->reasoning)
                                     : tr("No reasoning provided for this edit."));
  }
  // A decided edit shows its verdict and Undo; an undecided one shows Reject and Accept, which
  // stay disabled while there is no edit at all.
  const bool decided = edit && edit->isAccepted.has_value();
  decision_->setVisible(decided);
  undoButton_->setVisible(decided);
  rejectButton_->setVisible(!decided);
  acceptButton_->setVisible(!decided);
  rejectButton_->setEnabled(edit.has_value());
  acceptButton_->setEnabled(edit.has_value());
  if (decided) decision_->setText(*edit->isAccepted ? tr("Accepted") : tr("Rejected"));
  const QString& note = viewModel_.note();
  note_->setText(note);
  // A non-empty note takes the place of both the position and the key hints.
  note_->setVisible(!note.isEmpty());
  position_->setVisible(note.isEmpty());
  for (QWidget* hint : std::as_const(hints_))
    hint->setVisible(note.isEmpty());
  // Emitted on every refresh, whether or not the height really changed.
  emit contentChanged();
}

void EditReviewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Palette::color(PaletteColor::popoverBackground));
  // The panel's edge, inside the window's rounded outline: without it the panel, as white as the
  // windows it stands over in light mode, reads as loose text.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Palette::color(PaletteColor::borderOutline), 1));
  painter.setBrush(Qt::NoBrush);
  // Half a pixel less than the window's corner radius, matching the half-pixel inset, so the edge
  // lies inside the window's rounded outline.
  constexpr qreal radius = ui::RoundedWindow::kCornerRadius - 0.5;
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void EditReviewView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The focus is taken only the first time the panel shows; later shows leave it where it is.
  if (!focusedOnce_) {
    focusedOnce_ = true;
    setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace velto
