#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>

#include "chat_model/DocumentRange.h"
#include "core/AttributedText.h"

namespace velto {

// One attribute of one run of a text, as the attribute-string inspector lists it.
struct AttributeInfo {
  QUuid id = QUuid::createUuid();  // new for every row
  DocumentRange range;             // the run, in UTF-16 units
  QString attributeName;           // the engine's key (attr::fontFamily, ...)
  QString value;                   // as text (attributeValueText)
};

// One row per key of each run, runs in text order and each run's keys in the engine's key
// order; a run without attributes gives no row.
QList<AttributeInfo> extractAttributes(const AttributedText& text);

// An attribute's value as the inspector shows it: a colour "R:r G:g B:b" (components × 255,
// truncated; a named colour as its name and its light value), the font size "13.0pt", sizes
// and spacing as the shortest exact decimal with a fraction ("12.5", "13.0"), enumerations as
// their integer, anything else as text.
QString attributeValueText(const QString& key, const QVariant& value);

// The shortest decimal that reads back to the same value, always with a fraction: 13 → "13.0".
QString decimalText(double value);

}  // namespace velto
