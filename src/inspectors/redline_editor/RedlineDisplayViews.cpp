/*
 * Builds the redline editor's display widgets: the control header, the original and final text
 * panels, the redline panel with its decision counts, and the Copy control that sits in each
 * panel. User actions go straight to RedlineViewModel slots, and widgets read the model again when
 * it signals a change. The header and the redline panel's header listen to the model themselves.
 * The text panels and the redline text only change when their owner passes a document to
 * setDocument. RedlineTextPanel holds a function that turns a document into the text it shows and
 * copies, so the original and final views differ only in that function and their title.
 */
#include "inspectors/redline_editor/RedlineDisplayViews.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

#include "chat_model/AttributedTextClipboard.h"
#include "inspectors/host/AttributedTextView.h"
#include "inspectors/host/CopiedNote.h"
#include "inspectors/host/FilledBox.h"
#include "inspectors/host/TextParts.h"
#include "inspectors/redline_editor/RedlineViewModel.h"
#include "ui/IconRegistry.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;
using ui::TextStyle;

namespace {

// A caption in the secondary label colour, kept in step with the appearance.
QLabel* secondaryLabel(const QString& text, TextStyle style) {
  QLabel* label = plainLabel(text, ui::font(style));
  setTextColour(label, PaletteColor::secondaryLabel);
  Palette::onChange(label,
                    [label](Appearance) { setTextColour(label, PaletteColor::secondaryLabel); });
  return label;
}

// A rounded box for a text: its background, corner radius 8, and optionally the faint outline.
FilledBox* textBox(PaletteColor fill, bool outlined, QWidget* content) {
  auto* box = new FilledBox(fill, 1, 8);
  if (outlined) box->setOutline(PaletteColor::systemGray, 0.2);
  auto* layout = new QVBoxLayout(box);
  // The 1-pixel margins keep the content inside the box's outline, and fitText reads them back to
  // add to the height it asks for.
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(content);
  return box;
}

// A frameless view, so the surrounding FilledBox draws the only border; the name given becomes its
// object name.
AttributedTextView* makeTextView(const char* name) {
  auto* view = new AttributedTextView;
  view->setObjectName(QString::fromLatin1(name));
  view->setFrameShape(QFrame::NoFrame);
  // The viewport does not fill its own background, so the box's colour shows behind the text.
  view->viewport()->setAutoFillBackground(false);
  // The panels are sized to short texts: a bar only when the text needs it.
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return view;
}

// The column every panel uses: no outer margin and 8 pixels between the title row and the box
// below it.
QVBoxLayout* panelColumn(QWidget* panel) {
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  return column;
}

}  // namespace

// --- Copy ------------------------------------------------------------------------------------

CopyControl::CopyControl(Clipboard& clipboard, Scheduler& scheduler,
                         std::function<AttributedText()> text, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  const QFont caption = ui::font(TextStyle::caption);
  button_ = new QPushButton(u"Copy"_s);
  button_->setObjectName(u"copy"_s);
  button_->setFont(caption);
  button_->setAutoDefault(false);
  // The icon is made one caption line tall, so it matches the button's text.
  const int side = QFontMetrics(caption).height();
  button_->setIconSize(QSize(side, side));
  button_->setIcon(ui::IconRegistry::icon(u"doc.on.doc"_s));
  note_ = new CopiedNote(scheduler);
  row->addWidget(button_);
  row->addWidget(note_);
  // The text function is moved into the handler and only called at press time, so each copy takes
  // the text as it is then. The clipboard is captured by reference and must outlive the control.
  connect(button_, &QPushButton::clicked, this, [this, &clipboard, text = std::move(text)] {
    copyToPasteboard(text(), clipboard);
    note_->flash();
  });
}

// --- the header ------------------------------------------------------------------------------

