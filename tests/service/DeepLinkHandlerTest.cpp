#include <gtest/gtest.h>

#include "core/Log.h"
#include "service/DeepLinkHandler.h"
#include "service/LogLines.h"

namespace velto {
namespace {

using Tokens = DeepLinkHandler::AuthTokens;

struct Case {
  const char* name;
  const char* url;
  std::optional<Tokens> expected;  // nothing: unknown
  QList<Log::Line> lastLines;      // the lines after the three opening ones
};

TEST(DeepLinkHandler, ParsesTheCallbackLink) {
  const QList<Log::Line> parsed{service_log::tokensParsed()};
  const auto missing = service_log::tokensMissing;
  const QList<Log::Line> mismatch{service_log::linkNotMatching()};
  const QList<Log::Line> badFragment{service_log::fragmentNotParsed()};

  const QList<Case> cases = {
      {"all four keys and another",
       "rizoder://auth#access_token=A1&refresh_token=R1&expires_at=1700000000&expires_in=3600&"
       "token_type=bearer",
       Tokens{"A1", "R1", "1700000000", "3600"}, parsed},
      {"only the two tokens", "rizoder://auth#access_token=A1&refresh_token=R1",
       Tokens{"A1", "R1", std::nullopt, std::nullopt}, parsed},
      {"the two tokens the other way round", "rizoder://auth#refresh_token=R1&access_token=A1",
       Tokens{"A1", "R1", std::nullopt, std::nullopt}, parsed},
      {"the last occurrence wins",
       "rizoder://auth#access_token=A1&refresh_token=R1&access_token=A2",
       Tokens{"A2", "R1", std::nullopt, std::nullopt}, parsed},
      {"an item without = clears the value",
       "rizoder://auth#access_token=A1&refresh_token=R1&access_token", std::nullopt,
       missing(false, true)},
      {"an empty access token", "rizoder://auth#access_token=&refresh_token=R1", std::nullopt,
       missing(true, true)},
      {"an empty fragment", "rizoder://auth#", std::nullopt, missing(false, false)},
      {"percent-encoded values are decoded",
       "rizoder://auth#access_token=a%2Bb%3D&refresh_token=r%20s",
       Tokens{"a+b=", "r s", std::nullopt, std::nullopt}, parsed},
      {"scheme and host in capitals", "RIZODER://AUTH#access_token=A1&refresh_token=R1",
       Tokens{"A1", "R1", std::nullopt, std::nullopt}, parsed},
      {"tokens in the query", "rizoder://auth?access_token=A1&refresh_token=R1", std::nullopt,
       badFragment},
      {"another host", "rizoder://callback#access_token=A1&refresh_token=R1", std::nullopt,
       mismatch},
      {"another scheme", "https://auth#access_token=A1&refresh_token=R1", std::nullopt, mismatch},
  };
  for (const Case& c : cases) {
    Log::Capture log;
    const auto result = DeepLinkHandler::parse(QUrl(QString::fromUtf8(c.url)));
    const auto expected = c.expected ? DeepLinkHandler::DeepLinkType::authentication(*c.expected)
                                     : DeepLinkHandler::DeepLinkType::unknown();
    EXPECT_EQ(result, expected) << c.name;
    EXPECT_TRUE(log.contains(service_log::parsingLink({}, {}).first())) << c.name;
    for (const Log::Line& line : c.lastLines) {
      EXPECT_TRUE(log.contains(line)) << c.name << ": " << line.text.toStdString();
    }
    for (const QString& line : log.lines()) {
      for (const char* secret : {"A1", "A2", "R1", "a+b", "a%2B"}) {
        EXPECT_FALSE(line.contains(QLatin1String(secret))) << c.name << ": " << line.toStdString();
      }
    }
  }
}

TEST(DeepLinkHandler, LogsSchemeAndHostOrNone) {
  Log::Capture log;
  DeepLinkHandler::parse(QUrl(QStringLiteral("rizoder://auth#access_token=A&refresh_token=R")));
  DeepLinkHandler::parse(QUrl(QStringLiteral("no-scheme-here")));
  for (const Log::Line& line :
       service_log::parsingLink(QStringLiteral("rizoder"), QStringLiteral("auth")) +
           service_log::parsingLink({}, {})) {
    EXPECT_TRUE(log.contains(line)) << line.text.toStdString();
  }
}

}  // namespace
}  // namespace velto
