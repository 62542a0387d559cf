/*
 * Builds the redline tab from a header, a scrolling content area and an input bar, stacked with
 * dividers between them. bindModel then connects the model's change signals to refresh and the
 * controls' signals to model actions, so the widgets must exist before it runs. refresh reads the
 * whole model state each time and sets visibility, enabled state and texts; refreshRows rebuilds
 * the edit rows from the current redline document only when that document or the palette changes.
 * Each row reports clicks with its edit's id, and the tab finds the matching row and steps that
 * edit's decision through the model.
 */
#include "inspectors/attributed_string/LLMRedlineView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "inspectors/attributed_string/AttributedStringDebugViewModel.h"
#include "inspectors/attributed_string/CaptureShortcut.h"
#include "inspectors/host/AttributedTextView.h"
#include "inspectors/host/EditBadges.h"
#include "inspectors/host/FilledBox.h"
#include "inspectors/host/TextParts.h"
#include "ui/IconRegistry.h"
#include "ui/Label.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;
using ui::TextStyle;

namespace {

// Outer padding shared by the header, the content column, the response box and the input bar.
constexpr int kPadding = 16;

// A symbol and a text in one colour, the kit's two labels side by side.
class SymbolText : public QWidget {
 public:
  // The icon side falls back to the font's line height when iconSide is 0 or less; an empty icon
  // name hides the symbol, so a text-only label is possible.
  SymbolText(const QString& icon, const QString& text, const QFont& font, PaletteColor colour,
             int iconSide = 0) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    symbol_ =
        new ui::SymbolLabel(icon, iconSide > 0 ? iconSide : QFontMetrics(font).height(), colour);
    symbol_->setVisible(!icon.isEmpty());
    text_ = new ui::Label(text, font, colour);
    text_->setObjectName(u"text"_s);
    row->addWidget(symbol_);
    row->addWidget(text_);
    row->addStretch();
  }

  // Replaces icon, text and colour together; an empty icon hides the symbol again.
  void set(const QString& icon, const QString& text, PaletteColor colour) {
    symbol_->setName(icon);
    symbol_->setColor(colour);
    symbol_->setVisible(!icon.isEmpty());
    text_->setText(text);
    text_->setColor(colour);
  }
  QString text() const { return text_->text(); }
  // Exposes the text label so a caller can change only the text, as the edit list title does.
  QLabel* textLabel() const { return text_; }

 private:
  ui::SymbolLabel* symbol_;
  ui::Label* text_;
};

// A small turning arc, the send button's face while a turn streams.
ui::Spinner* makeSendSpinner(QWidget* parent) {
  // A 16 px spinner with a 6 px radius, a 2 px line and a 270° arc turning once every 900 ms; its
  // colour comes from a function over the widget's own palette (ButtonText) rather than a fixed
  // colour.
  return new ui::Spinner(
      {.side = 16,
       .radius = 6,
       .line = 2,
       .sweep = 270,
       .turn = std::chrono::milliseconds(900),
       .color = [](const QWidget& self) { return self.palette().color(QPalette::ButtonText); }},
      parent);
}

// A titled section: title above body, 8 px apart, with no margins, named from the Latin-1 string
// so it can be found by name.
QWidget* section(const char* name, QWidget* title, QWidget* body) {
  auto* box = new QWidget;
  box->setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(title);
  column->addWidget(body);
  return box;
}

// An elided monospaced one-line label whose tooltip holds the full text, so long From and To texts
// stay on one line but can still be read on hover.
QLabel* oneLine(const QString& text) {
  auto* shown = new ui::Label(text);
  shown->setElided(true);
  shown->setFont(ui::monospaced(ui::font(TextStyle::caption)));
  shown->setToolTip(text);
  return shown;
}

}  // namespace

// --- a row -------------------------------------------------------------------------------------

QString LLMEditRowView::rangeText(const DocumentRange& range) {
  // Location and length, not location and end: a range at 4 of length 3 prints "[4:3]".
  return u"[%1:%2]"_s.arg(range.location).arg(range.length);
}

