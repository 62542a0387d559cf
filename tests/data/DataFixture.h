#pragma once

#include <QJsonDocument>

#include "AccountFixture.h"
#include "StandIn.h"
#include "core/Result.h"

namespace velto::test {

using standin::ScriptedResponse;
using standin::StandIn;

// The backend's error body.
inline std::string errorBody(const char* message, const char* detailsJson = nullptr,
                             bool withTimestamp = true) {
  std::string body = std::string(R"({"error":{"code":"E","message":")") + message + '"';
  if (detailsJson) body += std::string(R"(,"details":)") + detailsJson;
  if (withTimestamp) body += R"(,"timestamp":1700000000)";
  return body + "}}";
}

// The description of a failure, or "success".
template <class T>
QString outcome(const Result<T>& result) {
  return result ? QStringLiteral("success") : result.error().description();
}

inline QJsonObject jsonObject(const std::string& text) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The account over the stand-in with the test user signed in (from a stored session, as after
// an earlier run), and the stand-in seeded with the test user's records.
class DataFixture : public AccountFixture {
 protected:
  // userData: the members of the test user's seed, e.g. R"("folders":[...])".
  void launchSignedIn(const std::string& userData = {}) {
    standIn.seed(std::string(R"({"users":{")") + StandIn::kTestUserId + R"(":{)" + userData +
                 "}}}");
    storeSession(StandIn::kTestUserId);
    launchAccount();
    waitUntilRestored();
    ASSERT_TRUE(account->isAuthenticated());
  }

  // Requests to this method and path, in order.
  std::vector<standin::RecordedRequest> requestsFor(const std::string& method,
                                                    const std::string& path) const {
    std::vector<standin::RecordedRequest> found;
    for (auto& request : standIn.requests()) {
      if (request.method == method && request.path == path) found.push_back(request);
    }
    return found;
  }
};

}  // namespace velto::test
