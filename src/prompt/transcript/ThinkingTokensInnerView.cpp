#include "prompt/transcript/ThinkingTokensInnerView.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <functional>

#include "core/Scheduler.h"
#include "prompt/transcript/TranscriptStyle.h"
#include "prompt/transcript/TranscriptText.h"
#include "ui/Reveal.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"

namespace velto {

namespace {

constexpr int kPadding = 10;

// The header row: its whole rectangle takes the tap, the empty space included.
class TapArea : public QWidget {
 public:
  TapArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(onTap) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      onTap_();
    }
  }

 private:
  std::function<void()> onTap_;
};

// The line list, which tells when its width changed: its lines wrap anew.
class LineList : public QPlainTextEdit {
 public:
  LineList(std::function<void()> onResize, QWidget* parent)
      : QPlainTextEdit(parent), onResize_(std::move(onResize)) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) onResize_();
  }

 private:
  std::function<void()> onResize_;
};

QFont lineFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(11);
  return font;
}

}  // namespace

ThinkingTokensInnerView::ThinkingTokensInnerView(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), scheduler_(scheduler) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new TapArea([this] { tapHeader(); }, this);
  header_ = new QHBoxLayout(header);
  header_->setContentsMargins(0, 8, 0, 8);
  header_->setSpacing(6);
  header_->addWidget(new PaletteLabel(tr("Thinking"), ui::fontOfSize(11, QFont::DemiBold),
                                      ui::PaletteColor::secondaryLabel, header));
  chevron_ =
      new SymbolLabel(QStringLiteral("chevron.down"), 10, ui::PaletteColor::secondaryLabel, header);
  header_->addWidget(chevron_);
  header_->addStretch(1);
  column->addWidget(header);
}

void ThinkingTokensInnerView::tapHeader() {
  if (!fixed_) setExpanded(!expanded_);
}

void ThinkingTokensInnerView::setExpanded(bool expanded) {
  if (fixed_ || expanded == expanded_) return;
  expanded_ = expanded;
  chevron_->setName(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
  updateBody(true);
  emit expandedChanged(expanded);
}

void ThinkingTokensInnerView::fixExpanded() {
  setExpanded(true);
  fixed_ = true;
}

void ThinkingTokensInnerView::setStreaming(bool streaming) {
  if (streaming == streaming_) return;
  streaming_ = streaming;
  if (streaming) {
    // A new indicator each time, so its dots start from rest.
    indicator_ = new ui::Spinner(ui::Spinner::thinkingDots(), this);
    indicator_->setObjectName(QStringLiteral("thinkingDots"));
    header_->insertWidget(1, indicator_);
  } else {
    delete indicator_;
  }
}

bool ThinkingTokensInnerView::isBodyShown() const {
  return expanded_ && !thinking_.isEmpty();
}

qsizetype ThinkingTokensInnerView::lineCount() const {
  return lines_ ? lines_->document()->blockCount() : 0;
}

void ThinkingTokensInnerView::setThinking(const std::optional<QString>& thinking) {
  const QString text = thinking.value_or(QString());
  if (text == thinking_) return;
  thinking_ = text;
  updateBody();
  // Only a streaming text follows its end; a finished one stays where the user left it.
  if (!isBodyShown() || !streaming_) return;
  const qsizetype target = thinkingScrollTarget(lineCount());
  scheduler_.postDelayed(this, std::chrono::milliseconds(kFollowDelayMs),
                         [this, target] { follow(target); });
}

void ThinkingTokensInnerView::updateBody(bool animated) {
  const bool shown = isBodyShown();
  if (shown) {
    ensureBody();
    showText();
  }
  if (body_) ui::reveal(body_, shown, animated);
}

void ThinkingTokensInnerView::ensureBody() {
  if (body_) return;
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* divider = new RoundedFrame({.radius = 0, .fill = ui::PaletteColor::borderOutline}, body_);
  divider->setFixedHeight(1);
  column->addWidget(divider);

  lines_ = new LineList([this] { updateBodyHeight(); }, body_);
  lines_->setReadOnly(true);
  lines_->setTextInteractionFlags(Qt::NoTextInteraction);
  lines_->setFocusPolicy(Qt::NoFocus);
  lines_->setFrameShape(QFrame::NoFrame);
  lines_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lines_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A word wider than the view breaks at its edge instead of running past it.
  lines_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  lines_->setFont(lineFont());
  lines_->viewport()->setAutoFillBackground(false);
  lines_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  QTextDocument* document = lines_->document();
  document->setUndoRedoEnabled(false);
  document->setDocumentMargin(kPadding);
  const auto colour = [this] {
    QPalette colours = lines_->palette();
    colours.setColor(QPalette::Text, ui::Palette::color(ui::PaletteColor::secondaryForeground));
    lines_->setPalette(colours);
  };
  colour();
  ui::Palette::onChange(lines_, [colour](Appearance) { colour(); });
  connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          &ThinkingTokensInnerView::updateBodyHeight);
  column->addWidget(lines_);

  scroll_ = new QPropertyAnimation(lines_->verticalScrollBar(), "value", this);
  scroll_->setDuration(kFollowDurationMs);
  scroll_->setEasingCurve(QEasingCurve::OutCubic);
  static_cast<QVBoxLayout*>(layout())->addWidget(body_);
}

