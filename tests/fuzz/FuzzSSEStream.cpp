// A completion response body from untrusted bytes, cut into reads at places the input picks:
// the line splitter, the parser and the event decoding must never crash.
#include <QCoreApplication>
#include <cstdint>

#include "service/CompletionStream.h"
#include "service/SSELineSplitter.h"
#include "service/SSEParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t readSize = 1 + data[0] % 64;
  auto [stream, continuation] = velto::CompletionStream::create();
  velto::SSEParser parser(
      [continuation](velto::SSEEventType type, const std::optional<QByteArray>& payload) {
        velto::yieldStreamEvent(continuation, type, payload);
      });
  velto::SSELineSplitter splitter([&parser](QByteArrayView line) { parser.parseLine(line); });
  for (size_t at = 1; at < size; at += readSize) {
    const size_t length = std::min(readSize, size - at);
    splitter.feed(
        QByteArrayView(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(length)));
  }
  splitter.finish();
  continuation.finish();
  QCoreApplication::processEvents();
  return 0;
}