// The row keeps its own copy of the edit, and the decision icon, badge and texts are drawn from it
// once; clicking does not change the row itself, it only reports the edit's id through onToggle_,
// so a new look needs a new row.
LLMEditRowView::LLMEditRowView(TextEdit edit, std::function<void(const QUuid&)> onToggle,
                               QWidget* parent)
    : QWidget(parent), edit_(std::move(edit)), onToggle_(std::move(onToggle)) {
  auto* box = new FilledBox(PaletteColor::baseBackground, 1, 6, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(box);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(8, 8, 8, 8);

  // The decision badge depends only on isAccepted; its icon is drawn as a 20 px pixmap in the
  // badge colour at device ratio 2.
  const EditBadge decision = decisionBadge(edit_.isAccepted);
  toggle_ = new QToolButton;
  toggle_->setObjectName(u"decision"_s);
  toggle_->setAutoRaise(true);
  toggle_->setIconSize(QSize(20, 20));
  toggle_->setIcon(QIcon(ui::IconRegistry::pixmap(decision.icon, QSize(20, 20),
                                                  Palette::color(decision.colour), 2.0)));
  // Records the icon's name on the button, which the pixmap icon itself does not carry.
  toggle_->setProperty("symbol", decision.icon);
  // onToggle_ may be an empty function, in which case a click does nothing.
  connect(toggle_, &QToolButton::clicked, this, [this] {
    if (onToggle_) onToggle_(edit_.id);
  });
  row->addWidget(toggle_);

  const EditBadge kind = kindBadge(edit_.type);
  // The badge's ground is the kind colour at 0.2 while its text uses the kind colour in full.
  auto* badge = new FilledBox(kind.colour, 0.2, 4);
  badge->setObjectName(u"kind"_s);
  QFont badgeFont = ui::font(TextStyle::caption);
  badgeFont.setWeight(QFont::Medium);
  auto* badgeText = plainLabel(kind.text, badgeFont);
  badgeText->setObjectName(u"kindText"_s);
  setTextColour(badgeText, kind.colour);
  auto* badgeLayout = new QHBoxLayout(badge);
  badgeLayout->setContentsMargins(6, 2, 6, 2);
  badgeLayout->addWidget(badgeText);
  row->addWidget(badge);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // Adds one heading and value pair; the value gets stretch 1 so it takes the spare width and
  // elides within it.
  const auto line = [texts](const char* name, const QString& title, const QString& text) {
    auto* pair = new QHBoxLayout;
    pair->setSpacing(4);
    auto* heading = plainLabel(title, ui::font(TextStyle::caption));
    setTextColour(heading, PaletteColor::secondaryLabel);
    auto* shown = oneLine(text);
    shown->setObjectName(QString::fromLatin1(name));
    setTextColour(shown, PaletteColor::textColor);
    pair->addWidget(heading);
    pair->addWidget(shown, 1);
    texts->addLayout(pair);
  };
  // Each line appears only when the edit has that text, so a row can show From, To, both or
  // neither.
  if (edit_.originalText) line("from", u"From:"_s, *edit_.originalText);
  if (edit_.replacementText) line("to", u"To:"_s, *edit_.replacementText);
  // The text column takes the spare width, keeping the range label at the right edge.
  row->addLayout(texts, 1);

  auto* range = plainLabel(rangeText(edit_.range), ui::font(TextStyle::caption));
  range->setObjectName(u"range"_s);
  setTextColour(range, PaletteColor::secondaryLabel);
  row->addWidget(range);
}

// --- the tab -----------------------------------------------------------------------------------

std::optional<LLMRedlineView::StateBadge> LLMRedlineView::stateBadge(ChatState state) {
  // Every ChatState has a case; the final nullopt covers a value outside the listed ones.
  switch (state) {
    case ChatState::idle:
      return std::nullopt;
    case ChatState::composing:
      return StateBadge{u"Composing..."_s, u"pencil.circle.fill"_s, PaletteColor::systemBlue};
    case ChatState::thinking:
      return StateBadge{u"Thinking..."_s, u"brain"_s, PaletteColor::systemOrange};
    case ChatState::reviewing:
      return StateBadge{u"Review Edits"_s, u"eye.circle.fill"_s, PaletteColor::systemPurple};
    case ChatState::reviewed:
      return StateBadge{u"Ready to Apply"_s, u"checkmark.circle.fill"_s, PaletteColor::systemGreen};
  }
  return std::nullopt;
}

// Build first, then bind, since bindModel connects to the widgets the build methods create;
// refresh then sets the first visible state.
LLMRedlineView::LLMRedlineView(AttributedStringDebugViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(buildHeader());
  root->addWidget(new Divider);
  root->addWidget(buildContent(), 1);
  root->addWidget(new Divider);
  root->addWidget(buildInput());
  bindModel();
  refresh();
  // Rows take their colours when made.
  Palette::onChange(this, [this](Appearance) { refreshRows(); });
}

// The state badge starts with no icon and no text; refresh fills or hides it. The three decision
// buttons share one container so they can be hidden together.
QWidget* LLMRedlineView::buildHeader() {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  row->addWidget(plainLabel(u"LLM Redline Editor"_s, ui::font(TextStyle::headline)));
  row->addStretch();
  auto* badge = new SymbolText(QString(), QString(), ui::font(TextStyle::caption),
                               PaletteColor::secondaryLabel);
  badge->setObjectName(u"stateBadge"_s);
  stateBadge_ = badge;
  row->addWidget(stateBadge_);

  decisionButtons_ = new QWidget;
  decisionButtons_->setObjectName(u"decisionButtons"_s);
  auto* buttons = new QHBoxLayout(decisionButtons_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(8);
  acceptAll_ = new QPushButton(u"Accept All"_s);
  rejectAll_ = new QPushButton(u"Reject All"_s);
  apply_ = new QPushButton(u"Apply Changes"_s);
  apply_->setDefault(true);
  for (QPushButton* button : {acceptAll_, rejectAll_, apply_}) {
    button->setFont(ui::font(TextStyle::caption));
    buttons->addWidget(button);
  }
  row->addWidget(decisionButtons_);
  return header;
}

QWidget* LLMRedlineView::buildContent() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(16);
  const QFont caption = ui::font(TextStyle::caption);

  auto* thinkingBox = new FilledBox(PaletteColor::systemOrange, 0.05, 8);
  thinkingBox->setOutline(PaletteColor::systemOrange, 0.2);
  // Caps the thinking box at 150 px; longer thinking scrolls inside the read-only editor.
  thinkingBox->setMaximumHeight(150);
  thinkingText_ = new QPlainTextEdit;
  thinkingText_->setObjectName(u"thinkingText"_s);
  thinkingText_->setReadOnly(true);
  thinkingText_->setFrameShape(QFrame::NoFrame);
  thinkingText_->setFont(ui::monospaced(ui::font(TextStyle::body)));
  // The editor's viewport does not paint its own ground, so the faint orange box shows through.
  thinkingText_->viewport()->setAutoFillBackground(false);
  auto* thinkingLayout = new QVBoxLayout(thinkingBox);
  thinkingLayout->setContentsMargins(8, 8, 8, 8);
  thinkingLayout->addWidget(thinkingText_);
  thinkingSection_ = section(
      "thinkingSection",
      new SymbolText(u"brain"_s, u"Thinking"_s, caption, PaletteColor::systemOrange), thinkingBox);

  auto* responseBox = new FilledBox(PaletteColor::controlBackground, 1, 8);
  responseText_ = plainLabel(QString(), ui::font(TextStyle::body));
  responseText_->setObjectName(u"responseText"_s);
  responseText_->setWordWrap(true);
  responseText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* responseLayout = new QVBoxLayout(responseBox);
  responseLayout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  responseLayout->addWidget(responseText_);
  responseSection_ = section("responseSection",
                             new SymbolText(u"bubble.left.fill"_s, u"LLM Response"_s, caption,
                                            PaletteColor::secondaryLabel),
                             responseBox);

  auto* documentBox = new FilledBox(PaletteColor::baseBackground, 1, 8);
  documentBox->setOutline(PaletteColor::systemGray, 0.2);
  // The document box grows between 200 and 400 px; beyond that the view scrolls.
  documentBox->setMinimumHeight(200);
  documentBox->setMaximumHeight(400);
  documentView_ = new AttributedTextView;
  documentView_->setObjectName(u"redline"_s);
  auto* documentLayout = new QVBoxLayout(documentBox);
  documentLayout->setContentsMargins(3, 3, 3, 3);
  documentLayout->addWidget(documentView_);
  documentSection_ = section("documentSection",
                             new SymbolText(u"doc.text.fill"_s, u"Document with Redline Edits"_s,
                                            caption, PaletteColor::secondaryLabel),
                             documentBox);

  emptyState_ = new QWidget;
  emptyState_->setObjectName(u"emptyState"_s);
  auto* empty = new QVBoxLayout(emptyState_);
  empty->setContentsMargins(40, 40, 40, 40);
  empty->setSpacing(16);
  // An icon-only SymbolText: empty text and a 48 px symbol.
  auto* emptyIcon = new SymbolText(u"doc.text.magnifyingglass"_s, QString(), caption,
                                   PaletteColor::secondaryLabel, 48);
  auto* emptyTitle = plainLabel(u"No document captured"_s, ui::font(TextStyle::headline));
  auto* emptyHint = plainLabel(captureHintText(), caption);
  empty->addWidget(emptyIcon, 0, Qt::AlignHCenter);
  for (QLabel* text : {emptyTitle, emptyHint}) {
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    empty->addWidget(text);
  }
  // The connection is tied to emptyState_, so it ends when that widget is destroyed; the colours
  // are also set once right away.
  Palette::onChange(emptyState_, [emptyTitle, emptyHint](Appearance) {
    setTextColour(emptyTitle, PaletteColor::secondaryLabel);
    setTextColour(emptyHint, PaletteColor::secondaryLabel);
  });
  setTextColour(emptyTitle, PaletteColor::secondaryLabel);
  setTextColour(emptyHint, PaletteColor::secondaryLabel);

  auto* rowsBox = new FilledBox(PaletteColor::controlBackground, 1, 8);
  editRows_ = new QVBoxLayout(rowsBox);
  editRows_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  editRows_->setSpacing(8);
  // The title text starts empty; refresh writes "Edit Details (n)" into it through editListTitle_.
  auto* listTitle =
      new SymbolText(u"list.bullet"_s, QString(), caption, PaletteColor::secondaryLabel);
  editListTitle_ = listTitle->textLabel();
  editListTitle_->setObjectName(u"editListTitle"_s);
  editList_ = section("editList", listTitle, rowsBox);

  // Top-to-bottom order of the content; each part's visibility is set by refresh, and the stretch
  // keeps them at the top.
  for (QWidget* part :
       {thinkingSection_, responseSection_, documentSection_, emptyState_, editList_}) {
    column->addWidget(part);
  }
  column->addStretch();

  auto* scroll = new QScrollArea;
  scroll->setObjectName(u"content"_s);
  scroll->setFrameShape(QFrame::NoFrame);
  // A resizable widget with no horizontal scroll bar makes the content follow the viewport's
  // width, so wrapped labels wrap instead of scrolling sideways.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  return scroll;
}

QWidget* LLMRedlineView::buildInput() {
  auto* input = new QWidget;
  auto* column = new QVBoxLayout(input);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(8);

  auto* options = new QHBoxLayout;
  options->setContentsMargins(kPadding, 0, kPadding, 0);
  includeScreenshot_ = new QCheckBox(u"Include Screenshot"_s);
  includeScreenshot_->setFont(ui::font(TextStyle::caption));
  options->addWidget(includeScreenshot_);
  options->addStretch();
  column->addLayout(options);

  auto* bar = new FilledBox(PaletteColor::controlBackground, 1, 0);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  row->setSpacing(12);
  promptField_ = new QLineEdit;
  promptField_->setObjectName(u"prompt"_s);
  promptField_->setPlaceholderText(u"Ask the LLM to edit the document..."_s);
  row->addWidget(promptField_, 1);
  send_ = new QPushButton;
  send_->setObjectName(u"send"_s);
  send_->setDefault(true);
  // The tooltip spells Ctrl+Return in the platform's own key names, the same keys the shortcut in
  // bindModel uses.
  send_->setToolTip(u"Send (%1)"_s.arg(
      QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText)));
  // The spinner is a child of the send button and hidden until a stream runs; refresh shows it and
  // centres it.
  sendSpinner_ = makeSendSpinner(send_);
  sendSpinner_->setObjectName(u"sendSpinner"_s);
  sendSpinner_->hide();
  row->addWidget(send_);
  cancel_ = new QPushButton(u"Cancel"_s);
  row->addWidget(cancel_);
  column->addWidget(bar);
  return input;
}

