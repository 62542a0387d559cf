// RTF from another application's clipboard: reading must fail cleanly or give consistent text,
// and whatever it reads must survive writing and reading again.
#include <cstdint>
#include <cstdlib>

#include "core/Rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto text = velto::rtf::read(bytes);
  if (!text) return 0;
  auto again = velto::rtf::read(velto::rtf::write(*text));
  if (!again) std::abort();
  return 0;
}
