#include "prompt/review/InputRedlineView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent>
#include <cmath>

#include "chat/ChatViewModel.h"
#include "core/AttributedTextFormats.h"
#include "core/Scheduler.h"
#include "prompt/review/EditReviewViewModel.h"
#include "ui/Palette.h"
#include "ui/Reveal.h"
#include "ui/RoundedWindow.h"
#include "ui/TextPair.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;

namespace {

constexpr int kHorizontalPadding = 12;
constexpr int kBarWidth = 3;
constexpr int kBarPadding = 10;
constexpr int kTextLeading = 8;
// Around the text inside its view: 10 on each side, so the view is its text's height + 20.
constexpr int kTextMargin = 10;

// The grey bar beside the document.
class DocumentBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QColor grey = Palette::color(PaletteColor::systemGray);
    grey.setAlphaF(0.3f);
    QPainter(this).fillRect(rect(), grey);
  }
};

// A one-pixel line across the view.
class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Palette::color(PaletteColor::borderOutline));
  }
};

QString editIdAt(const QTextDocument& document, int position) {
  const QTextBlock block = document.findBlock(position);
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (fragment.contains(position)) {
      return fragment.charFormat().stringProperty(formats::kEditIdProperty);
    }
  }
  return {};
}

struct Range {
  int start;
  int end;
};

// Every run of the document marked with the id, in text order; neighbouring runs are one range,
// across a block break too (a paragraph broken inside an edit, or a long one going on in the next
// block): a cursor's end is placed on its laid-out line, and one per block of a long edit would
// lay every block of it out again.
QList<Range> rangesOf(const QTextDocument& document, const QString& editId) {
  QList<Range> ranges;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormat().stringProperty(formats::kEditIdProperty) != editId) continue;
      const int start = fragment.position();
      const int end = start + fragment.length();
      const bool afterBreak =
          start == block.position() && !ranges.isEmpty() && ranges.last().end == start - 1;
      if (!ranges.isEmpty() && (ranges.last().end == start || afterBreak)) {
        ranges.last().end = end;
      } else {
        ranges.append({start, end});
      }
    }
  }
  return ranges;
}

}  // namespace

InputRedlineView::InputRedlineView(std::shared_ptr<ChatViewModel> session, Scheduler& scheduler,
                                   QWidget* parent)
    : QWidget(parent), session_(std::move(session)), scheduler_(scheduler) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kHorizontalPadding, 0, kHorizontalPadding, 0);
  outer->setSpacing(0);

  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* barColumn = new QVBoxLayout;
  barColumn->setContentsMargins(0, kBarPadding, 0, kBarPadding);
  auto* bar = new DocumentBar(content_);
  bar->setFixedWidth(kBarWidth);
  barColumn->addWidget(bar);
  row->addLayout(barColumn);
  row->addSpacing(kTextLeading);

  text_ = new QTextEdit(content_);
  text_->setReadOnly(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);  // no caret: nothing to type
  text_->setFrameShape(QFrame::NoFrame);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  text_->setFixedHeight(documentHeight_);
  text_->viewport()->setAutoFillBackground(false);
  text_->setStyleSheet(u"QTextEdit { background: transparent; }"_s);
  text_->viewport()->installEventFilter(this);
  row->addWidget(text_, 1, Qt::AlignTop);
  column->addLayout(row);

  editStrip_ = new QWidget(content_);
  editStrip_->setObjectName(u"editStrip"_s);
  auto* strip = new QVBoxLayout(editStrip_);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(0);
  strip->addWidget(new Divider(editStrip_));
  strip->addSpacing(16);  // the empty row below: 8 above and 8 below nothing
  column->addWidget(editStrip_);
  outer->addWidget(content_);
  outer->addStretch();  // the content keeps its own height, the bar its text's

  fade_ = new QVariantAnimation(this);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    drawnOpacity_ = value.toReal();
    highlight(false);
  });

  ChatViewModel* chat = session_.get();
  connect(chat, &ChatViewModel::currentRedlineDocumentChanged, this, [this] { rebuild(); });
  connect(chat, &ChatViewModel::currentDocumentChanged, this, [this] { rebuild(); });
  connect(chat, &ChatViewModel::currentEditIndexChanged, this, [this] { highlight(true); });
  Palette::onChange(this, [this](Appearance) { rebuild(); });
  rebuild();
}

InputRedlineView::~InputRedlineView() = default;

bool InputRedlineView::hasEdits() const {
  const auto& redline = session_->currentRedlineDocument();
  return redline && !redline->edits.isEmpty();
}

void InputRedlineView::setExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  updateVisibility(true);
}

void InputRedlineView::updateVisibility(bool animated) {
  ui::reveal(content_, expanded_ && (!session_->currentDocument().isEmpty() || hasEdits()),
             animated);
  editStrip_->setVisible(hasEdits());
}