void LLMRedlineView::bindModel() {
  AttributedStringDebugViewModel& model = model_;
  // Most model signals just rerun the full refresh.
  const auto refreshAll = [this] { refresh(); };
  connect(&model, &AttributedStringDebugViewModel::currentChatStateChanged, this, refreshAll);
  connect(&model, &AttributedStringDebugViewModel::currentThinkingChanged, this, refreshAll);
  connect(&model, &AttributedStringDebugViewModel::currentMsgToUserChanged, this, refreshAll);
  connect(&model, &AttributedStringDebugViewModel::attributedStringChanged, this, refreshAll);
  connect(&model, &AttributedStringDebugViewModel::isStreamingChanged, this, refreshAll);
  connect(&model, &AttributedStringDebugViewModel::includeScreenshotChanged, this, refreshAll);
  // A new redline document is rendered, the rows rebuilt, and then refresh runs, so the new rows
  // are already in the layout when refresh sets their enabled state and the edit count.
  connect(&model, &AttributedStringDebugViewModel::currentRedlineDocumentChanged, this, [this] {
    const auto& document = model_.currentRedlineDocument();
    documentView_->setAttributedText(document ? document->renderRedline() : AttributedText());
    refreshRows();
    refresh();
  });
  connect(&model, &AttributedStringDebugViewModel::userPromptChanged, this,
          [this](const QString& prompt) {
            // Set only when it differs, so a prompt that came from typing in this field is not
            // written back over it.
            if (promptField_->text() != prompt) promptField_->setText(prompt);
            refresh();
          });

  // textEdited fires only on user edits, not on setText, so writing the model's prompt into the
  // field does not send it back.
  connect(promptField_, &QLineEdit::textEdited, &model,
          &AttributedStringDebugViewModel::setUserPrompt);
  // Return checks canSendMessage itself, while the send button relies on being disabled by
  // refresh.
  connect(promptField_, &QLineEdit::returnPressed, this, [this] {
    if (model_.canSendMessage()) model_.sendMessage();
  });
  connect(includeScreenshot_, &QCheckBox::toggled, &model,
          &AttributedStringDebugViewModel::setIncludeScreenshot);
  connect(send_, &QPushButton::clicked, &model, &AttributedStringDebugViewModel::sendMessage);
  connect(cancel_, &QPushButton::clicked, &model, &AttributedStringDebugViewModel::cancelStream);
  connect(acceptAll_, &QPushButton::clicked, &model,
          &AttributedStringDebugViewModel::acceptAllEdits);
  connect(rejectAll_, &QPushButton::clicked, &model,
          &AttributedStringDebugViewModel::rejectAllEdits);
  connect(apply_, &QPushButton::clicked, &model, &AttributedStringDebugViewModel::applyChanges);

  // Ctrl+Return is a click of the send button: nothing while it is disabled.
  auto* sendKeys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
  // The shortcut works while focus is anywhere inside this tab.
  sendKeys->setContext(Qt::WidgetWithChildrenShortcut);
  connect(sendKeys, &QShortcut::activated, send_, &QPushButton::animateClick);

  // The connection above covers only later changes, so the current document and its rows are shown
  // once here.
  const auto& document = model_.currentRedlineDocument();
  documentView_->setAttributedText(document ? document->renderRedline() : AttributedText());
  refreshRows();
}

