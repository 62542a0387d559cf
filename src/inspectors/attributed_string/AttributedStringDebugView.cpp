/*
 * Builds the inspector's content from top to bottom: a header with the Capture Text button, a tab
 * bar with the copy button, a scroll area holding five padded pages stacked in tab order, and a
 * statistics line. The held capture lives in four fields (text, caret, plain characters and
 * attribute rows). take() replaces them after a capture, handOver() passes a new text to the chat
 * model, and showCapture() pushes the fields into every page and statistics label. The constructor
 * must run every builder before showCapture() and showTab(), because both dereference the widgets
 * the builders create. captureText() is a coroutine that checks the view is still alive after each
 * await before it touches any member.
 */
#include "inspectors/attributed_string/AttributedStringDebugView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "capture/CaptureError.h"
#include "capture/TargetWindow.h"
#include "chat_model/AttributedTextClipboard.h"
#include "chat_model/RedlineDocument.h"
#include "core/Log.h"
#include "inspectors/attributed_string/AttributedStringDebugViewModel.h"
#include "inspectors/attributed_string/AttributesListView.h"
#include "inspectors/attributed_string/CaptureShortcut.h"
#include "inspectors/attributed_string/FormattedTextView.h"
#include "inspectors/attributed_string/LLMRedlineView.h"
#include "inspectors/attributed_string/LogLines.h"
#include "inspectors/attributed_string/PlainTextView.h"
#include "inspectors/attributed_string/RTFSourceView.h"
#include "inspectors/host/FilledBox.h"
#include "inspectors/host/TextParts.h"
#include "platform/FocusProbe.h"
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
constexpr int kSpacing = 8;   // the standard spacing in a row
// The fixed height keeps each vertical divider in the statistics line short, instead of letting it
// follow the height of the row.
constexpr int kStatisticsDividerHeight = 14;

// A tab's view inside the standard padding.
QWidget* padded(QWidget* view) {
  // The wrapper page goes into the stack instead of the view itself, so the size policies that
  // showTab() sets apply to this page.
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  layout->addWidget(view);
  return page;
}

QWidget* statisticsDivider() {
  auto* divider = new Divider(Qt::Vertical);
  divider->setFixedHeight(kStatisticsDividerHeight);
  return divider;
}

}  // namespace

// The function-local static is built once, on the first call. take() uses it as the plain text of
// a failed capture, so the Plain Text tab shows this message.
const QString& AttributedStringDebugView::failedCaptureText() {
  static const QString text = u"Failed to capture text"_s;
  return text;
}

AttributedStringDebugView::AttributedStringDebugView(std::optional<AttributedText> text,
                                                     std::optional<qsizetype> caret,
                                                     AttributedStringInspectorServices services,
                                                     QWidget* parent)
    : QWidget(parent),
      services_(services),
      viewModel_(new AttributedStringDebugViewModel(services.backend, services.screenshots, this)),
      attributedString_(std::move(text)),
      cursorPosition_(caret) {
  // Without a text at creation, plainText_ and attributes_ stay empty. Only take() sets the
  // failure message.
  if (attributedString_) {
    plainText_ = attributedString_->text();
    attributes_ = extractAttributes(*attributedString_);
  }
  auto* root = new QVBoxLayout(this);
  // There are no margins or spacing here because each part brings its own padding and the Dividers
  // sit flush between the parts.
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(buildHeader());
  root->addWidget(new Divider);
  root->addWidget(buildTabBar());
  // With a stretch of 1, the content area takes all the spare height and the other rows keep their
  // natural size.
  root->addWidget(buildContent(), 1);
  root->addWidget(new Divider);
  root->addWidget(buildStatistics());
  // Only a held text is handed over. Without one, the model keeps its empty defaults.
  if (attributedString_) handOver();
  showCapture();
  // The tab bar already sits at index 0, so no currentChanged arrives for it. This call sets the
  // pages' size policies directly.
  showTab(formattedTab);
}

AttributedStringDebugView::~AttributedStringDebugView() = default;

QWidget* AttributedStringDebugView::buildHeader() {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  row->setSpacing(kSpacing);
  QFont titleFont = ui::font(TextStyle::title2);
  titleFont.setWeight(QFont::DemiBold);
  row->addWidget(plainLabel(u"Rich Text Debug Inspector"_s, titleFont));
  row->addStretch();
  // The label shows the same shortcut text that the statistics line's no-content hint uses.
  captureButton_ = new QPushButton(u"Capture Text (%1)"_s.arg(captureShortcutText()));
  captureButton_->setObjectName(u"captureText"_s);
  // A button's shortcut acts anywhere in its window, and not while the button is disabled.
  captureButton_->setShortcut(captureShortcut());
  // The lambda does not await the task. captureText() guards itself against a second press with
  // capturing_.
  connect(captureButton_, &QPushButton::clicked, this, [this] { captureText(); });
  row->addWidget(captureButton_);
  return header;
}

