/*
 * Builds the streaming inspector's widgets once, in the constructor: a header with a status dot,
 * the input editors with their buttons, and a scroll area of output sections. After that, the
 * widgets follow the model only through signal handlers. Each output section starts hidden, and
 * its handler shows it only while the model has something for it. The editors push their text to
 * the model on every keystroke, and the model's echoes are written back only when they differ.
 * When the palette's appearance changes, the colours and icons are applied again and the edit rows
 * are rebuilt.
 */
#include "inspectors/streaming/StreamingDebugView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "inspectors/host/FilledBox.h"
#include "inspectors/host/TextParts.h"
#include "inspectors/streaming/StreamingDebugViewModel.h"
#include "ui/IconRegistry.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;
using ui::TextStyle;

namespace {

constexpr int kPadding = 16;  // the standard padding around a group
constexpr int kSpacing = 8;   // the standard spacing in a row or column

QLabel* headline(const QString& text) {
  return plainLabel(text, ui::font(TextStyle::headline));
}

// A text in a box as wide as the section, filled with the section's colour.
std::pair<FilledBox*, QLabel*> textBox(PaletteColor fill, const QFont& font) {
  auto* box = new FilledBox(fill, 0.1, 8);
  // The label starts empty; the matching model signal handler in the view sets its text later.
  auto* text = plainLabel(QString(), font, box);
  text->setWordWrap(true);
  // Mouse selection lets the streamed output be selected and copied out of the box.
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  layout->addWidget(text);
  return {box, text};
}

// A fixed 10 by 10 circle, green while on and grey while off. setOn only stores the flag and
// schedules a repaint.
class StatusDot : public QWidget {
 public:
  StatusDot() { setFixedSize(10, 10); }
  void setOn(bool on) {
    on_ = on;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The colour is looked up at paint time, so a palette change shows at the next repaint without
    // any other work.
    painter.setBrush(Palette::color(on_ ? PaletteColor::systemGreen : PaletteColor::systemGray));
    painter.drawEllipse(QRectF(rect()));
  }

 private:
  bool on_ = false;
};

// The operation's colour: exact, case included.
PaletteColor operationColour(const QString& operation) {
  if (operation == u"insert"_s) return PaletteColor::systemGreen;
  if (operation == u"replace"_s) return PaletteColor::systemOrange;
  if (operation == u"remove"_s) return PaletteColor::systemRed;
  // Every other name falls to grey, including a differently cased one such as "Insert".
  return PaletteColor::systemGray;
}

// Builds one detached row for a received edit. The caller takes ownership by adding the row to a
// layout. position is zero-based: position 0 is labelled "Edit 1". The id and text lines appear
// only when the edit carries them, while the reason line is always present.
QWidget* editRow(const StreamingEdit& edit, qsizetype position) {
  auto* row = new FilledBox(PaletteColor::systemGray, 0.1, 6);
  row->setObjectName(u"editRow"_s);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(3);

  auto* header = new QHBoxLayout;
  header->setSpacing(kSpacing);
  QFont number = ui::font(TextStyle::caption);
  number.setWeight(QFont::Medium);
  header->addWidget(plainLabel(u"Edit %1"_s.arg(position + 1), number));
  auto* badgeBox = new FilledBox(operationColour(edit.operation), 0.3, 4);
  badgeBox->setObjectName(u"badge"_s);
  auto* badgeText = plainLabel(edit.operation, ui::font(TextStyle::caption), badgeBox);
  badgeText->setObjectName(u"badgeText"_s);
  auto* badgeLayout = new QHBoxLayout(badgeBox);
  badgeLayout->setContentsMargins(6, 2, 6, 2);
  badgeLayout->addWidget(badgeText);
  header->addWidget(badgeBox);
  header->addStretch();
  column->addLayout(header);

  // This colour is read once, when the row is built, so the rows must be rebuilt to follow a
  // palette change.
  const QColor secondary = Palette::color(PaletteColor::secondaryLabel);
  if (edit.id) {
    auto* id = plainLabel(u"ID: "_s + *edit.id, ui::font(TextStyle::caption2));
    setTextColour(id, secondary);
    column->addWidget(id);
  }
  if (edit.text) {
    auto* text = plainLabel(u"Text: "_s + *edit.text, ui::font(TextStyle::caption));
    text->setWordWrap(true);
    // At most two lines; the whole text is in the tool tip.
    text->setMaximumHeight(2 * QFontMetrics(text->font()).lineSpacing());
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setToolTip(*edit.text);
    column->addWidget(text);
  }
  auto* reason = plainLabel(u"Reason: "_s + edit.reason, ui::font(TextStyle::caption2));
  reason->setWordWrap(true);
  setTextColour(reason, secondary);
  column->addWidget(reason);
  return row;
}

// Wraps a title and a body in a named container. The name lets the section be looked up among the
// view's children.
QWidget* section(const char* name, QLabel* title, QWidget* body) {
  auto* box = new QWidget;
  box->setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  column->addWidget(title);
  column->addWidget(body);
  // Hidden from the start, so an empty section takes no room until its handler shows it.
  box->hide();
  return box;
}

}  // namespace

