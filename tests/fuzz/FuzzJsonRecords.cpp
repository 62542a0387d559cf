// Backend JSON records from untrusted bytes: decoding must fail cleanly, never crash.
#include <cstdint>

#include "core/Json.h"
#include "service/APIError.h"
#include "service/UsageLimitResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  (void)velto::json::parse(bytes);
  (void)velto::APIError::fromBody(bytes);
  if (auto usage = velto::json::decodeBytes<velto::UsageLimitResponse>(bytes)) {
    (void)usage->toJson();
  } else {
    (void)usage.error().description();
  }
  return 0;
}
