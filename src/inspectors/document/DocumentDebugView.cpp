/*
 * Builds the document inspector's window as a splitter. The left list pane's stack shows a
 * spinner, an empty message or one row per document. The right content pane's stack shows a
 * no-selection message or the selected document with either its heading outline or its full text.
 * The view owns its model, and bindModel routes every model signal to show* methods that redraw
 * from the model's current state rather than from the signal's argument. Rows and heading views
 * are deleted and made again when redrawn, while openContent_ keeps which heading texts are open
 * across rebuilds of one document's outline.
 */
#include "inspectors/document/DocumentDebugView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "chat_model/AttributedTextClipboard.h"
#include "inspectors/document/DocumentDebugViewModel.h"
#include "inspectors/document/DocumentRowView.h"
#include "inspectors/document/HeadingTreeView.h"
#include "inspectors/host/CopiedNote.h"
#include "inspectors/host/TextParts.h"
#include "ui/IconRegistry.h"
#include "ui/Palette.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;
using ui::TextStyle;

namespace {

constexpr int kPadding = 16;  // the standard padding around a group
// Serves both as the buttons' icon size and as the pixmap size asked of the icon registry, so
// tinted icons are drawn at exactly the size shown.
constexpr QSize kIconSize{16, 16};

// A text in the secondary colour in the middle of all the space it is given.
QLabel* placeholder(const QString& text, const char* name) {
  auto* shown = plainLabel(text, ui::font(TextStyle::body));
  shown->setObjectName(QString::fromLatin1(name));
  shown->setAlignment(Qt::AlignCenter);
  shown->setWordWrap(true);
  // Expanding both ways lets the page fill its stack, so the centred text sits in the middle of
  // the pane.
  shown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return shown;
}

// The pixmap is drawn in a fixed colour at the given device pixel ratio, so it does not follow the
// palette; showToggle has to make these icons again after an appearance change.
QIcon tinted(const QString& symbol, const QColor& colour, qreal ratio) {
  return QIcon(ui::IconRegistry::pixmap(symbol, kIconSize, colour, ratio));
}

// An area filled with a palette colour, read when painted so that it follows the appearance.
class Backdrop : public QWidget {
 public:
  explicit Backdrop(PaletteColor fill) : fill_(fill) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::color(fill_)); }

 private:
  PaletteColor fill_;
};

// A one-pixel line whose colour, like Backdrop's, is read on each paint, so it follows appearance
// changes without being told.
class Divider : public QWidget {
 public:
  Divider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Palette::color(PaletteColor::borderOutline));
  }
};

// Scrolls vertically only: widgetResizable keeps the content as wide as the viewport. Turning off
// auto-fill on both the viewport and the content lets the pane's Backdrop show through.
QScrollArea* verticalScroll(QWidget* content, const char* name) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QString::fromLatin1(name));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  return scroll;
}

}  // namespace

// The model is a child of this view, so it is deleted with it, and its constructor already starts
// the first load.
DocumentDebugView::DocumentDebugView(LibraryManager& library, AuthenticationManager& account,
                                     Clipboard& clipboard, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent),
      model_(new DocumentDebugViewModel(library, account, this)),
      clipboard_(clipboard),
      scheduler_(scheduler) {
  setMinimumSize(kMinimumSize);
  refreshAction_ = new QAction(u"Refresh"_s, this);
  refreshAction_->setObjectName(u"refresh"_s);
  refreshAction_->setToolTip(u"Refresh documents"_s);
  // Never disabled: a refresh during a load starts another one.
  connect(refreshAction_, &QAction::triggered, this, [this] { model_->loadDocuments(); });

  // Panes may not collapse, so dragging the divider stops at the list's 200 and the content's 400
  // minimum widths.
  splitter_ = new QSplitter(Qt::Horizontal);
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(buildListPane());
  splitter_->addWidget(buildContentPane());
  // All extra width goes to the content pane; the list keeps its width when the window grows.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  // Initial widths are 300 for the list and 800 − 300 = 500 for the content, which add up to the
  // minimum window width.
  splitter_->setSizes({kListInitialWidth, kMinimumSize.width() - kListInitialWidth});
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(splitter_);

  // Binding comes before the first show* calls, which then draw whatever the model already holds.
  // Any change the model made while being constructed was signalled before these connections
  // existed.
  bindModel();
  showRows();
  showListState();
  showContent();
  // showToggle is called directly because showContent reaches it only when a document is selected.
  // With no selection, the icons and secondary colours must still be redone.
  Palette::onChange(this, [this](Appearance) {
    showToggle();
    showContent();
  });
}

