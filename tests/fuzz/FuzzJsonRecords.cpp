// Backend JSON records from untrusted bytes: decoding must fail cleanly, never crash, and the
// quick reader must agree with the parser.
#include <QJsonObject>
#include <cstdint>

#include "core/Json.h"
#include "service/APIError.h"
#include "service/UsageLimitResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto parsed = velto::json::parse(bytes);
  // The quick reader of one string member reads what the parser reads, or nothing.
  if (const auto quick = velto::json::onlyStringMember(bytes, QLatin1StringView("delta"))) {
    if (!parsed || parsed->toObject() != QJsonObject({{QStringLiteral("delta"), *quick}})) {
      __builtin_trap();
    }
  }
  (void)velto::APIError::fromBody(bytes);
  if (auto usage = velto::json::decodeBytes<velto::UsageLimitResponse>(bytes)) {
    (void)usage->toJson();
  } else {
    (void)usage.error().description();
  }
  return 0;
}
