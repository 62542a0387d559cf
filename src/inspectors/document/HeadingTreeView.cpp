/*
 * Builds one node of the document outline as a widget, and recursively its expanded children. Each
 * node's row holds the chevron, a coloured level badge chosen by headingLevelStyle, and the
 * heading text. Below it sits a hidden content row whose scrolling box is filled from the model
 * only when opened. Children are built only when the model lists the heading as expanded, and each
 * one forwards its showContentChanged upward, so the top view reports any open or close in its
 * tree. The openContent set is passed down unchanged, so nested headings can also start open.
 */
#include "inspectors/document/HeadingTreeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "inspectors/document/DocumentDebugViewModel.h"
#include "ui/IconRegistry.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;
using ui::TextStyle;

namespace {

constexpr int kPadding = 16;

// The "H<level>" badge: white text on the level's colour, in a rounded rectangle.
class LevelBadge : public QLabel {
 public:
  LevelBadge(qint64 level, PaletteColor fill) : fill_(fill) {
    setObjectName(u"levelBadge"_s);
    setTextFormat(Qt::PlainText);
    setText(u"H"_s + QString::number(level));
    QFont font = ui::font(TextStyle::caption);
    font.setWeight(QFont::Medium);
    setFont(font);
    // These margins leave room around the text inside the rounded fill.
    setContentsMargins(6, 2, 6, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
  }

  PaletteColor fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // The fill is painted in its own scope so that this painter ends before QLabel::paintEvent
      // paints the white text over the rounded rectangle.
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(Palette::color(fill_));
      painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    QLabel::paintEvent(event);
  }

 private:
  PaletteColor fill_;
};

// The box of the text under a heading: a rounded, outlined area in the text background that
// is as tall as its text, up to kContentMaxHeight, and scrolls beyond that.
class ContentBox : public QScrollArea {
 public:
  explicit ContentBox(QLabel* text) {
    setObjectName(u"contentBox"_s);
    setFrameShape(QFrame::NoFrame);
    // widgetResizable gives the label the viewport's width, so word wrap follows the box; with the
    // horizontal bar off, only vertical scrolling remains.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(text);
    // The box is drawn on the viewport, under the text.
    text->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setMaximumHeight(HeadingTreeView::kContentMaxHeight);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets the layout give the box just the height its wrapped text needs at the
    // width it is given.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // A negative answer from the label means it has no height-for-width, and the size hint's
    // height is used instead. Either way the result is capped: text needing 450 pixels gets a
    // 300-pixel box that scrolls.
    const int text = widget()->heightForWidth(width);
    return std::min(HeadingTreeView::kContentMaxHeight,
                    text < 0 ? widget()->sizeHint().height() : text);
  }
  QSize sizeHint() const override {
    const QSize text = widget()->sizeHint();
    return {text.width(), std::min(HeadingTreeView::kContentMaxHeight, text.height())};
  }
  // The minimum is 64 pixels wide (four paddings) and zero high, so the box may shrink freely in
  // height.
  QSize minimumSizeHint() const override { return {kPadding * 4, 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // As with the badge, this painter closes before the scroll area paints, and it draws on the
      // viewport, under the label.
      QPainter painter(viewport());
      painter.setRenderHint(QPainter::Antialiasing);
      // The half-pixel inset puts the one-pixel outline on whole pixel rows, so it draws sharp and
      // is not clipped at the edge.
      const QRectF area = QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
      QColor outline = Palette::color(PaletteColor::secondaryLabel);
      outline.setAlphaF(0.2);
      painter.setPen(QPen(outline, 1));
      painter.setBrush(Palette::color(PaletteColor::inputWindow));
      painter.drawRoundedRect(area, 8, 8);
    }
    QScrollArea::paintEvent(event);
  }
};

}  // namespace

HeadingLevelStyle headingLevelStyle(qint64 level) {
  switch (level) {
    case 1:
      return {PaletteColor::systemBlue, TextStyle::title3};
    case 2:
      return {PaletteColor::systemGreen, TextStyle::headline};
    case 3:
      return {PaletteColor::systemOrange, TextStyle::subheadline};
    case 4:
      return {PaletteColor::systemPurple, TextStyle::body};
    case 5:
      return {PaletteColor::systemPink, TextStyle::body};
    case 6:
      return {PaletteColor::systemRed, TextStyle::body};
    // Levels outside 1 to 6, including zero and negative values, fall to grey body text.
    default:
      return {PaletteColor::systemGray, TextStyle::body};
  }
}