void InputRedlineView::rebuild() {
  const quint64 rebuild = ++rebuilds_;
  if (!hasEdits()) {
    // The document as captured, but in the text colour whatever colours it had.
    AttributedText shown = session_->currentDocument();
    shown.addAttribute(attr::foreground, QVariant::fromValue(Color::named(Color::Named::text)), 0,
                       shown.length());
    showText(std::move(shown));
    return;
  }
  const RedlineDocument& redline = *session_->currentRedlineDocument();
  qsizetype length = redline.originalAttributedString.length();
  for (const TextEdit& edit : redline.edits)
    length += edit.replacementText ? edit.replacementText->size() : 0;
  if (length <= kLongestDrawnInTurn) {
    showText(redline.renderRedline());
    return;
  }
  const auto draw = [redline] { return redline.renderRedline(); };
  QFuture<AttributedText> drawing = QtConcurrent::run(draw);
  drawing.then(this, [this, rebuild](AttributedText shown) {
    if (rebuild == rebuilds_) showText(std::move(shown));
  });
  updateVisibility();
}

void InputRedlineView::showText(AttributedText shown) {
  auto document = std::make_unique<QTextDocument>();
  document->setUndoRedoEnabled(false);
  document->setDefaultFont(text_->font());
  document->setDocumentMargin(kTextMargin);
  // A long text shows its beginning and the current edit at once; the rest follows piece by
  // piece on the next turns, so no frame waits for the whole text to be laid out.
  auto writer = std::make_shared<formats::TextDocumentWriter>(shown, formats::ColorUse::display,
                                                              Palette::current(), kLongestBlock);
  writer->writeUntil(*document, firstPieceEnd(shown));
  QTextDocument* owned = document.release();
  owned->setParent(text_);
  // The text edit deletes only a document it made itself: a former one of ours is ours to delete.
  // Highlights hold cursors into the former document: dropped while it still lives.
  text_->setExtraSelections({});
  const QPointer<QTextDocument> former = text_->document();
  text_->setDocument(owned);
  // Deleted once this frame is painted: a long document's pieces take a while to free.
  if (former && former->parent() == text_) former->deleteLater();
  connect(owned->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { measure(); });
  QPalette colours = text_->palette();
  colours.setColor(QPalette::Text, Palette::color(PaletteColor::textColor));
  text_->setPalette(colours);
  updateVisibility();
  highlight(true);
  measure();
  if (!writer->isDone()) writeRest(std::move(writer), owned);
}

qsizetype InputRedlineView::firstPieceEnd(const AttributedText& shown) const {
  // From the current edit's start: a long edit's beginning is what the frame shows of it.
  qsizetype currentEditStart = 0;
  const auto& redline = session_->currentRedlineDocument();
  const qsizetype index = session_->currentEditIndex();
  if (redline && index >= 0 && index < redline->edits.size()) {
    const QString id = redline->edits[index].canonicalId();
    for (const AttributedText::Run& run : shown.runs()) {
      if (run.attributes.value(attr::veltoEditId).toString() == id) {
        currentEditStart = run.start;
        break;
      }
    }
  }
  return currentEditStart + kPieceLength;
}

void InputRedlineView::writeRest(std::shared_ptr<formats::TextDocumentWriter> writer,
                                 QPointer<QTextDocument> document) {
  scheduler_.post(this, [this, writer = std::move(writer), document] {
    if (!document || text_->document() != document) return;  // another text took its place
    const bool done = writer->writeUntil(*document, writer->written() + kPieceLength);
    // Laid out now, this piece alone: left for later, it would be laid out with all that is left
    // in one go the first time something asks where text lies.
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    if (done) {
      highlight(false);  // an edit chosen meanwhile may lie in what came last
    } else {
      writeRest(writer, document);
    }
  });
}

void InputRedlineView::measure() {
  // The text's height with the margins above and below it (20 in all).
  const int height = int(std::ceil(text_->document()->documentLayout()->documentSize().height()));
  if (std::abs(height - documentHeight_) <= 1) return;
  // Not while the layout is being computed: on the next turn.
  scheduler_.post(this, [this, height] {
    documentHeight_ = height;
    text_->setFixedHeight(height);
  });
}

void InputRedlineView::highlight(bool scroll) {
  QList<QTextEdit::ExtraSelection> selections;
  const auto& redline = session_->currentRedlineDocument();
  const qsizetype index = session_->currentEditIndex();
  if (redline && index >= 0 && index < redline->edits.size()) {
    const QList<Range> ranges = rangesOf(*text_->document(), redline->edits[index].canonicalId());
    QColor fill = ui::kCurrentEditWash.value();
    QColor line = ui::kCurrentEditLine.value();
    fill.setAlphaF(float(fill.alphaF() * drawnOpacity_));
    line.setAlphaF(float(line.alphaF() * drawnOpacity_));
    for (const Range& range : ranges) {
      QTextEdit::ExtraSelection selection;
      selection.cursor = QTextCursor(text_->document());
      selection.cursor.setPosition(range.start);
      selection.cursor.setPosition(range.end, QTextCursor::KeepAnchor);
      selection.format.setBackground(fill);
      selection.format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
      selection.format.setUnderlineColor(line);
      selections.append(selection);
    }
    if (scroll && !ranges.isEmpty()) {
      const int start = ranges.first().start;
      // After the view has taken its new height.
      scheduler_.post(this, [this, start] { scrollIntoView(start); });
    }
  }
  text_->setExtraSelections(selections);
}

