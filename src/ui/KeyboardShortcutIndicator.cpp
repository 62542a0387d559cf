/*
 * Turns a shortcut's key names into key caps and shows them as a row of labels. keyCaps() maps
 * each key to text or to an IconRegistry glyph. The widget keeps the caps and rebuilds every label
 * whenever the appearance changes, because the icon pixmaps are tinted when they are made.
 */
#include "ui/KeyboardShortcutIndicator.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>

#include "ui/IconRegistry.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto::ui {

namespace {

QString controlKeyName() {
  // The native text of the Ctrl modifier alone can end with the separator; every trailing '+' is
  // removed.
  QString text = QKeySequence(Qt::CTRL).toString(QKeySequence::NativeText);
  while (text.endsWith(QLatin1Char('+')))
    text.chop(1);
  return text;
}

}  // namespace

QList<KeyCap> keyCaps(const QStringList& keys) {
  QList<KeyCap> caps;
  for (const QString& key : keys) {
    // The checks run in order, so "return", which has its own glyph, still maps to "return.left".
    // For example, {"ctrl", "d"} gives the Ctrl text, then "D".
    if (key == QLatin1String("ctrl")) {
      caps.append({controlKeyName(), {}});
    } else if (key == QLatin1String("shift")) {
      caps.append({QStringLiteral("Shift"), {}});
    } else if (key == QLatin1String("return") || key == QLatin1String("return.left")) {
      caps.append({{}, QStringLiteral("return.left")});
    } else if (IconRegistry::contains(key)) {
      caps.append({{}, key});
    } else {
      caps.append({key.toUpper(), {}});
    }
  }
  return caps;
}

KeyboardShortcutIndicator::KeyboardShortcutIndicator(QStringList keys, std::optional<QColor> color,
                                                     QWidget* parent)
    : QWidget(parent),
      caps_(keyCaps(keys)),
      color_(std::move(color)),
      appearance_(Palette::current()) {
  // The layout must exist before rebuild(), which takes it back through layout().
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);
  rebuild();
  // The callback is tied to this widget, so appearance changes rebuild the row.
  Palette::onChange(this, [this](Appearance appearance) { setAppearance(appearance); });
}

QColor KeyboardShortcutIndicator::color() const {
  return color_ ? *color_ : Palette::color(PaletteColor::secondaryForeground, appearance_);
}

void KeyboardShortcutIndicator::setAppearance(Appearance appearance) {
  appearance_ = appearance;
  rebuild();
}

void KeyboardShortcutIndicator::rebuild() {
  auto* row = static_cast<QHBoxLayout*>(layout());
  // Each old label is deleted along with its layout item before the new ones are added, so the row
  // never doubles up.
  while (QLayoutItem* item = row->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QFont caption = ui::font(TextStyle::caption2);
  const QColor ink = color();
  // An icon stands as tall as the caption's capitals and a little more.
  const int side = QFontMetrics(caption).height();
  for (const KeyCap& cap : caps_) {
    auto* label = new QLabel(this);
    if (cap.icon.isEmpty()) {
      label->setFont(caption);
      QPalette colours = label->palette();
      colours.setColor(QPalette::WindowText, ink);
      label->setPalette(colours);
      label->setText(cap.text);
    } else {
      // Pixmaps are made at the widget's device pixel ratio so they stay sharp on high-density
      // screens.
      label->setPixmap(IconRegistry::pixmap(cap.icon, QSize(side, side), ink, devicePixelRatioF()));
      label->setAccessibleName(cap.icon);
    }
    row->addWidget(label);
  }
}

}  // namespace velto::ui
