#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

#include "FakeTokenProvider.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "core/Json.h"
#include "service/BackendAPIClient.h"
#include "service/BackendAPIError.h"
#include "service/TransportError.h"

namespace velto {
namespace {

using standin::ScriptedResponse;
using standin::StandIn;

const std::string kUsagePath = "/api/v1/usage/limit";
const std::string kEditPath = "/api/v1/edits/edit-1/status";

// Builds the backend's error envelope. For example, errorBody("Too many") gives
// {"error":{"code":"E","message":"Too many","timestamp":1700000000}}. The message and details are
// pasted in unescaped, so callers pass plain text and valid JSON. Leaving out the timestamp makes
// the client treat the body as something other than an error envelope.
std::string errorBody(const char* message, const char* detailsJson = nullptr,
                      bool withTimestamp = true) {
  std::string body = std::string(R"({"error":{"code":"E","message":")") + message + '"';
  if (detailsJson) body += std::string(R"(,"details":)") + detailsJson;
  if (withTimestamp) body += R"(,"timestamp":1700000000)";
  return body + "}}";
}

class BackendAPIClientTest : public testing::Test {
 protected:
  // Declaration order is construction order: tokens needs standIn's token, and client needs both.
  StandIn standIn;
  test::FakeTokenProvider tokens{QString::fromStdString(standIn.testToken())};
  BackendAPIClient client{QUrl(QString::fromStdString(standIn.apiBaseUrl())), tokens};