HeadingTreeView::HeadingTreeView(const HeadingNode& heading, DocumentDebugViewModel& model,
                                 int level, const QSet<QString>& openContent, QWidget* parent)
    : QWidget(parent), model_(model), heading_(heading), id_(heading.id), level_(level) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  const HeadingLevelStyle style = headingLevelStyle(heading.level);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  // Indentation follows the depth in this tree (the level argument), while the badge and font
  // follow the heading's own level. For example, an H3 directly under an H1 sits one 20-pixel step
  // in.
  if (level > 0) row->addSpacing(level * kIndentStep);
  chevron_ = new QToolButton;
  chevron_->setObjectName(u"chevron"_s);
  chevron_->setAutoRaise(true);
  chevron_->setFixedSize(12, 12);
  chevron_->setIconSize(QSize(12, 12));
  chevron_->setCursor(Qt::PointingHandCursor);
  chevron_->setFocusPolicy(Qt::TabFocus);
  connect(chevron_, &QToolButton::clicked, this, [this] { setShowContent(!showContent_); });
  row->addWidget(chevron_);
  row->addWidget(new LevelBadge(heading.level, style.badge));
  auto* text = new QLabel;
  text->setObjectName(u"headingText"_s);
  text->setTextFormat(Qt::PlainText);
  text->setText(heading.text);
  text->setWordWrap(true);
  QFont font = ui::font(style.font);
  font.setWeight(QFont::Medium);
  text->setFont(font);
  row->addWidget(text, 1);
  column->addLayout(row);

  contentLabel_ = new QLabel;
  contentLabel_->setObjectName(u"headingContent"_s);
  contentLabel_->setTextFormat(Qt::PlainText);
  contentLabel_->setFont(ui::monospaced(ui::font(TextStyle::body)));
  contentLabel_->setWordWrap(true);
  contentLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  contentLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  contentLabel_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  contentRow_ = new QWidget;
  auto* contentLayout = new QHBoxLayout(contentRow_);
  // The content box is indented past this row's indentation by two steps: at depth 1 that is (1 +
  // 1) × 20 + 20 = 60 pixels.
  contentLayout->setContentsMargins((level + 1) * kIndentStep + kIndentStep, 0, 0, 0);
  contentLayout->addWidget(new ContentBox(contentLabel_));
  contentRow_->hide();
  column->addWidget(contentRow_);

  // Children are read from the model once, here, so a later change to the expanded set does not
  // add or drop them in this view.
  if (model.expandedHeadings().contains(id_)) {
    for (const HeadingNode& child : heading.children) {
      // The child is created without a parent; adding it to the column's layout makes it a child
      // of this view.
      auto* view = new HeadingTreeView(child, model, level + 1, openContent);
      connect(view, &HeadingTreeView::showContentChanged, this,
              &HeadingTreeView::showContentChanged);
      children_.append(view);
      column->addWidget(view);
    }
  }

  showChevron();
  // The chevron's pixmap is tinted from the palette, so it is drawn again on each appearance
  // change.
  Palette::onChange(this, [this](Appearance) { showChevron(); });
  // Opening through setShowContent, after the chevron and content row exist, fetches the text just
  // as a click would.
  if (openContent.contains(id_)) setShowContent(true);
}

void HeadingTreeView::setShowContent(bool show) {
  // A request for the state the view is already in does nothing and emits nothing.
  if (show == showContent_) return;
  showContent_ = show;
  // Asked again each time it opens: the document may have changed since.
  if (show) contentLabel_->setText(model_.headingContent(heading_));
  contentRow_->setVisible(show);
  showChevron();
  // The signal carries this heading's id, and each parent forwards it unchanged.
  emit showContentChanged(id_, show);
}

QString HeadingTreeView::contentText() const {
  return contentLabel_->text();
}

void HeadingTreeView::showChevron() {
  chevron_->setIcon(QIcon(
      ui::IconRegistry::pixmap(showContent_ ? u"chevron.down"_s : u"chevron.right"_s, QSize(12, 12),
                               Palette::color(PaletteColor::secondaryLabel), devicePixelRatioF())));
  chevron_->setAccessibleName(showContent_ ? u"Hide content"_s : u"Show content"_s);
}

}  // namespace velto
