#include "core/Unicode.h"

#include <unicode/ubrk.h>

#include <memory>

namespace velto {

namespace {

// Calls visit(offset) for every boundary after 0; false when ICU could not segment the text.
template <class Visit>
bool forEachBoundary(QStringView text, Visit visit) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
      ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()),
                static_cast<int32_t>(text.size()), &status),
      &ubrk_close);
  if (U_FAILURE(status)) {
    return false;
  }
  ubrk_first(breaks.get());
  for (int32_t next = ubrk_next(breaks.get()); next != UBRK_DONE; next = ubrk_next(breaks.get())) {
    visit(static_cast<qsizetype>(next));
  }
  return true;
}

}  // namespace

qsizetype graphemeCount(QStringView text) {
  if (text.isEmpty()) {
    return 0;
  }
  qsizetype count = 0;
  if (!forEachBoundary(text, [&count](qsizetype) { ++count; })) {
    return text.size();
  }
  return count;
}

QList<qsizetype> graphemeBoundaries(QStringView text) {
  QList<qsizetype> boundaries{0};
  if (text.isEmpty()) {
    return boundaries;
  }
  if (!forEachBoundary(text, [&boundaries](qsizetype at) { boundaries.append(at); })) {
    boundaries.clear();
    for (qsizetype i = 0; i <= text.size(); ++i)
      boundaries.append(i);
  }
  return boundaries;
}

QString graphemePrefix(QStringView text, qsizetype count) {
  const QList<qsizetype> boundaries = graphemeBoundaries(text);
  if (count + 1 >= boundaries.size()) return text.toString();
  return text.left(boundaries.at(count)).toString();
}

bool isStrictUuid(QStringView text) {
  if (text.size() != 36) {
    return false;
  }
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != u'-') {
        return false;
      }
    } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                 (c >= u'A' && c <= u'F'))) {
      return false;
    }
  }
  return true;
}

}  // namespace velto