QWidget* AttributedStringDebugView::buildTabBar() {
  auto* bar = new QWidget;
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  row->setSpacing(kSpacing);
  tabs_ = new QTabBar;
  tabs_->setObjectName(u"view"_s);
  tabs_->setAccessibleName(u"View"_s);
  // The tabs keep the width of their titles, and no base line is drawn under them.
  tabs_->setExpanding(false);
  tabs_->setDrawBase(false);
  // The titles follow the order of the Tab enum and of the pages added in buildContent(). A tab's
  // index selects its page by position alone.
  for (const QString& title :
       {u"Formatted View"_s, u"Plain Text"_s, u"Attributes"_s, u"RTF Source"_s, u"LLM Redline"_s}) {
    tabs_->addTab(title);
  }
  // This is connected after the tabs are added. Adding the first tab makes it current, and that
  // must not reach showTab() before pages_ exists.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) { showTab(tab); });
  row->addWidget(tabs_);
  row->addStretch();

  copyButton_ = new QToolButton;
  copyButton_->setObjectName(u"copyWithFormatting"_s);
  copyButton_->setText(u"Copy with Formatting"_s);
  copyButton_->setIcon(ui::IconRegistry::icon(u"doc.on.doc.fill"_s));
  copyButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  copyButton_->setFont(ui::font(TextStyle::caption));
  copyButton_->setToolTip(u"Copy the current content with rich text formatting preserved"_s);
  connect(copyButton_, &QToolButton::clicked, this, [this] {
    // This copies the whole held text, whichever tab is shown. With no text it does nothing, and
    // showCapture() hides the button then.
    if (attributedString_) copyToPasteboard(*attributedString_, services_.clipboard);
  });
  row->addWidget(copyButton_);
  return bar;
}

QWidget* AttributedStringDebugView::buildContent() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(u"content"_s);
  scroll->setFrameShape(QFrame::NoFrame);
  // The pages follow the viewport width and only scroll vertically.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pages_ = new QStackedWidget;
  formattedView_ = new FormattedTextView;
  plainView_ = new PlainTextView;
  attributesView_ = new AttributesListView;
  rtfView_ = new RTFSourceView;
  // The redline page works on the model this view owns, so its chat survives captures and tab
  // changes.
  redlineView_ = new LLMRedlineView(*viewModel_);
  // The pages are added in the same order as the tab titles.
  for (QWidget* view : std::initializer_list<QWidget*>{formattedView_, plainView_, attributesView_,
                                                       rtfView_, redlineView_}) {
    pages_->addWidget(padded(view));
  }
  scroll->setWidget(pages_);
  return scroll;
}

QWidget* AttributedStringDebugView::buildStatistics() {
  auto* line = new FilledBox(PaletteColor::controlBackground, 1, 0);
  line->setObjectName(u"statistics"_s);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(kPadding, kSpacing, kPadding, kSpacing);
  row->setSpacing(kSpacing);
  const QFont caption = ui::font(TextStyle::caption);
  // Each label gets the given object name, so it can be found by that name. Its text is filled in
  // later.
  const auto text = [&caption](const char* name) {
    QLabel* label = plainLabel(QString(), caption);
    label->setObjectName(QString::fromLatin1(name));
    return label;
  };

  counts_ = new QWidget;
  auto* counts = new QHBoxLayout(counts_);
  counts->setContentsMargins(0, 0, 0, 0);
  counts->setSpacing(kSpacing);
  characters_ = text("characters");
  attributeCount_ = text("attributeCount");
  // A pointer is kept to this divider so showCapture() can hide it together with the cursor label.
  // The divider between the two counts is always shown with them.
  cursorDivider_ = statisticsDivider();
  cursor_ = text("cursor");
  counts->addWidget(characters_);
  counts->addWidget(statisticsDivider());
  counts->addWidget(attributeCount_);
  counts->addWidget(cursorDivider_);
  counts->addWidget(cursor_);
  row->addWidget(counts_);

  noContent_ = text("noContent");
  noContent_->setText(u"No content captured. Press %1 to capture."_s.arg(captureShortcutText()));
  row->addWidget(noContent_);
  row->addStretch();

  // The colour is applied once now and again on every appearance change that Palette reports.
  const auto recolour = [this] {
    for (QLabel* label : {characters_, attributeCount_, cursor_, noContent_})
      setTextColour(label, PaletteColor::secondaryLabel);
  };
  recolour();
  Palette::onChange(this, [recolour](Appearance) { recolour(); });
  return line;
}

int AttributedStringDebugView::selectedTab() const {
  return tabs_->currentIndex();
}

void AttributedStringDebugView::setSelectedTab(int tab) {
  tabs_->setCurrentIndex(tab);
}