StreamingDebugView::StreamingDebugView(TokenProvider& account, BackendAPIClient& backend,
                                       QWidget* parent)
    : QWidget(parent), model_(new StreamingDebugViewModel(account, backend, this)) {
  // The widgets are built before bindModel, because bindModel connects to them and its first
  // refresh writes to them. applyColours runs after both, because it calls showAuth.
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(20);
  root->addWidget(buildHeader());
  root->addWidget(new Divider);
  root->addWidget(buildInput());
  root->addWidget(new Divider);
  // A stretch factor of 1 gives the output scroll area all the height the other parts leave over.
  root->addWidget(buildOutput(), 1);
  bindModel();
  applyColours();
  // Edit rows bake in their secondary colour when they are built, so a change of appearance
  // rebuilds them as well as reapplying the colours.
  Palette::onChange(this, [this](Appearance) {
    applyColours();
    showEdits();
  });
}

QWidget* StreamingDebugView::buildHeader() {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  row->setSpacing(kSpacing);
  title_ = plainLabel(u"Streaming API Debug"_s, ui::font(TextStyle::title2));
  row->addWidget(title_);
  row->addStretch();
  auto* dot = new StatusDot;
  // Stored as a plain QWidget; showStreaming casts it back to StatusDot, which holds because this
  // is the only widget ever assigned to it.
  statusDot_ = dot;
  statusText_ = plainLabel(QString(), ui::font(TextStyle::caption));
  statusText_->setObjectName(u"status"_s);
  row->addWidget(dot);
  row->addWidget(statusText_);
  return header;
}

QWidget* StreamingDebugView::buildInput() {
  auto* input = new QWidget;
  auto* column = new QVBoxLayout(input);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(10);
  column->addWidget(headline(u"Test Input"_s));

  // Makes a framed, monospaced editor of fixed height, appends its frame to the column and returns
  // the editor. The 1-pixel margins leave the frame's outline visible around the text.
  const auto editor = [column](const char* name, int height) {
    auto* frame = new FilledBox(PaletteColor::systemGray, 0, 0);
    frame->setOutline(PaletteColor::systemGray, 0.3);
    frame->setFixedHeight(height);
    auto* text = new QPlainTextEdit(frame);
    text->setObjectName(QString::fromLatin1(name));
    text->setFrameShape(QFrame::NoFrame);
    text->setFont(ui::monospaced(ui::font(TextStyle::body)));
    // Tab moves the focus out of the editor instead of typing a tab character.
    text->setTabChangesFocus(true);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(text);
    column->addWidget(frame);
    return text;
  };
  promptEditor_ = editor("prompt", 60);
  contextEditor_ = editor("context", 100);
  // The editors are filled before bindModel connects textChanged, so this first fill is not sent
  // back to the model.
  promptEditor_->setPlainText(model_->userPrompt());
  contextEditor_->setPlainText(model_->userContext());

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(kSpacing);
  sendButton_ = new QPushButton(u"Send Test Request"_s);
  cancelButton_ = new QPushButton(u"Cancel"_s);
  simulateButton_ = new QPushButton(u"Simulate Error"_s);
  chatTestButton_ = new QPushButton(u"Test ChatVM Error"_s);
  for (QPushButton* button : {sendButton_, cancelButton_, simulateButton_, chatTestButton_}) {
    buttons->addWidget(button);
  }
  buttons->addStretch();
  authIcon_ = new QLabel;
  authIcon_->setObjectName(u"authIcon"_s);
  // Empty until showAuth sets the text, colour and icon.
  authText_ = plainLabel(QString(), ui::font(TextStyle::caption));
  authText_->setObjectName(u"auth"_s);
  buttons->addWidget(authIcon_);
  buttons->addWidget(authText_);
  column->addLayout(buttons);
  return input;
}

