// HTML from another application's clipboard, as the capture reads it: the scan for its bounds,
// decoding, mending and import must never crash, and the imported text must stay consistent
// with its runs.
#include <cstdint>
#include <cstdlib>

#include "core/AttributedTextFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto read = velto::formats::fromHtmlWithinBounds(bytes);
  if (!read) return 0;
  const velto::AttributedText& text = *read;
  qsizetype covered = 0;
  for (const auto& run : text.runs()) {
    if (run.start != covered || run.length <= 0) std::abort();
    covered += run.length;
  }
  if (covered != text.length()) std::abort();
  (void)velto::formats::toHtml(text);
  return 0;
}