  // The description of the failure, or "success".
  template <class T>
  static QString outcome(const Result<T>& result) {
    // Used only to print a diagnostic when an assertion fails.
    return result ? QStringLiteral("success") : result.error().description();
  }
};

TEST_F(BackendAPIClientTest, FetchesTheUsageLimitOfTheUser) {
  standIn.setUsage(StandIn::kTestUserId,
                   {.remaining = 40, .quota = 9007199254740991, .currentUsage = 60});
  auto usage = test::await(client.fetchUsageLimits());
  ASSERT_TRUE(usage) << usage.error().description().toStdString();
  EXPECT_EQ(*usage, (UsageLimitData{40, 9007199254740991, 60}));
}

TEST_F(BackendAPIClientTest, MapsUsageLimitStatuses) {
  // 401 and 403 get fixed texts. 404, 429 and 204 become "unexpected" with their status code, even
  // when they carry an envelope. A 500 uses the envelope's message only when the envelope is
  // complete; plain text or a missing timestamp falls back to the generic usage text.
  const std::pair<ScriptedResponse, const char*> cases[] = {
      {{.status = 401}, "Missing or invalid authorization"},
      {{.status = 403}, "Invalid authentication token"},
      {{.status = 404}, "Unexpected server response (status code: 404)"},
      {{.status = 429, .body = errorBody("Too many")},
       "Unexpected server response (status code: 429)"},
      {{.status = 204}, "Unexpected server response (status code: 204)"},
      {{.status = 500, .body = errorBody("Database unavailable")}, "Database unavailable"},
      {{.status = 500, .body = "oops", .contentType = "text/plain"},
       "Failed to retrieve usage information"},
      {{.status = 500, .body = errorBody("No timestamp", nullptr, false)},
       "Failed to retrieve usage information"},
  };
  // Each pass scripts a new answer, which that pass's single request consumes.
  for (const auto& [response, expected] : cases) {
    standIn.scriptNext("GET", kUsagePath, response);
    auto usage = test::await(client.fetchUsageLimits());
    ASSERT_FALSE(usage) << expected;
    EXPECT_TRUE(usage.error().is<BackendAPIError>()) << expected;
    EXPECT_EQ(usage.error().description(), QString::fromUtf8(expected)) << response.status;
  }
}

// The failing path "data.currentUsage" shows that the usage fields are read from inside a "data"
// wrapper. A body missing one is a decoding error, not a backend error.
TEST_F(BackendAPIClientTest, UsageBodyWithoutCurrentUsageIsADecodingError) {
  standIn.scriptNext("GET", kUsagePath, {.body = R"({"data":{"remaining":1,"quota":2}})"});
  auto usage = test::await(client.fetchUsageLimits());
  ASSERT_FALSE(usage);
  EXPECT_FALSE(usage.error().is<BackendAPIError>());
  ASSERT_TRUE(usage.error().is<json::DecodingError>());
  EXPECT_EQ(usage.error().as<json::DecodingError>()->path, QStringLiteral("data.currentUsage"));
}

TEST_F(BackendAPIClientTest, UpdatesTheEditStatus) {
  auto result =
      test::await(client.updateEditStatus(QStringLiteral("edit-1"), QStringLiteral("accepted")));
  ASSERT_TRUE(result) << result.error().description().toStdString();
  EXPECT_EQ(standIn.editStatus("edit-1"), "accepted");
}

TEST_F(BackendAPIClientTest, MapsEditStatusStatuses) {
  // Unlike usage, a 400 appends its details joined as ": a, b", or uses the bare message when
  // details are empty or absent. Non-JSON 400s become "Invalid request". A 404 is always "Edit not
  // found", whatever the body says. A 302 is reported rather than followed.
  const std::pair<ScriptedResponse, const char*> cases[] = {
      {{.status = 204}, "Unexpected server response (status code: 204)"},
      {{.status = 400, .body = errorBody("Invalid status", R"(["bad value","see docs"])")},
       "Invalid status: bad value, see docs"},
      {{.status = 400, .body = errorBody("Invalid status", "[]")}, "Invalid status"},
      {{.status = 400, .body = errorBody("Invalid status")}, "Invalid status"},
      {{.status = 400, .body = "<html>bad</html>", .contentType = "text/html"}, "Invalid request"},
      {{.status = 401}, "Missing or invalid authorization"},
      {{.status = 402}, "Unexpected server response (status code: 402)"},
      {{.status = 403}, "Invalid authentication token"},
      {{.status = 404, .body = errorBody("Gone")}, "Edit not found"},
      {{.status = 500, .body = errorBody("Write failed")}, "Write failed"},
      {{.status = 500, .body = "oops", .contentType = "text/plain"}, "Internal server error"},
      {{.status = 500, .body = errorBody("No timestamp", nullptr, false)}, "Internal server error"},
      {{.status = 302, .headers = {{"Location", "http://127.0.0.2:1/elsewhere"}}},
       "Unexpected server response (status code: 302)"},
  };
  for (const auto& [response, expected] : cases) {
    standIn.scriptNext("PATCH", kEditPath, response);
    auto result =
        test::await(client.updateEditStatus(QStringLiteral("edit-1"), QStringLiteral("rejected")));
    ASSERT_FALSE(result) << expected;
    EXPECT_TRUE(result.error().is<BackendAPIError>()) << expected;
    EXPECT_EQ(result.error().description(), QString::fromUtf8(expected)) << response.status;
  }
  // One recorded request per case shows that the 302's Location was never requested.
  EXPECT_EQ(standIn.requests().size(), std::size(cases)) << "a redirect must not be followed";
}

// Content-Type appears only on the PATCH, which has a JSON body. The GET has neither header nor
// body.
TEST_F(BackendAPIClientTest, SendsTheBearerTokenAndContentTypeOnlyWithABody) {
  ASSERT_TRUE(test::await(client.fetchUsageLimits()));
  ASSERT_TRUE(
      test::await(client.updateEditStatus(QStringLiteral("edit-1"), QStringLiteral("accepted"))));

  const auto requests = standIn.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/v1/usage/limit");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + standIn.testToken());
  EXPECT_EQ(requests[0].header("Content-Type"), std::nullopt);
  EXPECT_EQ(requests[0].body, "");

  EXPECT_EQ(requests[1].method, "PATCH");
  EXPECT_EQ(requests[1].target, "/api/v1/edits/edit-1/status");
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer " + standIn.testToken());
  EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[1].body, R"({"status":"accepted"})");
  EXPECT_EQ(tokens.calls, 2) << "every request fetches a fresh token";
}

TEST_F(BackendAPIClientTest, InsertsAnIdAsOnePercentEncodedSegment) {
  // The script is keyed by the decoded path, while the target shows what went on the wire. The
  // space, "/" and "?" become %20, %2F and %3F, so the id stays one segment.
  standIn.scriptNext("PATCH", "/api/v1/edits/a b/c?d/status", {.status = 200});
  test::await(client.updateEditStatus(QStringLiteral("a b/c?d"), QStringLiteral("accepted")));
  const auto requests = standIn.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/v1/edits/a%20b%2Fc%3Fd/status");
}

TEST_F(BackendAPIClientTest, EncodesQueryValuesInFull) {
  // Query values are encoded in full: "+", "&", "=", "#" and "%" are escaped, "é" becomes its
  // UTF-8 bytes %C3%A9, and an empty value is sent as "empty=". path excludes the query.
  ApiPath path(QStringLiteral("/documents"));
  path.query(QStringLiteral("search"), QStringLiteral("c++ & a=b #1 100% é"))
      .query(QStringLiteral("empty"), QString());
  auto response = test::await(client.send({"GET", path, std::nullopt}));
  ASSERT_TRUE(response);
  const auto requests = standIn.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target,
            "/api/v1/documents?search=c%2B%2B%20%26%20a%3Db%20%231%20100%25%20%C3%A9&empty=");
  EXPECT_EQ(requests[0].path, "/api/v1/documents");
}