QWidget* StreamingDebugView::buildOutput() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(15);

  thinkingTitle_ = headline(u"Thinking"_s);
  auto [thinkingBox, thinkingText] =
      textBox(PaletteColor::systemOrange, ui::monospaced(ui::font(TextStyle::body)));
  thinkingText_ = thinkingText;
  thinkingSection_ = section("thinkingSection", thinkingTitle_, thinkingBox);

  auto [messageBox, messageText] = textBox(PaletteColor::systemBlue, ui::font(TextStyle::body));
  messageText_ = messageText;
  messageSection_ = section("messageSection", headline(u"Assistant Message"_s), messageBox);

  auto* rows = new QWidget;
  editRows_ = new QVBoxLayout(rows);
  editRows_->setContentsMargins(0, 0, 0, 0);
  editRows_->setSpacing(kSpacing);
  // Starts empty; showEdits writes the count, such as "Received Edits (3)".
  editsTitle_ = headline(QString());
  editsSection_ = section("editsSection", editsTitle_, rows);

  auto* usage = new QWidget;
  auto* usageRow = new QHBoxLayout(usage);
  usageRow->setContentsMargins(0, 0, 0, 0);
  usageRow->setSpacing(4);
  inputIcon_ = new QLabel;
  outputIcon_ = new QLabel;
  inputTokens_ = plainLabel(QString(), ui::font(TextStyle::caption));
  outputTokens_ = plainLabel(QString(), ui::font(TextStyle::caption));
  usageRow->addWidget(inputIcon_);
  usageRow->addWidget(inputTokens_);
  usageRow->addSpacing(kSpacing);
  usageRow->addWidget(outputIcon_);
  usageRow->addWidget(outputTokens_);
  usageRow->addStretch();
  usageSection_ = section("usageSection", headline(u"Token Usage"_s), usage);

  errorTitle_ = headline(u"Error"_s);
  auto [errorBox, errorText] = textBox(PaletteColor::systemRed, ui::font(TextStyle::caption));
  errorText_ = errorText;
  errorSection_ = section("errorSection", errorTitle_, errorBox);

  auto* logFrame = new FilledBox(PaletteColor::systemGray, 0.05, 6);
  logFrame->setFixedHeight(150);
  logBox_ = new QPlainTextEdit(logFrame);
  logBox_->setObjectName(u"eventLog"_s);
  logBox_->setReadOnly(true);
  logBox_->setFrameShape(QFrame::NoFrame);
  logBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
  logBox_->setFont(ui::monospaced(ui::fontOfSize(10)));
  // With the viewport's own fill turned off, the frame's fill shows behind the log text. The same
  // holds for the scroll area's viewport and content below.
  logBox_->viewport()->setAutoFillBackground(false);
  auto* logLayout = new QVBoxLayout(logFrame);
  logLayout->setContentsMargins(8, 8, 8, 8);
  logLayout->addWidget(logBox_);
  logSection_ = section("logSection", headline(u"Event Log"_s), logFrame);

  // The sections keep this fixed order. The trailing stretch keeps them at the top when they are
  // shorter than the scroll area.
  for (QWidget* part : {thinkingSection_, messageSection_, editsSection_, usageSection_,
                        errorSection_, logSection_}) {
    column->addWidget(part);
  }
  column->addStretch();

  auto* scroll = new QScrollArea;
  scroll->setObjectName(u"output"_s);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width and the horizontal bar is off, so long labels wrap
  // instead of scrolling sideways.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  return scroll;
}