RedlineHeaderView::RedlineHeaderView(RedlineViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(u"redlineHeader"_s);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(plainLabel(u"Redline Edits Demo"_s, ui::font(TextStyle::headline)));
  row->addStretch();
  undo_ = new QPushButton(ui::IconRegistry::icon(u"arrow.uturn.backward"_s), u"Undo"_s);
  undo_->setObjectName(u"undo"_s);
  showOriginal_ = new QCheckBox(u"Show Original"_s);
  showOriginal_->setObjectName(u"showOriginal"_s);
  showFinal_ = new QCheckBox(u"Show Final"_s);
  showFinal_->setObjectName(u"showFinal"_s);
  auto* create = new QPushButton(u"Create Edit"_s);
  create->setObjectName(u"openCreator"_s);
  // Neither button may become the auto-default button that Return would press inside a dialog.
  for (QPushButton* button : {undo_, create})
    button->setAutoDefault(false);
  row->addWidget(undo_);
  row->addWidget(showOriginal_);
  row->addWidget(showFinal_);
  row->addWidget(create);

  // Actions go straight to the model; the widgets change only when the model signals back and
  // showState runs.
  connect(undo_, &QPushButton::clicked, &model, &RedlineViewModel::undoLastToggle);
  connect(showOriginal_, &QCheckBox::toggled, &model, &RedlineViewModel::setShowOriginal);
  connect(showFinal_, &QCheckBox::toggled, &model, &RedlineViewModel::setShowFinal);
  connect(create, &QPushButton::clicked, &model, [&model] { model.setShowEditCreator(true); });
  // Both show flags feed the check boxes, so either change refreshes the whole header.
  for (auto changed : {&RedlineViewModel::showOriginalChanged, &RedlineViewModel::showFinalChanged})
    connect(&model, changed, this, [this] { showState(); });
  // Undo's enabled state depends on the document's undo stack, so document changes refresh the
  // header too.
  connect(&model, &RedlineViewModel::redlineDocumentChanged, this, [this] { showState(); });
  // Run once so the widgets start from the model's state, not their own defaults.
  showState();
}

void RedlineHeaderView::showState() {
  undo_->setEnabled(model_.canUndo());
  // setChecked emits toggled only when the state changes, and the model's setters ignore an
  // unchanged value, so this echo back to the model does not loop.
  showOriginal_->setChecked(model_.showOriginal());
  showFinal_->setChecked(model_.showFinal());
}

// --- the text panels -------------------------------------------------------------------------

RedlineTextPanel::RedlineTextPanel(const QString& title,
                                   std::function<AttributedText(const RedlineDocument&)> text,
                                   Clipboard& clipboard, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), textOf_(std::move(text)) {
  QVBoxLayout* column = panelColumn(this);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(secondaryLabel(title, TextStyle::caption));
  titleRow->addStretch();
  // The copy control asks the panel for its text at each press, so it follows setDocument without
  // being told.
  copy_ = new CopyControl(clipboard, scheduler, [this] { return this->text(); });
  titleRow->addWidget(copy_);
  column->addLayout(titleRow);

  view_ = makeTextView("text");
  box_ = textBox(PaletteColor::controlBackground, true, view_);
  column->addWidget(box_);
  // Resizes of the viewport change the wrap width and so the height the text needs; the filter
  // catches them.
  view_->viewport()->installEventFilter(this);
  // Starts without a document: only the title shows, with Copy and the box hidden.
  setDocument(std::nullopt);
}

bool RedlineTextPanel::eventFilter(QObject* watched, QEvent* event) {
  // Only viewport resizes refit; every event is still passed on to the base class.
  if (watched == view_->viewport() && event->type() == QEvent::Resize) fitText();
  return QWidget::eventFilter(watched, event);
}

void RedlineTextPanel::fitText() {
  QTextDocument* shown = view_->document();
  // The width the view wraps its lines at.
  shown->setTextWidth(view_->viewport()->width());
  const QMargins around = box_->layout()->contentsMargins();
  const int margins = around.top() + around.bottom();
  // The layout height is fractional, so it is rounded up. Worked example: text 130.4 high, frame
  // width 0 and margins 1 + 1 gives 131 + 0 + 2 = 133. A 300-high text wants 302, is capped at
  // 200, and the view's scroll bar takes over.
  const int wanted = int(std::ceil(shown->size().height())) + 2 * view_->frameWidth() + margins;
  box_->setFixedHeight(std::min(kMaximumTextHeight, wanted));
}

// The view gets the new text before fitText, so the height is measured for it. Without a document,
// Copy and the box hide and the view holds an empty text.
void RedlineTextPanel::setDocument(std::optional<RedlineDocument> document) {
  document_ = std::move(document);
  copy_->setVisible(document_.has_value());
  box_->setVisible(document_.has_value());
  view_->setAttributedText(text());
  fitText();
}

