#include "core/Unicode.h"

#include <unicode/ubrk.h>

#include <memory>

namespace velto {

qsizetype graphemeCount(QStringView text) {
  if (text.isEmpty()) {
    return 0;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
      ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()),
                static_cast<int32_t>(text.size()), &status),
      &ubrk_close);
  if (U_FAILURE(status)) {
    return text.size();
  }
  qsizetype count = 0;
  ubrk_first(breaks.get());
  while (ubrk_next(breaks.get()) != UBRK_DONE) {
    ++count;
  }
  return count;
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
