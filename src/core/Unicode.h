#pragma once

#include <QStringView>

namespace velto {

// User-perceived characters (extended grapheme clusters, by ICU's rules).
qsizetype graphemeCount(QStringView text);

// A UUID in its canonical 8-4-4-4-12 hexadecimal form, nothing around it.
bool isStrictUuid(QStringView text);

}  // namespace velto