// A title, a divider and a stack of three pages (spinner, empty message, scrolled rows) that
// showListState switches between.
QWidget* DocumentDebugView::buildListPane() {
  auto* pane = new Backdrop(PaletteColor::controlBackground);
  pane->setObjectName(u"documentList"_s);
  pane->setMinimumWidth(kListMinimumWidth);
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* title = plainLabel(u"Documents"_s, ui::font(TextStyle::headline));
  title->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->addWidget(title);
  column->addWidget(new Divider);

  listStack_ = new QStackedWidget;
  listStack_->setObjectName(u"listState"_s);
  spinnerPage_ = new QWidget;
  spinnerPage_->setObjectName(u"loading"_s);
  auto* spinnerLayout = new QVBoxLayout(spinnerPage_);
  auto* spinner = new ui::Spinner({.shape = ui::Spinner::Shape::spokes,
                                   .side = 24,
                                   .turn = ui::Spinner::kSpokesTurn,
                                   .color = ui::paletteInk(PaletteColor::secondaryLabel)});
  spinner->setObjectName(u"spinner"_s);
  spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
  emptyPage_ = placeholder(u"No documents found"_s, "noDocuments");
  auto* rows = new QWidget;
  rowsLayout_ = new QVBoxLayout(rows);
  rowsLayout_->setContentsMargins(0, 8, 0, 8);
  rowsLayout_->setSpacing(2);
  // This stretch stays last: showRows inserts rows at positions 0, 1, 2 and so on above it, so the
  // rows pack at the top and the stretch takes the remaining height.
  rowsLayout_->addStretch();
  rowsPage_ = verticalScroll(rows, "documentRows");
  listStack_->addWidget(spinnerPage_);
  listStack_->addWidget(emptyPage_);
  listStack_->addWidget(rowsPage_);
  column->addWidget(listStack_, 1);
  return pane;
}

// The outer stack holds the no-selection message and the document page. The page's bodyStack_
// holds the full view, the no-headings message and the outline, and showContent picks one.
QWidget* DocumentDebugView::buildContentPane() {
  contentStack_ = new QStackedWidget;
  contentStack_->setObjectName(u"documentContent"_s);
  contentStack_->setMinimumWidth(kContentMinimumWidth);
  noSelectionPage_ = placeholder(u"Select a document to view its content"_s, "noSelection");
  contentStack_->addWidget(noSelectionPage_);

  documentPage_ = new QWidget;
  documentPage_->setObjectName(u"documentPage"_s);
  auto* column = new QVBoxLayout(documentPage_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget;
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  headerColumn->setSpacing(4);
  auto* titleRow = new QHBoxLayout;
  QFont titleFont = ui::font(TextStyle::title2);
  titleFont.setWeight(QFont::DemiBold);
  nameLabel_ = plainLabel(QString(), titleFont);
  nameLabel_->setObjectName(u"documentName"_s);
  nameLabel_->setWordWrap(true);
  titleRow->addWidget(nameLabel_, 1);
  toggleButton_ = new QPushButton;
  toggleButton_->setObjectName(u"viewSwitch"_s);
  toggleButton_->setAutoDefault(false);
  toggleButton_->setIconSize(kIconSize);
  connect(toggleButton_, &QPushButton::clicked, this, &DocumentDebugView::toggleFullDocument);
  titleRow->addWidget(toggleButton_);
  headerColumn->addLayout(titleRow);
  idLabel_ = plainLabel(QString(), ui::font(TextStyle::caption));
  idLabel_->setObjectName(u"documentId"_s);
  idLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  headerColumn->addWidget(idLabel_);
  column->addWidget(header);
  column->addWidget(new Divider);

  bodyStack_ = new QStackedWidget;
  bodyStack_->setObjectName(u"documentBody"_s);
  fullView_ = buildFullView();
  noHeadingsPage_ = placeholder(u"No headings found in document"_s, "noHeadings");
  auto* headings = new QWidget;
  headingsLayout_ = new QVBoxLayout(headings);
  headingsLayout_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  headingsLayout_->setSpacing(12);
  // This is the same trailing stretch as in the list: rebuildHeadings inserts the heading views
  // above it.
  headingsLayout_->addStretch();
  headingsPage_ = verticalScroll(headings, "headingTree");
  bodyStack_->addWidget(fullView_);
  bodyStack_->addWidget(noHeadingsPage_);
  bodyStack_->addWidget(headingsPage_);
  column->addWidget(bodyStack_, 1);
  contentStack_->addWidget(documentPage_);
  return contentStack_;
}

// The full-text page: a header with Copy All and the note that copyAll flashes, a divider, then a
// read-only monospaced text that showContent fills.
QWidget* DocumentDebugView::buildFullView() {
  auto* view = new QWidget;
  view->setObjectName(u"fullDocument"_s);
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  row->addWidget(plainLabel(u"Full Document Content"_s, ui::font(TextStyle::headline)));
  row->addStretch();
  copyButton_ = new QPushButton(u"Copy All"_s);
  copyButton_->setObjectName(u"copyAll"_s);
  copyButton_->setAutoDefault(false);
  copyButton_->setIconSize(kIconSize);
  connect(copyButton_, &QPushButton::clicked, this, &DocumentDebugView::copyAll);
  row->addWidget(copyButton_);
  copiedNote_ = new CopiedNote(scheduler_);
  row->addWidget(copiedNote_);
  column->addLayout(row);
  column->addWidget(new Divider);

  fullText_ = new QPlainTextEdit;
  fullText_->setObjectName(u"fullDocumentText"_s);
  fullText_->setReadOnly(true);
  fullText_->setFrameShape(QFrame::NoFrame);
  fullText_->setFont(ui::monospaced(ui::font(TextStyle::body)));
  fullText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  fullText_->document()->setDocumentMargin(kPadding);
  column->addWidget(fullText_, 1);

  // A shortcut of the full view: it acts anywhere in the window, but only while this view
  // shows (a hidden widget's shortcuts do not fire).
  copyShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), view);
  copyShortcut_->setContext(Qt::WindowShortcut);
  connect(copyShortcut_, &QShortcut::activated, this, &DocumentDebugView::copyAll);
  return view;
}

