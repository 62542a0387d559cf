/*
 * Tests Log's capture of written lines, the level carried beside a line's text, nesting of
 * captures, and URL redaction. Each test puts a Log::Capture on the stack and reads back what
 * Log::write and Log::detail sent while it lived.
 */
#include <gtest/gtest.h>

#include "core/Log.h"

namespace velto {
namespace {

TEST(Log, CaptureCollectsLinesAndDetails) {
  Log::Capture capture;
  Log::write(QStringLiteral("Type: message"));
  Log::detail(QStringLiteral("Prompt length: 5"));
  // A detail line is stored with a "  - " prefix under the line before it.
  EXPECT_EQ(capture.lines(),
            (QStringList{QStringLiteral("Type: message"), QStringLiteral("  - Prompt length: 5")}));
}

TEST(Log, ALineKeepsItsLevelBesideItsText) {
  Log::Capture capture;
  const Log::Line warning{Log::Level::warning, QStringLiteral("⚠️ Reader: The answer was cut")};
  Log::write(warning);
  // lines holds only the text, while contains compares the level as well. The same text at info
  // level is therefore not found.
  EXPECT_EQ(capture.lines(), QStringList{warning.text}) << "a person reads the text alone";
  EXPECT_TRUE(capture.contains(warning));
  EXPECT_FALSE(capture.contains(Log::Line{Log::Level::info, warning.text}));
}

TEST(Log, NestedCapturesRestoreTheOuterOne) {
  Log::Capture outer;
  {
    // While the inner capture lives it takes the lines, and the outer one gets none of them.
    // Destroying it hands capture back to the outer one.
    Log::Capture inner;
    Log::write(QStringLiteral("inner"));
    EXPECT_TRUE(inner.contains(QStringLiteral("inner")));
  }
  Log::write(QStringLiteral("outer"));
  EXPECT_EQ(outer.lines(), QStringList{QStringLiteral("outer")});
}

TEST(Log, RedactedUrlsKeepOnlySchemeHostAndPort) {
  // User info, path, query and fragment are dropped, so tokens and codes in any of them never
  // reach the log.
  const std::pair<const char*, const char*> cases[] = {
      {"rizoder://auth#access_token=secret&refresh_token=secret", "rizoder://auth"},
      {"https://user:pw@example.com:8443/path?code=secret#x", "https://example.com:8443"},
      {"http://127.0.0.1:5000/api/v1", "http://127.0.0.1:5000"},
  };
  for (const auto& [url, expected] : cases) {
    EXPECT_EQ(Log::redactUrl(QUrl(QString::fromLatin1(url))), QString::fromLatin1(expected)) << url;
  }
}

}  // namespace
}  // namespace velto