void LLMRedlineView::refresh() {
  const AttributedStringDebugViewModel& model = model_;
  const ChatState state = model.currentChatState();
  const bool streaming = model.isStreaming();
  const auto& document = model.currentRedlineDocument();
  // Edits count only when a document exists and its edit list is not empty; the decision buttons
  // and the edit list both follow this.
  const bool hasEdits = document && !document->edits.isEmpty();

  const auto badge = stateBadge(state);
  stateBadge_->setVisible(badge.has_value());
  // stateBadge_ is kept as a QWidget but built as a SymbolText in buildHeader, which the cast
  // relies on.
  if (badge) static_cast<SymbolText*>(stateBadge_)->set(badge->icon, badge->text, badge->colour);

  decisionButtons_->setVisible(hasEdits);
  // Accept All and Reject All stay visible during a stream but cannot be pressed; Apply is shown
  // only when the model says it can apply.
  acceptAll_->setEnabled(!streaming);
  rejectAll_->setEnabled(!streaming);
  apply_->setVisible(model.canApply());

  thinkingSection_->setVisible(model.currentThinking().has_value());
  const QString thinking = model.currentThinking().value_or(QString());
  // The text is replaced only when it changed, so unrelated refreshes do not reset the editor's
  // scroll position or selection.
  if (thinkingText_->toPlainText() != thinking) thinkingText_->setPlainText(thinking);
  responseSection_->setVisible(model.currentMsgToUser().has_value());
  responseText_->setText(model.currentMsgToUser().value_or(QString()));
  documentSection_->setVisible(document.has_value());
  // The empty state shows only when there is neither a redline document nor a captured string.
  emptyState_->setVisible(!document && !model.attributedString());
  editList_->setVisible(hasEdits);
  // With no edits the count reads 0, though the list is hidden then.
  editListTitle_->setText(u"Edit Details (%1)"_s.arg(hasEdits ? document->edits.size() : 0));
  for (LLMEditRowView* row : rows())
    row->toggleButton().setEnabled(!streaming);

  includeScreenshot_->setEnabled(!streaming);
  if (includeScreenshot_->isChecked() != model.includeScreenshot()) {
    includeScreenshot_->setChecked(model.includeScreenshot());
  }
  // The prompt can be typed into only while no stream runs and a string has been captured.
  promptField_->setEnabled(!streaming && model.attributedString().has_value());
  send_->setEnabled(model.canSendMessage());
  sendSpinner_->setVisible(streaming);
  // Centres the spinner on the send button using both widgets' sizes at the time of this refresh.
  sendSpinner_->move((send_->width() - sendSpinner_->width()) / 2,
                     (send_->height() - sendSpinner_->height()) / 2);
  // The paper-plane icon is removed while streaming so only the spinner shows on the button.
  send_->setIcon(streaming ? QIcon() : ui::IconRegistry::icon(u"paperplane.fill"_s));
  // Also while a turn waits without a stream (one that ended without done): else nothing
  // would bring the tab back to idle.
  cancel_->setVisible(streaming || state == ChatState::composing || state == ChatState::thinking);
}