// Each handler redraws from the model's current state. A list change touches rows, list state and
// content, because the selected document may have appeared or vanished. A selection change only
// updates row highlights in place, without making rows again.
void DocumentDebugView::bindModel() {
  DocumentDebugViewModel& model = *model_;
  connect(&model, &DocumentDebugViewModel::isLoadingChanged, this, [this] { showListState(); });
  connect(&model, &DocumentDebugViewModel::documentsChanged, this, [this] {
    showRows();
    showListState();
    showContent();
  });
  connect(&model, &DocumentDebugViewModel::selectedDocumentIdChanged, this, [this] {
    showSelection();
    showContent();
  });
  // A new outline or a new expansion set redraws the content, which rebuilds the heading views
  // whenever the outline is the page shown.
  connect(&model, &DocumentDebugViewModel::parsedHeadingsChanged, this, [this] { showContent(); });
  connect(&model, &DocumentDebugViewModel::expandedHeadingsChanged, this,
          [this] { showContent(); });
}

// Walks the layout in order. The trailing stretch has no widget, so the cast yields null and the
// stretch is skipped, as is any item that is not a DocumentRowView.
QList<DocumentRowView*> DocumentDebugView::rows() const {
  QList<DocumentRowView*> found;
  for (int index = 0; index < rowsLayout_->count(); ++index) {
    if (auto* row = qobject_cast<DocumentRowView*>(rowsLayout_->itemAt(index)->widget()))
      found.append(row);
  }
  return found;
}

void DocumentDebugView::showListState() {
  if (model_->isLoading()) {
    listStack_->setCurrentWidget(spinnerPage_);
  } else if (model_->documents().isEmpty()) {
    listStack_->setCurrentWidget(emptyPage_);
  } else {
    listStack_->setCurrentWidget(rowsPage_);
  }
}

// Deletes every row and makes one per document in model order, highlighting each whose id equals
// the selected id.
void DocumentDebugView::showRows() {
  for (DocumentRowView* row : rows()) {
    rowsLayout_->removeWidget(row);
    delete row;
  }
  const std::optional<QString>& selected = model_->selectedDocumentId();
  int position = 0;
  for (const Document& document : model_->documents()) {
    auto* row = new DocumentRowView(document, selected && *selected == document.id);
    const QString id = document.id;
    // The id is captured by value, so a click still selects the right document after the list has
    // changed. Setting the id triggers showSelection and showContent, and selectDocument then
    // replaces the outline and expands all its headings.
    connect(row, &DocumentRowView::clicked, this, [this, id] {
      model_->setSelectedDocumentId(id);
      model_->selectDocument();
    });
    rowsLayout_->insertWidget(position++, row);
    row->show();  // at once: a layout shows the widgets it gains only on a later turn
  }
}

// Highlights are updated in place. With no selection every row is cleared, and if two rows carry
// the same id, both are highlighted.
void DocumentDebugView::showSelection() {
  const std::optional<QString>& selected = model_->selectedDocumentId();
  for (DocumentRowView* row : rows())
    row->setSelected(selected && *selected == row->documentId());
}

// This flips only a view flag, and the model is untouched. The mode therefore stays the same when
// another document is selected.
void DocumentDebugView::toggleFullDocument() {
  showFullDocument_ = !showFullDocument_;
  showContent();
}