// Only the shown page counts for the scroll area's size: the LLM Redline tab's height must not
// make the short tabs scroll.
void AttributedStringDebugView::showTab(int tab) {
  // Out-of-range indexes are ignored. For example, -1 from a tab bar without a current tab does
  // nothing.
  if (tab < 0 || tab >= pages_->count()) return;
  for (int i = 0; i < pages_->count(); ++i) {
    // Hidden pages get the Ignored size policy, so the stack's size hint comes from the shown page
    // alone. adjustSize() then shrinks or grows the stack to it. For example, with a 1500 px
    // redline page and a 200 px formatted page, showing Formatted View leaves a 200 px stack with
    // no scrolling.
    pages_->widget(i)->setSizePolicy(i == tab ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                     i == tab ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  }
  pages_->setCurrentIndex(tab);
  pages_->adjustSize();
}

QCoro::Task<> AttributedStringDebugView::captureText() {
  // A second press during a capture returns at once. The disabled button also turns off its
  // shortcut.
  if (capturing_) co_return;
  // This detects the view being destroyed during an await. After that, no member may be touched.
  const QPointer<AttributedStringDebugView> self(this);
  TargetWindow& target = services_.target;
  capturing_ = true;
  captureButton_->setEnabled(false);
  std::optional<AccessibilityManager::Capture> captured;
  // Reading whatever has the focus now would read this window, or another application's field.
  const Result<> refocused = co_await target.refocus();
  if (!self) co_return;
  if (!refocused) {
    const auto* reason = refocused.error().as<CaptureError>();
    // A missing stored window and any other refocus error are only logged differently. Both leave
    // captured empty, so the capture counts as failed.
    if (reason && reason->kind == CaptureError::Kind::noDrivableWindow) {
      Log::write(attributed_string_log::noStoredElement());
    } else {
      Log::write(attributed_string_log::notRefocused(refocused.error().description()));
    }
  } else {
    Result<AccessibilityManager::Capture> result = co_await target.capture();
    if (!self) co_return;
    if (result) {
      captured = std::move(*result);
    } else {
      Log::write(attributed_string_log::captureFailed(result.error().description()));
    }
  }
  // The button is enabled again before the result is shown, whether the capture succeeded or
  // failed.
  capturing_ = false;
  captureButton_->setEnabled(true);
  // A capture without a text counts as failed, so the view shows the failure message with no
  // caret.
  if (captured && captured->text) {
    take(captured->text, captured->caretOffset);
  } else {
    take(std::nullopt, std::nullopt);
  }
  bringForward();
  // This is emitted last, after the fields, pages and window focus are updated.
  emit captureFinished();
}

void AttributedStringDebugView::take(const std::optional<AttributedText>& text,
                                     std::optional<qsizetype> caret) {
  // The comparison runs before the assignment. An equal text, such as the same field captured
  // twice unchanged, or two failures in a row, keeps the model's chat and any running turn.
  const bool changed = text != attributedString_;
  attributedString_ = text;
  // A caret is dropped whenever there is no text, so the cursor label hides too.
  cursorPosition_ = text ? caret : std::nullopt;
  plainText_ = text ? text->text() : failedCaptureText();
  attributes_ = text ? extractAttributes(*text) : QList<AttributeInfo>();
  if (changed) handOver();
  showCapture();
}

// The model's turn belongs to the text it was sent with: a new text ends it first.
void AttributedStringDebugView::handOver() {
  viewModel_->cancelStream();
  viewModel_->setAttributedString(attributedString_);
  // The review document is built from the text alone. Without a text, the document is cleared.
  viewModel_->setCurrentRedlineDocument(
      attributedString_ ? std::optional(RedlineDocument(*attributedString_)) : std::nullopt);
}

void AttributedStringDebugView::showCapture() {
  formattedView_->setContent(attributedString_, cursorPosition_);
  plainView_->setContent(plainText_, cursorPosition_);
  attributesView_->setAttributes(attributes_);
  rtfView_->setAttributedText(attributedString_);
  // Copy with Formatting is shown only while a text is held.
  copyButton_->setVisible(attributedString_.has_value());

  // The counts and the no-content hint are shown exclusively, one or the other.
  counts_->setVisible(attributedString_.has_value());
  noContent_->setVisible(!attributedString_);
  // Without a text, the count labels keep their old texts but stay hidden.
  if (attributedString_) {
    characters_->setText(u"Characters: "_s + QString::number(attributedString_->length()));
    attributeCount_->setText(u"Attributes: "_s + QString::number(attributes_.size()));
  }
  cursorDivider_->setVisible(cursorPosition_.has_value());
  cursor_->setVisible(cursorPosition_.has_value());
  if (cursorPosition_) cursor_->setText(u"Cursor: "_s + QString::number(*cursorPosition_));
}

QStringList AttributedStringDebugView::statistics() const {
  // The result matches the labels that are visible. For example, a 12-character text with 3
  // attributes and its caret at 5 gives "Characters: 12", "Attributes: 3", "Cursor: 5".
  if (!attributedString_) return {noContent_->text()};
  QStringList texts{characters_->text(), attributeCount_->text()};
  if (cursorPosition_) texts.append(cursor_->text());
  return texts;
}

void AttributedStringDebugView::bringForward() {
  QWidget* shown = window();
  // A window that is not shown is not raised. This happens, for example, when it was closed while
  // a capture ran.
  if (!shown->isVisible()) return;
  shown->raise();
  shown->activateWindow();
  // Besides Qt's raise and activate, the focus service is asked to activate the native window by
  // its id.
  services_.focus.activate(shown->winId());
}

}  // namespace velto