void StreamingDebugView::bindModel() {
  StreamingDebugViewModel& model = *model_;
  // The whole text goes to the model on every change; the model's own equality check stops an
  // unchanged value from being announced.
  connect(promptEditor_, &QPlainTextEdit::textChanged, this,
          [this] { model_->setUserPrompt(promptEditor_->toPlainText()); });
  connect(contextEditor_, &QPlainTextEdit::textChanged, this,
          [this] { model_->setUserContext(contextEditor_->toPlainText()); });
  connect(&model, &StreamingDebugViewModel::userPromptChanged, this, [this](const QString& text) {
    // The text is set only when it differs. Setting the same text again would reset the cursor and
    // the editor's undo history while the user types.
    if (promptEditor_->toPlainText() != text) promptEditor_->setPlainText(text);
    // The send button depends on the prompt being non-empty, so a prompt change refreshes the
    // enabled states.
    showStreaming();
  });
  connect(&model, &StreamingDebugViewModel::userContextChanged, this, [this](const QString& text) {
    if (contextEditor_->toPlainText() != text) contextEditor_->setPlainText(text);
  });

  // The buttons call the model's slots directly; the view keeps no state about requests.
  connect(sendButton_, &QPushButton::clicked, &model, &StreamingDebugViewModel::startStream);
  connect(cancelButton_, &QPushButton::clicked, &model, &StreamingDebugViewModel::cancelStream);
  connect(simulateButton_, &QPushButton::clicked, &model, &StreamingDebugViewModel::simulateError);
  connect(chatTestButton_, &QPushButton::clicked, &model,
          &StreamingDebugViewModel::printChatViewModelErrorTest);

  connect(&model, &StreamingDebugViewModel::isStreamingChanged, this, [this] { showStreaming(); });
  connect(&model, &StreamingDebugViewModel::hasAuthTokenChanged, this, [this] { showAuth(); });
  connect(&model, &StreamingDebugViewModel::thinkingContentChanged, this,
          [this](const QString& text) {
            thinkingText_->setText(text);
            // An empty text hides the section, which is what startStream's clearing does at the
            // start of each request.
            thinkingSection_->setVisible(!text.isEmpty());
          });
  connect(&model, &StreamingDebugViewModel::messageContentChanged, this,
          [this](const QString& text) {
            messageText_->setText(text);
            messageSection_->setVisible(!text.isEmpty());
          });
  connect(&model, &StreamingDebugViewModel::receivedEditsChanged, this, [this] { showEdits(); });
  connect(&model, &StreamingDebugViewModel::usageTokensChanged, this, [this] { showUsage(); });
  connect(&model, &StreamingDebugViewModel::errorMessageChanged, this,
          [this](const std::optional<QString>& error) {
            errorText_->setText(error.value_or(QString()));
            // The section shows whenever an error is present, even if its text is empty.
            errorSection_->setVisible(error.has_value());
          });
  connect(&model, &StreamingDebugViewModel::eventLogChanged, this,
          [this](const QStringList& log) { showLog(log); });
  // An initial refresh from the values the model holds now. The other sections stay hidden until
  // their first signal.
  showStreaming();
  showAuth();
}

void StreamingDebugView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show starts the check; hiding and showing the view again does not repeat it.
  if (authChecked_) return;
  authChecked_ = true;
  // Runs on its own; the model drops the answer if it is gone by then.
  model_->checkAuthentication();
}

