/*
 * Holds the palette's light and dark values, read once from the compiled-in JSON resource into a
 * hash keyed by each colour's name, and the appearance the views draw in. Palette::color turns an
 * enumerator into its key through name() and picks the light or dark entry; Tint::value builds on
 * it. setCurrent stores the new appearance, emits it through one shared signal object that
 * onChange connects listeners to, then schedules a repaint of every widget.
 */
#include "ui/Palette.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

namespace velto::ui {

namespace {

struct Pair {
  QColor light;
  QColor dark;
};

// Each top-level key of the JSON object becomes an entry whose light and dark strings are parsed
// by QColor::fromString; a string it cannot parse is stored as an invalid colour. An unreadable
// resource gives an empty hash after a warning, and text that is not a JSON object parses to an
// empty object, so an empty hash too.
QHash<QString, Pair> load() {
  QHash<QString, Pair> pairs;
  QFile file(QString::fromLatin1(Palette::kResource));
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning("the palette %s is missing", Palette::kResource);
    return pairs;
  }
  const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
  for (auto it = root.begin(); it != root.end(); ++it) {
    const QJsonObject values = it.value().toObject();
    pairs.insert(it.key(),
                 Pair{QColor::fromString(values.value(QLatin1String("light")).toString()),
                      QColor::fromString(values.value(QLatin1String("dark")).toString())});
  }
  return pairs;
}

const QHash<QString, Pair>& values() {
  // Loaded on first use and kept for the program's life: a failed load is not retried, and every
  // later lookup then finds nothing.
  static const QHash<QString, Pair> pairs = load();
  return pairs;
}

Appearance currentAppearance = Appearance::light;

}  // namespace

QString name(PaletteColor color) {
  switch (color) {
    case PaletteColor::baseBackground:
      return QStringLiteral("BaseBackground");
    case PaletteColor::baseForeground:
      return QStringLiteral("BaseForeground");
    case PaletteColor::borderOutline:
      return QStringLiteral("BorderOutline");
    case PaletteColor::cardBackground:
      return QStringLiteral("CardBackground");
    case PaletteColor::iconForeground:
      return QStringLiteral("IconForeground");
    case PaletteColor::mutedForeground:
      return QStringLiteral("MutedForeground");
    case PaletteColor::popoverBackground:
      return QStringLiteral("PopoverBackground");
    case PaletteColor::primaryBackground:
      return QStringLiteral("PrimaryBackground");
    case PaletteColor::primaryForeground:
      return QStringLiteral("PrimaryForeground");
    case PaletteColor::secondaryBackground:
      return QStringLiteral("SecondaryBackground");
    case PaletteColor::secondaryForeground:
      return QStringLiteral("SecondaryForeground");
    case PaletteColor::accentColor:
      return QStringLiteral("AccentColor");
    case PaletteColor::appBackgroundColor:
      return QStringLiteral("AppBackgroundColor");
    case PaletteColor::inputWindow:
      return QStringLiteral("InputWindow");
    case PaletteColor::voicePopupHover:
      return QStringLiteral("VoicePopupHover");
    case PaletteColor::primaryLabel:
      return QStringLiteral("PrimaryLabel");
    case PaletteColor::secondaryLabel:
      return QStringLiteral("SecondaryLabel");
    case PaletteColor::textColor:
      return QStringLiteral("TextColor");
    case PaletteColor::systemRed:
      return QStringLiteral("SystemRed");
    case PaletteColor::systemGreen:
      return QStringLiteral("SystemGreen");
    case PaletteColor::systemBlue:
      return QStringLiteral("SystemBlue");
    case PaletteColor::systemGray:
      return QStringLiteral("SystemGray");
    case PaletteColor::systemOrange:
      return QStringLiteral("SystemOrange");
    case PaletteColor::controlBackground:
      return QStringLiteral("ControlBackground");
    case PaletteColor::systemPurple:
      return QStringLiteral("SystemPurple");
    case PaletteColor::systemPink:
      return QStringLiteral("SystemPink");
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return {};
}

// A linear search comparing each colour's key exactly, so "SystemRed" gives systemRed while
// "systemRed" gives nothing.
std::optional<PaletteColor> paletteColorNamed(const QString& wanted) {
  for (const PaletteColor color : kPaletteColors) {
    if (name(color) == wanted) return color;
  }
  return std::nullopt;
}

QColor Palette::color(PaletteColor color, Appearance appearance) {
  const auto it = values().constFind(name(color));
  // A key absent from the file yields a default-constructed, invalid QColor.
  if (it == values().cend()) return {};
  return appearance == Appearance::dark ? it->dark : it->light;
}

QColor Tint::value(Appearance appearance) const {
  if (!color_) return appearance == Appearance::dark ? dark_ : light_;
  QColor value = Palette::color(*color_, appearance);
  // The opacity scales the palette colour's own alpha: an entry at alpha 0.5 with opacity 0.4
  // comes out at 0.2.
  value.setAlphaF(value.alphaF() * opacity_);
  return value;
}

Appearance Palette::current() {
  return currentAppearance;
}

namespace {

// Carries the change to the listeners; connections end with their context objects.
class AppearanceSignal : public QObject {
  Q_OBJECT

 signals:
  void changed(velto::Appearance appearance);
};

AppearanceSignal& appearanceSignal() {
  static AppearanceSignal signal;
  return signal;
}

}  // namespace

void Palette::setCurrent(Appearance appearance) {
  // Setting the same appearance again neither notifies listeners nor repaints.
  if (appearance == currentAppearance) return;
  currentAppearance = appearance;
  // Listeners connected in this thread run here, before the repaints are scheduled, so views that
  // keep colours have rebuilt them by the time they paint.
  emit appearanceSignal().changed(appearance);
  // Every widget, not only every window: Qt leaves out of a window's repaint the children that
  // paint themselves opaque, such as a scroll area's viewport with everything it shows, which
  // then kept the old colours around the labels that repainted themselves.
  for (QWidget* widget : QApplication::allWidgets()) {
    widget->update();
  }
}

void Palette::onChange(QObject* context, std::function<void(Appearance)> listener) {
  // The context object both scopes the connection, which Qt drops when the context is destroyed,
  // and decides the thread the listener runs in.
  QObject::connect(&appearanceSignal(), &AppearanceSignal::changed, context, std::move(listener));
}

}  // namespace velto::ui

#include "Palette.moc"
