#include "pickers_ui/TreeView.h"

#include <QAbstractListModel>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <utility>

#include "pickers_ui/KeyboardNavigationModifier.h"
#include "pickers_ui/TreeRowView.h"
#include "ui/IconRegistry.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::IconRegistry;
using ui::Palette;
using ui::PaletteColor;
using ui::TextStyle;

// The picker's visible rows as the list view reads them. A change that keeps the same rows
// repaints them in place, so the row under the pointer keeps its hover.
class TreeRowsModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  void refresh(QList<TreePickerRow> rows) {
    if (!std::ranges::equal(rows, rows_, {}, &TreePickerRow::id, &TreePickerRow::id)) {
      beginResetModel();
      rows_ = std::move(rows);
      endResetModel();
      return;
    }
    rows_ = std::move(rows);
    if (!rows_.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
  }

  const TreePickerRow& row(int index) const { return rows_.at(index); }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const TreePickerRow& row = rows_.at(index.row());
    if (role == Qt::UserRole) return QVariant::fromValue(row);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return row.name;
    return {};
  }

 private:
  QList<TreePickerRow> rows_;
};

namespace {

int captionSide() {
  return QFontMetrics(ui::font(TextStyle::caption)).height();
}

QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(alpha);
  return color;
}

void setTextColor(QWidget* widget, PaletteColor color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, Palette::color(color));
  widget->setPalette(palette);
}

// A one-pixel rule across the picker.
class Divider : public QWidget {
 public:
  Divider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Palette::color(PaletteColor::borderOutline));
  }
};

// The search row's ground: gray at 10 %, rounded.
class SearchBox : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, withAlpha(Palette::color(PaletteColor::systemGray), 0.1));
  }
};

// The "esc" key cap of the footer: caption text at medium weight, outlined at half strength.
class EscapeKeyCap : public QWidget {
 public:
  EscapeKeyCap() { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(kText) + 2 * 6 + 2, metrics.height() + 2 * 2 + 2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor muted = Palette::color(PaletteColor::mutedForeground);
    painter.setPen(QPen(withAlpha(muted, 0.5), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setFont(font());
    painter.setPen(muted);
    painter.drawText(rect(), Qt::AlignCenter, kText);
  }

  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
  }

 private:
  static inline const QString kText = u"esc"_s;
};

// The footer, "close" and its "esc" key cap over a rule: a click on it closes the picker as
// Escape does.
class Footer : public QWidget {
 public:
  Footer(std::function<void()> close, QLabel* caption) : close_(std::move(close)) {
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Divider);
    column->addSpacing(8);
    auto* hint = new QHBoxLayout;
    hint->setContentsMargins(0, 0, 12, 8);
    hint->setSpacing(4);
    hint->addStretch(1);
    caption->setFont(ui::font(TextStyle::body));
    hint->addWidget(caption);
    auto* keyCap = new EscapeKeyCap;
    QFont capFont = ui::font(TextStyle::caption);
    capFont.setWeight(QFont::Medium);
    keyCap->setFont(capFont);
    hint->addWidget(keyCap);
    column->addLayout(hint);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      close_();
    }
  }

 private:
  std::function<void()> close_;
};

// The list: no selection of its own (the cursor is the model's), rows drawn by TreeRowView,
// and taps that go by the part of the row they hit.
class RowList : public QListView {
 public:
  RowList(TreeRowsModel* rows, TreePicker* model) : rows_(rows), model_(model) {
    setModel(rows);
    setItemDelegate(new TreeRowView(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(true);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QListView::mousePressEvent(event);
    pressed_ = hit(event->position().toPoint());
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QListView::mouseReleaseEvent(event);
    const auto released = hit(event->position().toPoint());
    const auto pressed = std::exchange(pressed_, std::nullopt);
    if (!released || released != pressed) return;
    const auto [row, part] = *released;
    switch (part) {
      case TreeRowView::Part::checkbox:
        model_->toggleRow(row);
        break;
      case TreeRowView::Part::chevron:
        model_->toggleExpansion(row);
        break;
      case TreeRowView::Part::row:
        model_->tapRow(row);
        break;
    }
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // A second click is one more tap.
    mousePressEvent(event);
  }

 private:
  using Hit = std::pair<int, TreeRowView::Part>;

  std::optional<Hit> hit(QPoint point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) return std::nullopt;
    return Hit{index.row(), TreeRowView::partAt(rows_->row(index.row()), visualRect(index), point)};
  }

  TreeRowsModel* rows_;
  TreePicker* model_;
  std::optional<Hit> pressed_;
};

}  // namespace