// Send is enabled only while idle and with a non-empty prompt. Cancel is enabled only while
// streaming, and Simulate Error only while idle. The ChatVM test button is never disabled. For
// example, an idle model with an empty prompt leaves only Simulate Error and the test button
// enabled.
void StreamingDebugView::showStreaming() {
  const bool streaming = model_->isStreaming();
  static_cast<StatusDot*>(statusDot_)->setOn(streaming);
  statusText_->setText(streaming ? u"Streaming"_s : u"Idle"_s);
  sendButton_->setEnabled(!streaming && !model_->userPrompt().isEmpty());
  cancelButton_->setEnabled(streaming);
  simulateButton_->setEnabled(!streaming);
}

void StreamingDebugView::showAuth() {
  const bool signedIn = model_->hasAuthToken();
  const QColor colour =
      Palette::color(signedIn ? PaletteColor::systemGreen : PaletteColor::systemRed);
  authText_->setText(signedIn ? u"Authenticated"_s : u"No Auth Token"_s);
  setTextColour(authText_, colour);
  // The icon is as tall as a line of the caption text, so it lines up with the label beside it.
  const int side = QFontMetrics(authText_->font()).height();
  authIcon_->setPixmap(
      ui::IconRegistry::pixmap(signedIn ? u"checkmark.circle.fill"_s : u"xmark.circle.fill"_s,
                               QSize(side, side), colour, devicePixelRatioF()));
}

// Rebuilds every row on each change. Items are taken from the front until takeAt returns null, and
// both the row widget and its layout item are deleted.
void StreamingDebugView::showEdits() {
  while (QLayoutItem* item = editRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // A reference to the model's list, used right away before anything can change it.
  const QList<StreamingEdit>& edits = model_->receivedEdits();
  for (qsizetype position = 0; position < edits.size(); ++position) {
    editRows_->addWidget(editRow(edits[position], position));
  }
  editsTitle_->setText(u"Received Edits (%1)"_s.arg(edits.size()));
  editsSection_->setVisible(!edits.isEmpty());
}

// While no usage is present, the labels keep their old text but stay hidden.
void StreamingDebugView::showUsage() {
  const auto& usage = model_->usageTokens();
  usageSection_->setVisible(usage.has_value());
  if (!usage) return;
  inputTokens_->setText(u"%1 input"_s.arg(usage->input));
  outputTokens_->setText(u"%1 output"_s.arg(usage->output));
}

// Adds only the lines past logLinesShown_. For example, with 5 lines shown and a new log of 6,
// only index 5 is appended. A shorter log, such as the empty list startStream publishes, clears
// the box and replays the log from the start.
void StreamingDebugView::showLog(const QStringList& log) {
  logSection_->setVisible(!log.isEmpty());
  QScrollBar* bar = logBox_->verticalScrollBar();
  // The scroll position is read before the append, then restored and clamped to the new maximum in
  // case the box was cleared.
  const int kept = bar->value();
  if (log.size() < logLinesShown_ || logLinesShown_ == 0) {
    logBox_->clear();
    logLinesShown_ = 0;
  }
  for (qsizetype index = logLinesShown_; index < log.size(); ++index) {
    logBox_->appendPlainText(log[index]);
  }
  logLinesShown_ = log.size();
  // The box stays where the reader left it; new lines do not pull it down.
  bar->setValue(std::min(kept, bar->maximum()));
}

// Applies the colours and icons that depend on the palette. It runs at construction and on each
// appearance change, and it ends with showAuth, because the auth colour and icon depend on the
// palette too.
void StreamingDebugView::applyColours() {
  setTextColour(thinkingTitle_, Palette::color(PaletteColor::systemOrange));
  setTextColour(errorTitle_, Palette::color(PaletteColor::systemRed));
  setTextColour(logBox_, Palette::color(PaletteColor::secondaryLabel));
  const int side = QFontMetrics(inputTokens_->font()).height();
  const QColor ink = Palette::color(PaletteColor::textColor);
  inputIcon_->setPixmap(ui::IconRegistry::pixmap(u"arrow.down.circle"_s, QSize(side, side), ink,
                                                 devicePixelRatioF()));
  outputIcon_->setPixmap(
      ui::IconRegistry::pixmap(u"arrow.up.circle"_s, QSize(side, side), ink, devicePixelRatioF()));
  showAuth();
}

}  // namespace velto
