/*
 * Turns an attributed text's runs into inspector rows, one per attribute of each run, and formats
 * each value as text according to its type or key. Colours are shown as truncated 0–255
 * components, sizes and spacing as short decimals, enumerations as integers, and anything else
 * through QVariant's text conversion.
 */
#include "inspectors/attributed_string/AttributeInfo.h"

#include <QLocale>

#include "core/Color.h"
#include "core/EnumName.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// Components × 255, truncated, from Qt's 16-bit channels, so that 127 stays 127 and 0.5
// becomes 127 without a rounding step in between.
QString rgbText(const QColor& colour) {
  const QRgba64 channels = colour.rgba64();
  // For example, a channel of 32768 gives 32768 × 255 / 65535 = 127 in integer division; the
  // product fits in int.
  const auto scaled = [](quint16 channel) { return channel * 255 / 65535; };
  return u"R:%1 G:%2 B:%3"_s.arg(scaled(channels.red()))
      .arg(scaled(channels.green()))
      .arg(scaled(channels.blue()));
}

QString colourText(const Color& colour) {
  // A named colour is shown with its light-appearance value.
  const QString rgb = rgbText(colour.resolve(Appearance::light));
  if (const auto name = colour.name()) return enumName(*name) + u' ' + rgb;
  return rgb;
}

bool isDecimalKey(const QString& key) {
  return key == attr::lineSpacing;
}

bool isEnumKey(const QString& key) {
  return key == attr::underline || key == attr::strikethrough || key == attr::alignment;
}

}  // namespace

QString decimalText(double value) {
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // For example, "13" and "-3" become "13.0" and "-3.0", while "12.5" already has a point and is
  // kept.
  const bool plainInteger =
      std::ranges::all_of(text, [](QChar c) { return c.isDigit() || c == u'-'; });
  if (plainInteger) text += u".0"_s;
  return text;
}

QString attributeValueText(const QString& key, const QVariant& value) {
  // The engine's Color is checked before QColor, so named colours keep their name.
  if (value.canConvert<Color>() && value.metaType() == QMetaType::fromType<Color>()) {
    return colourText(value.value<Color>());
  }
  if (value.metaType() == QMetaType::fromType<QColor>()) return rgbText(value.value<QColor>());
  // For example, a font size of 13 gives "13.0pt".
  if (key == attr::fontSize) return decimalText(value.toDouble()) + u"pt"_s;
  if (isDecimalKey(key)) return decimalText(value.toDouble());
  if (isEnumKey(key)) return QString::number(value.toInt());
  return value.toString();
}

QList<AttributeInfo> extractAttributes(const AttributedText& text) {
  QList<AttributeInfo> rows;
  for (const AttributedText::Run& run : text.runs()) {
    for (auto it = run.attributes.cbegin(); it != run.attributes.cend(); ++it) {
      // Each row covers its whole run; the key and the text value come from that run's attribute
      // map.
      rows.append(AttributeInfo{.range = {run.start, run.length},
                                .attributeName = it.key(),
                                .value = attributeValueText(it.key(), it.value())});
    }
  }
  return rows;
}

}  // namespace velto