TreeView::TreeView(TreePicker* model, FocusFieldBinding focusedField, QWidget* parent)
    : QWidget(parent),
      model_(model),
      focusedField_(std::move(focusedField)),
      boundField_(focusedField_.get && focusedField_.get() == FocusField::contextPopover
                      ? FocusField::contextPopover
                      : FocusField::voicePopover) {
  model_->setParent(this);
  // The picker itself is given the focus only on appearing: a click on its ground, or on the
  // clear button, leaves the focus where it is.
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  connect(model_, &TreePicker::rowsChanged, this, &TreeView::followNodes);
  connect(model_, &TreePicker::searchTextChanged, this, [this] {
    if (searchField_ && searchField_->text() != model_->searchText())
      searchField_->setText(model_->searchText());
  });
  connect(model_, &TreePicker::cursorChanged, this, &TreeView::scrollToCursor);
  connect(model_, &TreePicker::internalFocusChanged, this, &TreeView::followFocus);
  connect(model_, &TreePicker::isPresentedChanged, this, &TreeView::isPresentedChanged);
  followNodes();
  Palette::onChange(this, [this](Appearance) { applyPalette(); });
}

TreeView::~TreeView() = default;

// The empty state or the picker, whichever the model's nodes call for, with the rows they show.
void TreeView::followNodes() {
  if (model_->isEmpty()) {
    if (pane_) {
      // Later: a key of the picker may be what changed the nodes.
      pane_->hide();
      pane_->deleteLater();
      pane_ = nullptr;
      searchField_ = nullptr;
      magnifier_ = nullptr;
      closeLabel_ = nullptr;
      clearButton_ = nullptr;
      list_ = nullptr;
      rows_ = nullptr;
    }
    if (!emptyPane_) {
      buildEmptyState();
      applyPalette();
      if (isVisible()) setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  if (emptyPane_) {
    delete std::exchange(emptyPane_, nullptr);
    emptyLabel_ = nullptr;
    closeLabel_ = nullptr;
  }
  const bool built = !pane_;
  if (built) {
    buildPicker();
    applyPalette();
  }
  rows_->refresh(model_->visibleRows());
  if (!appeared_) {
    if (isVisible()) appear();
  } else if (built) {
    followFocus();  // nodes that came back: the new parts take the focus the model gives
  }
}

void TreeView::setEmptyMessage(const QString& message) {
  emptyMessage_ = message;
  if (emptyLabel_) emptyLabel_->setText(emptyMessage_);
}

// What the empty picker can be asked: to close, from its footer or by Escape.
void TreeView::buildEmptyState() {
  emptyPane_ = new QWidget;
  auto* column = new QVBoxLayout(emptyPane_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  emptyLabel_ = new QLabel(emptyMessage_);
  emptyLabel_->setObjectName(u"emptyMessage"_s);
  emptyLabel_->setTextFormat(Qt::PlainText);
  emptyLabel_->setFont(ui::font(TextStyle::caption));
  emptyLabel_->setAlignment(Qt::AlignCenter);
  emptyLabel_->setWordWrap(true);
  emptyLabel_->setContentsMargins(16, 16, 16, 16);
  emptyLabel_->setMinimumWidth(0);
  column->addWidget(emptyLabel_, 1);
  closeLabel_ = new QLabel(u"close"_s);
  column->addWidget(new Footer([this] { model_->handleEscape(); }, closeLabel_));
  auto* keys =
      new KeyboardNavigationModifier({.onEscape = [this] { model_->handleEscape(); }}, emptyPane_);
  keys->applyTo(this);
  layout()->addWidget(emptyPane_);
  emptyPane_->show();
}

void TreeView::buildPicker() {
  pane_ = new QWidget;
  auto* layout = new QVBoxLayout(pane_);
  layout->setContentsMargins(0, 4, 0, 0);
  layout->setSpacing(0);

  auto* searchRow = new QWidget;
  auto* searchPadding = new QVBoxLayout(searchRow);
  searchPadding->setContentsMargins(8, 6, 8, 6);
  auto* searchBox = new SearchBox;
  auto* search = new QHBoxLayout(searchBox);
  search->setContentsMargins(8, 4, 8, 4);
  search->setSpacing(6);
  magnifier_ = new QLabel;
  searchField_ = new QLineEdit;
  searchField_->setFrame(false);
  searchField_->setPlaceholderText(u"Search..."_s);
  searchField_->setFont(ui::font(TextStyle::body));
  clearButton_ = new QToolButton;
  clearButton_->setAutoRaise(true);
  clearButton_->setFocusPolicy(Qt::NoFocus);
  clearButton_->setCursor(Qt::ArrowCursor);
  clearButton_->setAccessibleName(u"Clear"_s);
  clearButton_->hide();
  search->addWidget(magnifier_);
  search->addWidget(searchField_, 1);
  search->addWidget(clearButton_);
  searchPadding->addWidget(searchBox);
  layout->addWidget(searchRow);
  layout->addWidget(new Divider);

  rows_ = new TreeRowsModel(pane_);
  list_ = new RowList(rows_, model_);
  layout->addWidget(list_, 1);

  closeLabel_ = new QLabel(u"close"_s);
  auto* footer = new Footer([this] { model_->handleEscape(); }, closeLabel_);
  layout->addWidget(footer);

  searchField_->setText(model_->searchText());
  clearButton_->setVisible(!searchField_->text().isEmpty());
  connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clearButton_->setVisible(!text.isEmpty());
    model_->setSearchText(text);
  });
  connect(searchField_, &QLineEdit::returnPressed, model_, &TreePicker::submitSearch);
  connect(clearButton_, &QToolButton::clicked, searchField_, &QLineEdit::clear);

  searchField_->installEventFilter(this);
  list_->installEventFilter(this);
  // A child of the parts, so that it goes with them.
  auto* keys =
      new KeyboardNavigationModifier({
                                         .onUpArrow = [this] { model_->handleUpArrow(); },
                                         .onDownArrow = [this] { model_->handleDownArrow(); },
                                         .onLeftArrow = [this] { model_->handleLeftArrow(); },
                                         .onRightArrow = [this] { model_->handleRightArrow(); },
                                         .onSpace = [this] { return model_->handleSpace(); },
                                         .onEscape = [this] { model_->handleEscape(); },
                                     },
                                     pane_);
  keys->applyTo(this);
  keys->applyTo(searchField_);
  keys->applyTo(list_);
  this->layout()->addWidget(pane_);
  pane_->show();
}

void TreeView::applyPalette() {
  if (emptyLabel_) setTextColor(emptyLabel_, PaletteColor::secondaryLabel);
  if (closeLabel_) setTextColor(closeLabel_, PaletteColor::mutedForeground);
  if (searchField_) {
    QPalette palette = searchField_->palette();
    palette.setColor(QPalette::Text, Palette::color(PaletteColor::textColor));
    palette.setColor(QPalette::PlaceholderText, Palette::color(PaletteColor::secondaryLabel));
    palette.setColor(QPalette::Base, Qt::transparent);
    searchField_->setPalette(palette);
    const QColor secondary = Palette::color(PaletteColor::secondaryLabel);
    const int side = captionSide();
    magnifier_->setPixmap(IconRegistry::pixmap(u"magnifyingglass"_s, QSize(side, side), secondary,
                                               devicePixelRatioF()));
    clearButton_->setIcon(QIcon(IconRegistry::pixmap(u"xmark.circle.fill"_s, QSize(side, side),
                                                     secondary, devicePixelRatioF())));
    clearButton_->setIconSize(QSize(side, side));
  }
  update();
}

void TreeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
  painter.fillPath(shape, Palette::color(PaletteColor::popoverBackground));
  if (!model_->isEmpty()) {
    painter.setPen(QPen(withAlpha(Palette::color(PaletteColor::systemGray), 0.3), 1));
    painter.drawPath(shape);
  }
}