// Copies exactly what fullDocumentContent returns: an empty string without a selection, or
// kFailedToParseContent for malformed content. The shortcut fires only while the full view shows,
// but this method can also be called directly.
void DocumentDebugView::copyAll() {
  const AttributedText text(model_->fullDocumentContent());
  copyToPasteboard(text, clipboard_);
  copiedNote_->flash();
}

// Sets the toggle's label and icon for the current mode, then recolours everything whose colour
// was fixed from the palette: icons, secondary texts and the full text's background and ink. It
// must run again after each toggle and each appearance change.
void DocumentDebugView::showToggle() {
  // Icons are drawn at the widget's current pixel ratio so that they stay sharp on high-density
  // screens.
  const qreal ratio = devicePixelRatioF();
  const QColor white(Qt::white);
  toggleButton_->setText(showFullDocument_ ? u"Show Headings"_s : u"Show Full Document"_s);
  toggleButton_->setIcon(
      tinted(showFullDocument_ ? u"list.bullet.indent"_s : u"doc.text"_s, white, ratio));
  // The prominent button: white on the accent colour.
  QPalette colours = toggleButton_->palette();
  colours.setColor(QPalette::Button, Palette::color(PaletteColor::accentColor));
  colours.setColor(QPalette::ButtonText, white);
  toggleButton_->setPalette(colours);

  const QColor ink = Palette::color(PaletteColor::textColor);
  copyButton_->setIcon(tinted(u"doc.on.doc"_s, ink, ratio));
  refreshAction_->setIcon(tinted(u"arrow.clockwise"_s, ink, ratio));
  const QColor secondary = Palette::color(PaletteColor::secondaryLabel);
  // The id label and the three placeholder messages take the secondary colour.
  for (QWidget* quiet :
       {static_cast<QWidget*>(idLabel_), static_cast<QWidget*>(emptyPage_),
        static_cast<QWidget*>(noSelectionPage_), static_cast<QWidget*>(noHeadingsPage_)}) {
    setTextColour(quiet, secondary);
  }
  QPalette text = fullText_->palette();
  text.setColor(QPalette::Base, Palette::color(PaletteColor::inputWindow));
  text.setColor(QPalette::Text, ink);
  fullText_->setPalette(text);
}

// With no selected document, only the no-selection page is shown. Otherwise the header is filled
// and the body becomes the full text, the no-headings message or a newly rebuilt outline, in that
// order of checks.
void DocumentDebugView::showContent() {
  const Document* document = model_->selectedDocument();
  if (!document) {
    contentStack_->setCurrentWidget(noSelectionPage_);
    return;
  }
  // The open texts belong to one document's outline.
  if (openContentOf_ != document->id) {
    // For example, selecting B after A empties the set, so going back to A starts with every
    // heading text closed.
    openContent_.clear();
    openContentOf_ = document->id;
  }
  contentStack_->setCurrentWidget(documentPage_);
  nameLabel_->setText(document->name);
  idLabel_->setText(u"Document ID: "_s + document->id);
  showToggle();
  if (showFullDocument_) {
    const QString text = model_->fullDocumentContent();
    // Replacing the text only when it differs keeps the reader's selection and scroll position
    // through redraws caused by other signals.
    if (fullText_->toPlainText() != text) fullText_->setPlainText(text);
    bodyStack_->setCurrentWidget(fullView_);
  } else if (model_->parsedHeadings().isEmpty()) {
    bodyStack_->setCurrentWidget(noHeadingsPage_);
  } else {
    // The outline is rebuilt on every call, including calls caused by changes that did not touch
    // the headings, such as an appearance change.
    rebuildHeadings();
    bodyStack_->setCurrentWidget(headingsPage_);
  }
}

// Replaces the top-level heading views with one per root heading, in model order, each built with
// the model and openContent_. Each view reports its text being opened or closed, and the set is
// updated so the next rebuild opens the same headings again.
void DocumentDebugView::rebuildHeadings() {
  for (HeadingTreeView* view : headingViews_) {
    headingsLayout_->removeWidget(view);
    delete view;
  }
  headingViews_.clear();
  int position = 0;
  for (const HeadingNode& heading : model_->parsedHeadings()) {
    auto* view = new HeadingTreeView(heading, *model_, 0, openContent_);
    connect(view, &HeadingTreeView::showContentChanged, this,
            [this](const QString& id, bool shown) {
              if (shown) {
                openContent_.insert(id);
              } else {
                openContent_.remove(id);
              }
            });
    headingsLayout_->insertWidget(position++, view);
    view->show();
    headingViews_.append(view);
  }
}

}  // namespace velto
