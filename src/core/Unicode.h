#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace velto {

// User-perceived characters (extended grapheme clusters, by ICU's rules).
qsizetype graphemeCount(QStringView text);

// Whether the text holds more than `limit` user-perceived characters; stops counting past it.
bool hasMoreGraphemesThan(QStringView text, qsizetype limit);

// Every offset at which a user-perceived character starts, and the text's end (so 0 and the
// length are always there).
QList<qsizetype> graphemeBoundaries(QStringView text);

// The first `count` user-perceived characters of the text (all of it when it is shorter).
QString graphemePrefix(QStringView text, qsizetype count);

// A UUID in its canonical 8-4-4-4-12 hexadecimal form, nothing around it.
bool isStrictUuid(QStringView text);

}  // namespace velto
