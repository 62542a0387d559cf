#include "core/Unicode.h"

#include <unicode/ubrk.h>

#include <memory>

namespace velto {

namespace {

using BreakIterator = std::unique_ptr<UBreakIterator, decltype(&ubrk_close)>;

// One character break iterator per thread, opened once: opening one loads ICU's rules, which
// costs far more than segmenting a short text. Null when ICU could not open it.
UBreakIterator* characterBreaks() {
  thread_local const BreakIterator breaks = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* opened = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status)) {
      ubrk_close(opened);
      opened = nullptr;
    }
    return BreakIterator(opened, &ubrk_close);
  }();
  return breaks.get();
}

// Calls visit(offset) for every boundary after 0 until it returns false; false when ICU could
// not segment the text. Visitors must not segment text themselves (the iterator is shared).
template <class Visit>
bool forEachBoundary(QStringView text, Visit visit) {
  UBreakIterator* breaks = characterBreaks();
  if (!breaks) return false;
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(breaks, reinterpret_cast<const UChar*>(text.utf16()),
               static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) {
    return false;
  }
  ubrk_first(breaks);
  for (int32_t next = ubrk_next(breaks); next != UBRK_DONE; next = ubrk_next(breaks)) {
    if (!visit(static_cast<qsizetype>(next))) break;
  }
  return true;
}

}  // namespace

qsizetype graphemeCount(QStringView text) {
  if (text.isEmpty()) {
    return 0;
  }
  qsizetype count = 0;
  if (!forEachBoundary(text, [&count](qsizetype) {
        ++count;
        return true;
      })) {
    return text.size();
  }
  return count;
}

bool hasMoreGraphemesThan(QStringView text, qsizetype limit) {
  // A user-perceived character takes at least one UTF-16 unit.
  if (text.size() <= limit) return false;
  qsizetype count = 0;
  if (!forEachBoundary(text, [&count, limit](qsizetype) { return ++count <= limit; })) {
    return true;
  }
  return count > limit;
}

QList<qsizetype> graphemeBoundaries(QStringView text) {
  QList<qsizetype> boundaries{0};
  if (text.isEmpty()) {
    return boundaries;
  }
  if (!forEachBoundary(text, [&boundaries](qsizetype at) {
        boundaries.append(at);
        return true;
      })) {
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
