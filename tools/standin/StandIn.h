#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A loopback stand-in for the hosted backend and the hosted auth service, used by the tests
// (in-process) and by the local demo (the velto-standin program). It keeps its state in memory,
// records every request and lets a test dictate the next response of an endpoint.
namespace velto::standin {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query exactly as sent (ids stay percent-encoded)
  std::string path;    // decoded path, no query
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::optional<std::string> header(const std::string& name) const;
};

struct ScriptedResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::multimap<std::string, std::string> headers;
  std::chrono::milliseconds delay{0};  // before the response starts
  bool dropConnection = false;         // send the headers, then close the connection mid-body
  // When not empty, the body goes out as these chunks (body is then unused), chunkGap apart;
  // with holdBeforeChunk, the stand-in waits before that chunk until releaseHeld().
  std::vector<std::string> chunks;
  std::chrono::milliseconds chunkGap{0};
  std::optional<size_t> holdBeforeChunk;
  bool dropAfterChunks = false;  // close the connection after the chunks, the body unfinished
  // After the chunks, a comment line every chunkGap (10 ms at least) until the client closes
  // the connection: an answer that never ends.
  bool endless = false;
};

struct UsageState {
  long long remaining = 100;
  long long quota = 100;
  long long currentUsage = 0;
};

// A user of the auth stand-in.
struct NewUser {
  std::optional<std::string> email;
  std::optional<std::string> password;     // for the sign-in page; none: it cannot sign in there
  bool hasDetails = true;                  // whether user_details holds a row for the user
  std::optional<std::string> displayName;  // that row's display_name; nothing: null
};

struct MintedSession {
  std::string accessToken;
  std::string refreshToken;
  std::int64_t expiresAt = 0;  // of the access token, seconds since the epoch
};

class StandIn {
 public:
  struct Options {
    int port = 0;                            // 0: any free port
    std::string anonKey;                     // empty: an HS256 JWT minted at start-up
    std::chrono::milliseconds eventGap{25};  // between the events of a completion stream
    std::chrono::seconds authCodeLifetime{300};
    // The release the update feed announces; empty: the minor release after Velto's own.
    std::string releaseVersion;
  };

  StandIn();
  explicit StandIn(Options options);
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  int port() const;
  std::string baseUrl() const;     // http://127.0.0.1:<port>, also the auth project address
  std::string apiBaseUrl() const;  // baseUrl() + "/api/v1"
  // The update feed: {"version", "pageUrl", "notes"}, the page on this stand-in.
  std::string updateFeedUrl() const;  // baseUrl() + "/updates/feed.json"
  const std::string& releaseVersion() const;
  // A long-lived access token of the built-in test user (kTestUserId).
  const std::string& testToken() const;
  // What every request to /auth/v1 and /rest/v1 must carry as its apikey header.
  const std::string& anonKey() const;

  // The next request with this method and decoded path (no query) gets this response instead
  // of the endpoint's own. Several scripted responses for one endpoint are used in order.
  void scriptNext(const std::string& method, const std::string& path, ScriptedResponse response);

  // Lets one held scripted response go on.
  void releaseHeld();

  std::vector<RecordedRequest> requests() const;
  void clearRequests();

  // Completion answers (POST /api/v1/stream with a streamed body) whose connection is open now,
  // and the most that were open at once since the start.
  int openAnswers() const;
  int mostOpenAnswers() const;

  // Adds library, voice and history records from a JSON text of the form
  // {"users": {"<user id>": {"folders": [...], "documents": [...], "voices": [...],
  // "voice_builders": [...], "history": [...]}}}, each record in the backend's wire form.
  // Missing ids, user ids and times are filled in. Throws std::invalid_argument when the text
  // is not of that form.
  void seed(const std::string& seedJson);

  void setUsage(const std::string& userId, UsageState usage);
  std::optional<std::string> editStatus(const std::string& editId) const;
  void setOnboardingCompleted(const std::string& userId, bool completed);
  bool onboardingCompleted(const std::string& userId) const;

  // Auth: users, sessions and the browser sign-in. Unknown user ids throw
  // std::invalid_argument.
  std::string createUser(const NewUser& user = {});  // returns the new user's id
  // A negative lifetime mints an access token that has already expired.
  MintedSession mintSession(const std::string& userId,
                            std::chrono::seconds accessTokenLifetime = std::chrono::hours(1));
  // The user /auth/v1/authorize signs in (at first the built-in test user).
  void setBrowserUser(const std::string& userId);
  // The next authorize redirects with error=access_denied instead of a code.
  void denyNextAuthorize();
  // Whether this refresh token would still be accepted (unused and not revoked).
  bool isRefreshTokenValid(const std::string& refreshToken) const;

  // The built-in test user (email test@velto.invalid, display name "Test User"; its password on
  // the sign-in page is kTestUserPassword).
  static constexpr auto kTestUserId = "00000000-0000-4000-8000-000000000001";
  static constexpr auto kTestUserEmail = "test@velto.invalid";
  static constexpr auto kTestUserPassword = "velto";

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velto::standin
