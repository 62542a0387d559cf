#pragma once

#include <QLatin1String>
#include <QList>
#include <QMetaEnum>
#include <QString>
#include <QStringView>
#include <optional>
#include <type_traits>

namespace velto {

// Names of the enumerators of a Q_ENUM or Q_ENUM_NS as they are declared. Only for texts that
// nobody stores or sends: a wire or file format keeps a table of its own, so that renaming an
// enumerator cannot change it.

// "screenRecording" for PermissionType::screenRecording; empty for a value not declared.
template <typename Enum>
requires std::is_enum_v<Enum> QString enumName(Enum value) {
  return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(static_cast<int>(value)));
}

// The enumerator named exactly `name` (case-sensitive, no scope, no blanks); nothing otherwise.
template <typename Enum>
requires std::is_enum_v<Enum> std::optional<Enum> enumFromName(QStringView name) {
  const QMetaEnum meta = QMetaEnum::fromType<Enum>();
  for (int index = 0; index < meta.keyCount(); ++index) {
    if (name == QLatin1String(meta.key(index))) return static_cast<Enum>(meta.value(index));
  }
  return std::nullopt;
}

// Every enumerator, in declaration order.
template <typename Enum>
requires std::is_enum_v<Enum> QList<Enum> enumValues() {
  const QMetaEnum meta = QMetaEnum::fromType<Enum>();
  QList<Enum> values;
  values.reserve(meta.keyCount());
  for (int index = 0; index < meta.keyCount(); ++index)
    values.append(static_cast<Enum>(meta.value(index)));
  return values;
}

}  // namespace velto