TEST_F(BackendAPIClientTest, RefusesEmptyAndDotIdsWithoutSending) {
  // "", "." and ".." would change the path's segments, so they are refused as invalidRequest. The
  // token is still fetched first (three calls), but nothing is sent.
  for (const char* id : {"", ".", ".."}) {
    auto result =
        test::await(client.updateEditStatus(QString::fromLatin1(id), QStringLiteral("accepted")));
    ASSERT_FALSE(result) << id;
    EXPECT_EQ(result.error(),
              Error(BackendAPIError::invalidRequest(QStringLiteral("Invalid identifier"))));
  }
  EXPECT_EQ(tokens.calls, 3) << "the token comes first";
  EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(BackendAPIClientTest, SignedOutCallerSendsNothing) {
  // A provider built with nullopt fails with test::SignedOut, which both calls pass on unchanged
  // without sending anything.
  test::FakeTokenProvider signedOut{std::nullopt};
  BackendAPIClient signedOutClient{QUrl(QString::fromStdString(standIn.apiBaseUrl())), signedOut};

  auto usage = test::await(signedOutClient.fetchUsageLimits());
  auto status = test::await(
      signedOutClient.updateEditStatus(QStringLiteral("edit-1"), QStringLiteral("accepted")));

  EXPECT_EQ(usage.error(), Error(test::SignedOut{}));
  EXPECT_EQ(status.error(), Error(test::SignedOut{}));
  EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(BackendAPIClientTest, PassesTransportFailuresOnUnchanged) {
  standIn.scriptNext("GET", kUsagePath, {.status = 200, .body = "{}", .dropConnection = true});
  auto dropped = test::await(client.fetchUsageLimits());
  ASSERT_FALSE(dropped);
  EXPECT_TRUE(dropped.error().is<TransportError>()) << outcome(dropped).toStdString();

  // Binding and then closing gives a local port with no listener, so connecting yields
  // ConnectionRefusedError.
  QTcpServer closed;  // a port that nothing listens on once the server is closed
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  BackendAPIClient unreachable{QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port)),
                               tokens};
  auto refused = test::await(unreachable.fetchUsageLimits());
  ASSERT_FALSE(refused);
  ASSERT_TRUE(refused.error().is<TransportError>());
  EXPECT_EQ(refused.error().as<TransportError>()->code, QNetworkReply::ConnectionRefusedError);
}

// A request still in flight when its client goes ends at once, cancelled: nothing waits for ever
// on an answer that can no longer come.
TEST_F(BackendAPIClientTest, ARequestInFlightWhenTheClientGoesEndsCancelled) {
  standIn.scriptNext("GET", kUsagePath,
                     {.status = 200, .body = "{}", .delay = std::chrono::seconds(20)});
  auto going = std::make_unique<BackendAPIClient>(
      QUrl(QString::fromStdString(standIn.apiBaseUrl())), tokens);
  std::optional<Result<UsageLimitData>> usage;
  auto waiting = going->fetchUsageLimits().then(
      [&usage](Result<UsageLimitData> outcome) { usage = std::move(outcome); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !standIn.requests().empty(); }, 10000));
  going.reset();
  ASSERT_TRUE(usage) << "the request is still waiting for its answer";
  ASSERT_FALSE(*usage);
  ASSERT_TRUE(usage->error().is<TransportError>()) << outcome(*usage).toStdString();
  EXPECT_EQ(usage->error().as<TransportError>()->code, QNetworkReply::OperationCanceledError);
}

TEST_F(BackendAPIClientTest, RefusesAPlainHttpBackendOffLoopback) {
  // A plain http backend on a non-loopback host fails with ConfigurationError. Zero token calls
  // show this check runs before the token is fetched, unlike the invalid-id refusal.
  BackendAPIClient insecure{QUrl(QStringLiteral("http://backend.example/api/v1")), tokens};
  auto usage = test::await(insecure.fetchUsageLimits());
  ASSERT_FALSE(usage);
  EXPECT_TRUE(usage.error().is<ConfigurationError>());
  EXPECT_EQ(tokens.calls, 0);
}

}  // namespace
}  // namespace velto