AttributedText RedlineTextPanel::text() const {
  // textOf_ is only called with a document; with none the result is an empty text.
  return document_ ? textOf_(*document_) : AttributedText();
}

OriginalTextView::OriginalTextView(Clipboard& clipboard, Scheduler& scheduler, QWidget* parent)
    : RedlineTextPanel(
          u"Original Text:"_s,
          [](const RedlineDocument& document) { return document.originalAttributedString; },
          clipboard, scheduler, parent) {
  setObjectName(u"originalText"_s);
}

FinalTextView::FinalTextView(Clipboard& clipboard, Scheduler& scheduler, QWidget* parent)
    : RedlineTextPanel(
          u"Final Text (After Accepting Edits):"_s,
          [](const RedlineDocument& document) { return document.finalAttributedText(); }, clipboard,
          scheduler, parent) {
  setObjectName(u"finalText"_s);
}

// --- the redline panel -----------------------------------------------------------------------

EmptyRedlineView::EmptyRedlineView(QWidget* parent) : QWidget(parent) {
  setObjectName(u"emptyRedline"_s);
  // The rounded box is the only child, filling the widget through the outer layout.
  auto* box = new FilledBox(PaletteColor::cardBackground, 1, 8, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(box);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(16, 16, 16, 16);
  QLabel* text = secondaryLabel(u"No redline document available"_s, TextStyle::body);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
  // Capped at the same 200 pixels a text panel's box can reach.
  setMaximumHeight(RedlineTextPanel::kMaximumTextHeight);
}

RedlineContentView::RedlineContentView(RedlineViewModel& model, Clipboard& clipboard,
                                       Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(u"redlineContent"_s);
  QVBoxLayout* column = panelColumn(this);
  auto* header = new QHBoxLayout;
  header->addWidget(secondaryLabel(u"Redline View:"_s, TextStyle::caption));
  QLabel* legend =
      secondaryLabel(u"(Red strikethrough = Remove, Green underline = Add, Red underline = Keep)"_s,
                     TextStyle::caption2);
  legend->setObjectName(u"legend"_s);
  header->addWidget(legend);
  header->addStretch();
  // This copy reads the model's document at press time, not the one given through setDocument. The
  // two match while the window passes the model's document on each change.
  copy_ = new CopyControl(clipboard, scheduler, [this] {
    const auto& document = model_.redlineDocument();
    return document ? document->renderRedline() : AttributedText();
  });
  header->addWidget(copy_);
  // Starts empty; showHeader fills it.
  counts_ = secondaryLabel(QString(), TextStyle::caption);
  counts_->setObjectName(u"counts"_s);
  header->addWidget(counts_);
  column->addLayout(header);

  view_ = makeTextView("redline");
  box_ = textBox(PaletteColor::inputWindow, true, view_);
  // The redline box has a floor of 200 pixels and is not fitted to its text, unlike the text
  // panels.
  box_->setMinimumHeight(kMinimumTextHeight);
  empty_ = new EmptyRedlineView;
  column->addWidget(box_);
  column->addWidget(empty_);

  // Only the header row listens to the model; the redline text itself changes only through
  // setDocument.
  connect(&model, &RedlineViewModel::redlineDocumentChanged, this, [this] { showHeader(); });
  showHeader();
  setDocument(std::nullopt);
}

void RedlineContentView::setDocument(std::optional<RedlineDocument> document) {
  document_ = std::move(document);
  box_->setVisible(document_.has_value());
  empty_->setVisible(!document_.has_value());
  view_->setAttributedText(document_ ? document_->renderRedline() : AttributedText());
}

// Copy and the counts follow the model's document, while the box and the empty view follow the
// document passed to setDocument.
void RedlineContentView::showHeader() {
  const bool present = model_.redlineDocument().has_value();
  copy_->setVisible(present);
  counts_->setVisible(present);
  // The text is set even while hidden. Without a document the model counts 0 of each, so it reads
  // "0 accepted, 0 rejected, 0 pending".
  counts_->setText(tr("%1 accepted, %2 rejected, %3 pending")
                       .arg(model_.acceptedCount())
                       .arg(model_.rejectedCount())
                       .arg(model_.pendingCount()));
}

}  // namespace velto