void InputRedlineView::scrollIntoView(int position) {
  QScrollArea* transcript = nullptr;
  for (QWidget* up = parentWidget(); up && !transcript; up = up->parentWidget()) {
    transcript = qobject_cast<QScrollArea*>(up);
  }
  if (!transcript || !transcript->widget() || position > text_->document()->characterCount()) {
    return;
  }
  // The transcript first takes the text's new height. Each layout hands it to the one around it
  // by a request that waits for the next round of posted events: one round per level.
  int levels = 1;
  for (QWidget* up = text_; up != transcript; up = up->parentWidget())
    ++levels;
  for (int i = 0; i < levels; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
  QTextCursor cursor(text_->document());
  cursor.setPosition(position);
  const QRect caret = text_->cursorRect(cursor);
  const QPoint at = text_->viewport()->mapTo(transcript->widget(), caret.center());
  transcript->ensureVisible(at.x(), at.y(), 0, caret.height());
}

void InputRedlineView::pulse() {
  if (!expanded_ || !content_->isVisible()) return;
  setHighlightOpacity(kDimmedOpacity, 100, true);
  scheduler_.postDelayed(this, std::chrono::milliseconds(100),
                         [this] { setHighlightOpacity(1.0, 200, false); });
}

void InputRedlineView::setHighlightOpacity(qreal opacity, int durationMs, bool easeOut) {
  // The state changes at once; the animation only draws it.
  highlightOpacity_ = opacity;
  fade_->stop();
  fade_->setStartValue(drawnOpacity_);
  fade_->setEndValue(opacity);
  fade_->setDuration(durationMs);
  fade_->setEasingCurve(easeOut ? QEasingCurve::OutQuad : QEasingCurve::InQuad);
  fade_->start();
}

void InputRedlineView::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), Palette::color(PaletteColor::cardBackground));
}

void InputRedlineView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) activatePromptWindowWhileReviewing();
  QWidget::mouseReleaseEvent(event);
}

bool InputRedlineView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != text_->viewport()) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() == Qt::LeftButton) pressedAt_ = press->position().toPoint();
  } else if (event->type() == QEvent::MouseButtonRelease) {
    const auto* release = static_cast<QMouseEvent*>(event);
    if (release->button() == Qt::LeftButton) {
      const QPoint at = release->position().toPoint();
      // A click, not the end of a drag that selects text.
      const bool clicked =
          pressedAt_ && (at - *pressedAt_).manhattanLength() < QApplication::startDragDistance();
      pressedAt_.reset();
      activatePromptWindowWhileReviewing();
      if (clicked) click(at);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void InputRedlineView::activatePromptWindowWhileReviewing() {
  const ChatState state = session_->currentChatState();
  if (state != ChatState::reviewing && state != ChatState::reviewed) return;
  // The review keys then go to the prompt window rather than the review panel.
  QWidget* promptWindow = window();
  if (auto* rounded = qobject_cast<ui::RoundedWindow*>(promptWindow)) {
    rounded->activate();
  } else {
    promptWindow->raise();
    promptWindow->activateWindow();
  }
}

std::optional<int> InputRedlineView::characterAt(QPoint viewportPoint) const {
  const QTextDocument& document = *text_->document();
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  const QPointF point(viewportPoint.x() + text_->horizontalScrollBar()->value(),
                      viewportPoint.y() + text_->verticalScrollBar()->value());
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QRectF area = layout->blockBoundingRect(block);
    if (point.y() < area.top() || point.y() >= area.bottom()) continue;
    const QTextLayout* lines = block.layout();
    const QPointF inBlock = point - area.topLeft();
    for (int i = 0; i < lines->lineCount(); ++i) {
      const QTextLine line = lines->lineAt(i);
      if (inBlock.y() < line.y() || inBlock.y() >= line.y() + line.height()) continue;
      if (inBlock.x() < line.x() || inBlock.x() >= line.x() + line.naturalTextWidth()) {
        return std::nullopt;  // beside the line's text
      }
      const int character = line.xToCursor(inBlock.x(), QTextLine::CursorOnCharacter);
      if (character >= line.textStart() + line.textLength()) return std::nullopt;
      return block.position() + character;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

void InputRedlineView::click(QPoint viewportPoint) {
  const auto& redline = session_->currentRedlineDocument();
  if (!redline) return;
  const std::optional<int> character = characterAt(viewportPoint);
  if (!character) return;
  const QString id = editIdAt(*text_->document(), *character);
  if (id.isEmpty()) return;
  const auto& edits = redline->edits;
  const auto found = std::find_if(edits.cbegin(), edits.cend(),
                                  [&id](const TextEdit& edit) { return edit.canonicalId() == id; });
  if (found == edits.cend()) return;
  emit editClicked(found - edits.cbegin());
}

}  // namespace velto