void TreeView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  // Empty, it holds the focus for Escape.
  if (model_->isEmpty()) return setFocus(Qt::OtherFocusReason);
  if (appeared_) return;
  appear();
}

void TreeView::appear() {
  appeared_ = true;
  // Until the search field takes the focus, the picker holds it: keys reach nothing but Escape.
  setFocus(Qt::OtherFocusReason);
  model_->handleAppear();
}

void TreeView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  tookFocus();
}

bool TreeView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    model_->setInternalFocus(watched == searchField_ ? TreeViewFocus::search : TreeViewFocus::list);
    tookFocus();
  }
  return QWidget::eventFilter(watched, event);
}

void TreeView::tookFocus() {
  if (model_->isEmpty() || !focusedField_.set) return;
  if (focusedField_.get && focusedField_.get() == boundField_) return;
  focusedField_.set(boundField_);
}

void TreeView::followFocus() {
  if (!pane_) return;
  if (model_->internalFocus() == TreeViewFocus::search) {
    searchField_->setFocus(Qt::OtherFocusReason);
  } else if (model_->internalFocus() == TreeViewFocus::list) {
    list_->setFocus(Qt::OtherFocusReason);
  }
}

void TreeView::scrollToCursor() {
  const std::optional<qsizetype> row = model_->cursorRow();
  if (!row || !list_) return;
  const QRect target = list_->visualRect(rows_->index(static_cast<int>(*row)));
  QScrollBar* bar = list_->verticalScrollBar();
  const int to = std::clamp(bar->value() + target.center().y() - list_->viewport()->height() / 2,
                            bar->minimum(), bar->maximum());
  if (scroll_) scroll_->stop();
  if (to == bar->value()) return;
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(bar->value());
  animation->setEndValue(to);
  animation->setDuration(static_cast<int>(kScrollDuration.count()));
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  connect(animation, &QVariantAnimation::valueChanged, bar,
          [bar](const QVariant& value) { bar->setValue(value.toInt()); });
  scroll_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace velto
