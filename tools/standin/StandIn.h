#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A loopback stand-in for the hosted backend, used by the tests (in-process) and by the local
// demo (the velto-standin program). It keeps its state in memory, records every request and
// lets a test dictate the next response of an endpoint.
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
};

struct UsageState {
  long long remaining = 100;
  long long quota = 100;
  long long currentUsage = 0;
};

class StandIn {
 public:
  struct Options {
    int port = 0;  // 0: any free port
    std::string testToken = "velto-test-token";
    std::chrono::milliseconds eventGap{25};  // between the events of a completion stream
  };

  StandIn();
  explicit StandIn(Options options);
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  int port() const;
  std::string baseUrl() const;     // http://127.0.0.1:<port>
  std::string apiBaseUrl() const;  // baseUrl() + "/api/v1"
  const std::string& testToken() const;

  // The next request with this method and decoded path (no query) gets this response instead
  // of the endpoint's own. Several scripted responses for one endpoint are used in order.
  void scriptNext(const std::string& method, const std::string& path, ScriptedResponse response);

  // Lets one held scripted response go on.
  void releaseHeld();

  std::vector<RecordedRequest> requests() const;
  void clearRequests();

  void setUsage(const std::string& userId, UsageState usage);
  std::optional<std::string> editStatus(const std::string& editId) const;

  // The user the fixed test token stands for.
  static constexpr auto kTestUserId = "00000000-0000-4000-8000-000000000001";

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velto::standin