// Each old row is taken out of the layout, hidden and unparented at once, so rows() no longer
// finds it and it no longer shows.
void LLMRedlineView::refreshRows() {
  // A click may be running in a row: rows leave at once and are deleted later.
  for (LLMEditRowView* row : rows()) {
    editRows_->removeWidget(row);
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
  }
  const auto& document = model_.currentRedlineDocument();
  // Without a document the list stays empty.
  if (!document) return;
  for (const TextEdit& edit : document->edits) {
    // The callback looks the row up by edit id among the current rows instead of holding a
    // pointer; when no row matches, nothing happens.
    auto* row = new LLMEditRowView(edit, [this](const QUuid& id) {
      for (LLMEditRowView* shown : rows()) {
        if (shown->edit().id == id) return toggle(*shown);
      }
    });
    // New rows start enabled or disabled by the streaming state, as refresh would set them.
    row->toggleButton().setEnabled(!model_.isStreaming());
    editRows_->addWidget(row);
  }
}

// Only layout items whose widget is an LLMEditRowView count, so the edit list's spacing and any
// non-row items are skipped.
QList<LLMEditRowView*> LLMRedlineView::rows() const {
  QList<LLMEditRowView*> shown;
  for (int index = 0; index < editRows_->count(); ++index) {
    if (auto* row = qobject_cast<LLMEditRowView*>(editRows_->itemAt(index)->widget())) {
      shown.append(row);
    }
  }
  return shown;
}

// The step is chosen from the row's copy of the edit, not from the model: pending goes to
// accepted, accepted to rejected, and anything else back to pending.
void LLMRedlineView::toggle(const LLMEditRowView& row) {
  const TextEdit edit = row.edit();
  if (edit.pending()) {
    model_.acceptEdit(edit.id);
  } else if (edit.accepted()) {
    model_.rejectEdit(edit.id);
  } else {
    model_.markEditPending(edit.id);
  }
}

}  // namespace velto