// Brings the line list up to the text: what extends the text shown is appended, anything else
// replaces it.
void ThinkingTokensInnerView::showText() {
  if (thinking_ == shown_) return;
  if (!thinking_.startsWith(shown_)) {
    lines_->document()->clear();
    shown_.clear();
    lastLineLength_ = 0;
    noteStart_ = -1;
  }
  appendLines(QStringView(thinking_).sliced(shown_.size()));
  shown_ = thinking_;
  updateBodyHeight();
}

void ThinkingTokensInnerView::appendLines(QStringView text) {
  QTextCursor cursor(lines_->document());
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::End);
  const QStringList pieces = thinkingLines(text);
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    if (i > 0) {
      cursor.insertBlock();
      lastLineLength_ = 0;
      noteStart_ = -1;
    }
    addToLastLine(cursor, pieces[i]);
  }
  cursor.endEditBlock();
}

void ThinkingTokensInnerView::addToLastLine(QTextCursor& cursor, QStringView piece) {
  const qsizetype before = lastLineLength_;
  lastLineLength_ += piece.size();
  if (lastLineLength_ <= kLongestShownLine) {
    cursor.insertText(piece.toString());
    return;
  }
  if (noteStart_ < 0) {
    // The line grows past what is laid out: what fits, then the note of its length.
    qsizetype keep = kLongestShownLine - before;
    if (keep > 0 && piece[keep].isLowSurrogate()) --keep;
    cursor.insertText(piece.first(keep).toString());
    noteStart_ = cursor.position();
  } else {
    cursor.setPosition(noteStart_);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  }
  cursor.insertText(cutLineNote(lastLineLength_));
}

void ThinkingTokensInnerView::updateBodyHeight() {
  if (!lines_) return;
  // The plain text layout counts a block it has not laid out yet as one line, and after a change
  // of width it lays out only what it paints: a wrapped line would be cut. Each block is laid out
  // here at the list's width, until the box is full; the last block's rectangle holds the margin
  // below.
  QTextDocument* document = lines_->document();
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  qreal content = kPadding;
  for (QTextBlock block = document->begin(); block.isValid() && content < kMaxBodyHeight;
       block = block.next()) {
    content += layout->blockBoundingRect(block).height();
  }
  lines_->setFixedHeight(std::min(int(std::ceil(content)), kMaxBodyHeight));
}

void ThinkingTokensInnerView::follow(qsizetype line) {
  if (!lines_) return;
  const QTextBlock block = lines_->document()->findBlockByNumber(int(line));
  if (!block.isValid()) return;
  scroll_->stop();
  scroll_->setStartValue(lines_->verticalScrollBar()->value());
  scroll_->setEndValue(block.firstLineNumber());
  scroll_->start();
  emit followStarted(line);
}

}  // namespace velto
