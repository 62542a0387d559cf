#include "StandIn.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QVersionNumber>
#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

#include "AuthStandIn.h"
#include "HistoryStandIn.h"
#include "HostedPages.h"
#include "LibraryStandIn.h"
#include "StreamEditor.h"
#include "VoiceStandIn.h"

namespace velto::standin {
namespace {

// ASCII lower-casing of header names, so that recorded headers can be looked up
// case-insensitively; the unsigned char cast keeps std::tolower defined for bytes above 127.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string json(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The error envelope {"error": {code, message, timestamp}}, with the timestamp in seconds since
// the epoch.
std::string apiError(const std::string& code, const std::string& message) {
  return json({{"error", QJsonObject{{"code", QString::fromStdString(code)},
                                     {"message", QString::fromStdString(message)},
                                     {"timestamp", static_cast<qint64>(std::time(nullptr))}}}});
}

void replyError(httplib::Response& res, int status, const std::string& code,
                const std::string& message) {
  res.status = status;
  res.set_content(apiError(code, message), "application/json");
}

// One server-sent event, ended by a blank line; sseEvent("done", {}) gives "event: done\ndata:
// {}\n\n".
std::string sseEvent(const char* name, const QJsonObject& data) {
  return std::string("event: ") + name + "\ndata: " + json(data) + "\n\n";
}

QString newId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The minor release after Velto's own, so that the feed always announces a newer one.
std::string nextRelease() {
  // Keeps the major number, adds one to the minor and resets the patch, so 1.4.2 gives 1.5.0.
  const QVersionNumber current = QVersionNumber::fromString(QStringLiteral(VELTO_VERSION));
  return QVersionNumber(current.majorVersion(), current.minorVersion() + 1, 0)
      .toString()
      .toStdString();
}

}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  // The stored names are already lower case. When a header was sent several times, one of its
  // values is returned.
  const auto found = headers.find(lower(name));
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

struct StandIn::Impl {
  // `auth` must read this->options, because the parameter has already been moved from; this works
  // only because `options` is declared before `auth`.
  explicit Impl(Options options)
      : options(std::move(options)),
        auth(mutex, this->options.anonKey, this->options.authCodeLifetime) {
    if (this->options.releaseVersion.empty()) this->options.releaseVersion = nextRelease();
  }

  Options options;
  httplib::Server server;
  std::thread thread;
  int port = 0;

  // Mutable so that the const accessors can lock it.
  mutable std::mutex mutex;
  std::condition_variable stopping;
  bool stopped = false;
  std::vector<RecordedRequest> requests;
  std::map<std::pair<std::string, std::string>, std::deque<ScriptedResponse>> scripts;
  std::map<std::string, UsageState> usage;
  std::map<std::string, std::string> editStatuses;
  std::map<std::string, bool> onboardingCompleted;
  // releaseHeld() calls that no held stream has taken yet; each held stream takes exactly one.
  int releases = 0;
  // Completion streams whose response httplib has not yet released, and the highest that count has
  // reached.
  int openAnswers = 0;
  int mostOpenAnswers = 0;

  AuthStandIn auth;  // shares the mutex
  LibraryStandIn library{mutex};
  VoiceStandIn voices{mutex};
  HistoryStandIn history{mutex};
  std::string testToken;

  // Waits, but gives up at once when the stand-in stops.
  void pause(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex);
    // The predicate returns at once when stopped is set. A wake-up from releaseHeld() leaves the
    // predicate false, so the wait goes on until the delay ends.
    stopping.wait_for(lock, delay, [this] { return stopped; });
  }

  struct Streamed {
    std::vector<std::string> chunks;
    std::chrono::milliseconds gap{0};
    std::optional<size_t> holdBefore;
    bool dropAfter = false;
    bool endless = false;
  };

  // Sends the body as these chunks, gap apart, waiting before holdBefore for releaseHeld().
  // A completion answer counts as open until its connection is done with.
  void streamChunks(const httplib::Request& req, httplib::Response& res,
                    const std::string& contentType, Streamed body) {
    // Only completion answers count toward openAnswers, whether they are scripted or generated.
    const bool answer = req.method == "POST" && req.path == "/api/v1/stream";
    if (answer) {
      std::lock_guard lock(mutex);
      // Counted before any chunk is sent. For example, two overlapping streams raise
      // mostOpenAnswers to 2 even if neither has written yet.
      mostOpenAnswers = std::max(mostOpenAnswers, ++openAnswers);
    }
    // The releaser httplib calls when it is finished with the response; its bool argument is
    // ignored, so the count goes down either way.
    const auto released = [this, answer](bool) {
      if (!answer) return;
      std::lock_guard lock(mutex);
      --openAnswers;
    };
    res.set_chunked_content_provider(
        contentType,
        [this, chunks = std::move(body.chunks), gap = body.gap, holdBefore = body.holdBefore,
         dropAfter = body.dropAfter, endless = body.endless](size_t, httplib::DataSink& sink) {
          for (size_t i = 0; i < chunks.size(); ++i) {
            // The gap lies only between chunks, never before the first one.
            if (i > 0) pause(gap);
            // This is true only when holdBefore is set and equals i.
            if (holdBefore == i) {
              std::unique_lock lock(mutex);
              stopping.wait(lock, [this] { return stopped || releases > 0; });
              // When stop and a release arrive together, the release is still used up.
              if (releases > 0) --releases;
            }
            {
              std::lock_guard lock(mutex);
              // Returning false makes httplib abandon the connection instead of finishing the
              // body.
              if (stopped) return false;
            }
            // An empty chunk writes nothing, but it still takes its gap and its hold position.
            if (!chunks[i].empty() && !sink.write(chunks[i].data(), chunks[i].size())) {
              return false;
            }
          }
          // A write to a connection the client has closed fails, at the latest the second.
          while (endless) {
            pause(std::max(gap, std::chrono::milliseconds(10)));
            {
              std::lock_guard lock(mutex);
              if (stopped) return false;
            }
            static constexpr char kComment[] = ": waiting\n";
            // An SSE comment line, which clients ignore. The length excludes the terminating NUL.
            if (!sink.write(kComment, sizeof kComment - 1)) return false;
          }
          // Returning without done() leaves the chunked body unterminated.
          if (dropAfter) return false;
          sink.done();
          return true;
        },
        released);
  }

  // Records the request and answers with the next scripted response, if one is waiting.
  bool answerFromScript(const httplib::Request& req, httplib::Response& res) {
    std::optional<ScriptedResponse> scripted;
    {
      std::lock_guard lock(mutex);
      // The headers start empty and are filled below with lower-cased names.
      RecordedRequest record{req.method, req.target, req.path, {}, req.body};
      for (const auto& [name, value] : req.headers)
        record.headers.emplace(lower(name), value);
      requests.push_back(std::move(record));
      // The key is the method and the decoded path, so the query never affects which script
      // matches.
      auto found = scripts.find({req.method, req.path});
      if (found != scripts.end() && !found->second.empty()) {
        // The response is taken out under the lock, so the delay below runs unlocked and the
        // destructor can cut it short.
        scripted = std::move(found->second.front());
        found->second.pop_front();
      }
    }
    if (!scripted) {
      return false;
    }
    pause(scripted->delay);
    res.status = scripted->status;
    for (const auto& [name, value] : scripted->headers)
      res.set_header(name, value);
    // Chunks take precedence over dropConnection, and both take precedence over the body.
    if (!scripted->chunks.empty()) {
      streamChunks(req, res, scripted->contentType,
                   {std::move(scripted->chunks), scripted->chunkGap, scripted->holdBeforeChunk,
                    scripted->dropAfterChunks, scripted->endless});
    } else if (scripted->dropConnection) {
      // This announces 64 bytes more than the body. The provider fails before writing anything, so
      // the client gets the headers and then a closed connection.
      res.set_content_provider(scripted->body.size() + 64, scripted->contentType,
                               [](size_t, size_t, httplib::DataSink&) { return false; });
    } else {
      res.set_content(scripted->body, scripted->contentType);
    }
    return true;
  }

  // Every endpoint goes through here, so that every request is recorded (with its body) and
  // can be scripted.
  void on(const std::string& method, const std::string& pattern, httplib::Server::Handler handler) {
    auto wrapped = [this, handler = std::move(handler)](const httplib::Request& req,
                                                        httplib::Response& res) {
      // The real handler runs only when no script answered. The request is recorded in both cases.
      if (!answerFromScript(req, res)) handler(req, res);
    };
    // A method other than these five registers nothing.
    if (method == "GET")
      server.Get(pattern, wrapped);
    else if (method == "POST")
      server.Post(pattern, wrapped);
    else if (method == "PUT")
      server.Put(pattern, wrapped);
    else if (method == "PATCH")
      server.Patch(pattern, wrapped);
    else if (method == "DELETE")
      server.Delete(pattern, wrapped);
  }

  // Runs an endpoint for the request's user, or answers 401 when there is none.
  template <class Handler>
  httplib::Server::Handler authorized(Handler handler) {
    return [this, handler](const httplib::Request& req, httplib::Response& res) {
      const auto user = auth.userOf(req);
      if (!user) {
        replyError(res, 401, "UNAUTHORIZED", "Missing or invalid authorization");
        return;
      }
      handler(*user, req, res);
    };
  }

  void completionStream(const std::string& user, const httplib::Request& req,
                        httplib::Response& res);

  void installRoutes() {
    on("GET", "/api/v1/usage/limit",
       authorized([this](const std::string& user, const httplib::Request&, httplib::Response& res) {
         UsageState state;
         {
           std::lock_guard lock(mutex);
           // operator[] creates the default state (100 remaining out of 100) for a user it has not
           // seen.
           state = usage[user];
         }
         res.set_content(json({{"data", QJsonObject{{"remaining", state.remaining},
                                                    {"quota", state.quota},
                                                    {"currentUsage", state.currentUsage}}}}),
                         "application/json");
       }));

    on("GET", "/api/v1/onboarding-status",
       authorized([this](const std::string& user, const httplib::Request&, httplib::Response& res) {
         std::lock_guard lock(mutex);
         res.set_content(
             json({{"data", QJsonObject{{"has_completed_onboarding", onboardingCompleted[user]}}}}),
             "application/json");
       }));

    on("POST", "/api/v1/onboarding-status",
       authorized([this](const std::string& user, const httplib::Request& req,
                         httplib::Response& res) {
         // A body that is not JSON yields an empty object, so the value is undefined and the
         // request gets a 400.
         const QJsonValue completed = QJsonDocument::fromJson(QByteArray::fromStdString(req.body))
                                          .object()
                                          .value("has_completed_onboarding");
         if (!completed.isBool()) {
           replyError(res, 400, "INVALID_REQUEST", "has_completed_onboarding must be a Boolean");
           return;
         }
         std::lock_guard lock(mutex);
         onboardingCompleted[user] = completed.toBool();
         res.set_content(
             json({{"data", QJsonObject{{"has_completed_onboarding", completed.toBool()}}}}),
             "application/json");
       }));

    // Any edit id is accepted. The user is ignored, and the last status sent wins.
    on("PATCH", R"(/api/v1/edits/([^/]+)/status)",
       authorized([this](const std::string&, const httplib::Request& req, httplib::Response& res) {
         const QJsonObject body =
             QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
         const QString status = body.value("status").toString();
         if (status != "accepted" && status != "rejected") {
           replyError(res, 400, "INVALID_REQUEST", "Invalid status");
           return;
         }
         std::lock_guard lock(mutex);
         editStatuses[req.matches[1]] = status.toStdString();
         res.set_content(json({{"success", true}}), "application/json");
       }));

    on("POST", "/api/v1/stream",
       authorized([this](const std::string& user, const httplib::Request& req,
                         httplib::Response& res) { completionStream(user, req, res); }));

    // Auth routes get recording and scripting but not `authorized`.
    auth.installRoutes(
        [this](const std::string& method, const std::string& pattern,
               httplib::Server::Handler handler) { on(method, pattern, std::move(handler)); });

    const UserRoute userRoute = [this](const std::string& method, const std::string& pattern,
                                       UserHandler handler) {
      on(method, pattern, authorized(std::move(handler)));
    };
    library.installRoutes(userRoute);
    voices.installRoutes(userRoute);
    history.installRoutes(userRoute);

    // The update feed and the release page it points at.
    on("GET", "/updates/feed.json", [this](const httplib::Request&, httplib::Response& res) {
      // `port` is read when the request arrives, by which time the constructor has set it to the
      // bound port.
      const QString version = QString::fromStdString(options.releaseVersion);
      res.set_content(
          json({{"version", version},
                {"pageUrl",
                 QStringLiteral("http://127.0.0.1:%1/updates/velto-%2").arg(port).arg(version)},
                {"notes", QStringLiteral("Velto %1 from the local stand-in.").arg(version)}}),
          "application/json");
    });
    on("GET", R"(/updates/velto-([0-9.]+))",
       [this](const httplib::Request& req, httplib::Response& res) {
         // The path version must equal the announced version exactly.
         if (req.matches[1] != options.releaseVersion) {
           replyError(res, 404, "NOT_FOUND", "Not found");
           return;
         }
         res.set_content(pages::releasePage(options.releaseVersion), "text/html; charset=utf-8");
       });

    // Anything else is unknown, but still recorded and scriptable.
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
      // Registered last, because httplib tries the patterns in registration order; this only
      // catches paths that no earlier route matched.
      on(method, ".*", [](const httplib::Request&, httplib::Response& res) {
        replyError(res, 404, "NOT_FOUND", "Not found");
      });
    }
  }
};

// A real conversation about the numbered document of the request.
void StandIn::Impl::completionStream(const std::string& user, const httplib::Request& req,
                                     httplib::Response& res) {
  const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
  // This check comes before the usage is charged, so a malformed request costs nothing.
  if (!body.value("userPrompt").isString() || !body.value("userContext").isString()) {
    replyError(res, 400, "INVALID_REQUEST", "Invalid request");
    return;
  }
  {
    std::lock_guard lock(mutex);
    UsageState& state = usage[user];
    // The check and the charge share one lock. With remaining at 1, one request passes and leaves
    // 0, and the next gets a 429.
    if (state.remaining <= 0) {
      replyError(res, 429, "RATE_LIMIT_EXCEEDED", "Monthly usage limit exceeded");
      return;
    }
    --state.remaining;
    ++state.currentUsage;
  }
  const QString prompt = body.value("userPrompt").toString();
  const QString context = body.value("userContext").toString();
  const EditorAnswer answer = answerPrompt(prompt, context);

  QString sessionId = body.value("chatSessionId").toString();
  // A missing or unparsable chatSessionId becomes a fresh UUID, because fromString yields a null
  // UUID for it.
  if (QUuid::fromString(sessionId).isNull()) sessionId = newId();

  // Event order: a comment, session, thinking deltas, a keep-alive comment, message deltas, edits,
  // usage, done.
  std::vector<std::string> events{": connected\n",
                                  sseEvent("session", {{"chatSessionId", sessionId}})};
  // Counted in UTF-16 code units, over the thinking, the message and the edit texts.
  qsizetype outputLength = 0;
  for (const QString& delta : answer.thinking) {
    events.push_back(sseEvent("thinking", {{"delta", delta}}));
    outputLength += delta.size();
  }
  events.push_back(": keep-alive\n");
  for (const QString& delta : answer.message) {
    events.push_back(sseEvent("message", {{"delta", delta}}));
    outputLength += delta.size();
  }
  QJsonArray edits;
  for (const ProposedEdit& proposed : answer.edits) {
    const QString dbId = newId();
    QJsonObject edit{{"operation", proposed.operation},
                     {"text", proposed.text},
                     {"reason", proposed.reason},
                     {"dbId", dbId}};
    // An edit that has an id also gets formatSameAs set to that same id.
    if (!proposed.id.isEmpty()) {
      edit.insert("id", proposed.id);
      edit.insert("formatSameAs", proposed.id);
    }
    if (!proposed.position.isEmpty()) edit.insert("position", proposed.position);
    edits.append(edit);
    outputLength += proposed.text.size();
  }
  events.push_back(sseEvent("edits", {{"edits", edits}}));
  // What the History tab lists: the prompt and the answer's message.
  history.record(user, prompt, answer.message.join(QString()));
  // A rough estimate of one token per four characters plus one: a 10-character prompt with a
  // 30-character context gives 40 / 4 + 1 = 11.
  events.push_back(sseEvent("usage", {{"inputTokens", (prompt.size() + context.size()) / 4 + 1},
                                      {"outputTokens", outputLength / 4 + 1}}));
  events.push_back(sseEvent("done", QJsonObject{}));
  // No hold or drop here; only the gap between events comes from the options.
  streamChunks(req, res, "text/event-stream", {std::move(events), options.eventGap});
}

StandIn::StandIn() : StandIn(Options{}) {}

StandIn::StandIn(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
  // A session of 365 days for the built-in user, so tests can use testToken() without refreshing
  // it.
  impl_->testToken = impl_->auth.mintSession(kTestUserId, std::chrono::days(365)).accessToken;
  // Routes are installed before binding, and the catch-alls come last inside installRoutes().
  impl_->installRoutes();
  // Small responses go out in several writes (head, body, chunks); without this each waits
  // for the client's delayed acknowledgement.
  impl_->server.set_tcp_nodelay(true);
  if (impl_->options.port == 0) {
    // httplib returns the chosen port, or -1 when binding fails.
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  } else if (impl_->server.bind_to_port("127.0.0.1", impl_->options.port)) {
    impl_->port = impl_->options.port;
  }
  // A failed explicit bind leaves port at 0, so this check catches both ways of failing.
  if (impl_->port <= 0) {
    throw std::runtime_error("velto-standin: cannot listen on 127.0.0.1");
  }
  // The raw Impl pointer stays valid because the destructor joins this thread before impl_ is
  // destroyed.
  impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
  // stop() only stops a server that is already running.
  while (!impl_->server.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

StandIn::~StandIn() {
  {
    std::lock_guard lock(impl_->mutex);
    // Set under the lock, so that every wait predicate sees it. Running streams then return false
    // at their next check.
    impl_->stopped = true;
  }
  impl_->stopping.notify_all();
  // The server is stopped only after the waits are woken, so held or pausing providers do not keep
  // its worker threads busy.
  impl_->server.stop();
  impl_->thread.join();
}

int StandIn::port() const {
  return impl_->port;
}
std::string StandIn::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port);
}
std::string StandIn::apiBaseUrl() const {
  return baseUrl() + "/api/v1";
}
std::string StandIn::updateFeedUrl() const {
  return baseUrl() + "/updates/feed.json";
}
const std::string& StandIn::releaseVersion() const {
  return impl_->options.releaseVersion;
}
const std::string& StandIn::testToken() const {
  return impl_->testToken;
}
const std::string& StandIn::anonKey() const {
  return impl_->auth.anonKey();
}

void StandIn::scriptNext(const std::string& method, const std::string& path,
                         ScriptedResponse response) {
  std::lock_guard lock(impl_->mutex);
  impl_->scripts[{method, path}].push_back(std::move(response));
}

void StandIn::releaseHeld() {
  {
    std::lock_guard lock(impl_->mutex);
    // When no stream is held, the release is kept, and the next held stream passes without
    // waiting.
    ++impl_->releases;
  }
  impl_->stopping.notify_all();
}

std::vector<RecordedRequest> StandIn::requests() const {
  std::lock_guard lock(impl_->mutex);
  // Returns a copy taken under the lock, so the caller can read it while requests keep arriving.
  return impl_->requests;
}

void StandIn::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

int StandIn::openAnswers() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->openAnswers;
}

int StandIn::mostOpenAnswers() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->mostOpenAnswers;
}

void StandIn::seed(const std::string& seedJson) {
  for (const auto& [userId, userSeed] : seedUsers(seedJson)) {
    impl_->library.seed(userId, userSeed);
    impl_->voices.seed(userId, userSeed);
    impl_->history.seed(userId, userSeed);
  }
}

void StandIn::setUsage(const std::string& userId, UsageState usage) {
  std::lock_guard lock(impl_->mutex);
  impl_->usage[userId] = usage;
}

void StandIn::setOnboardingCompleted(const std::string& userId, bool completed) {
  std::lock_guard lock(impl_->mutex);
  impl_->onboardingCompleted[userId] = completed;
}

bool StandIn::onboardingCompleted(const std::string& userId) const {
  std::lock_guard lock(impl_->mutex);
  const auto found = impl_->onboardingCompleted.find(userId);
  // An unknown user reads as false without an entry being added, unlike the GET endpoint, which
  // inserts one.
  return found != impl_->onboardingCompleted.end() && found->second;
}

std::optional<std::string> StandIn::editStatus(const std::string& editId) const {
  std::lock_guard lock(impl_->mutex);
  const auto found = impl_->editStatuses.find(editId);
  if (found == impl_->editStatuses.end()) return std::nullopt;
  return found->second;
}

std::string StandIn::createUser(const NewUser& user) {
  return impl_->auth.createUser(user);
}

MintedSession StandIn::mintSession(const std::string& userId,
                                   std::chrono::seconds accessTokenLifetime) {
  return impl_->auth.mintSession(userId, accessTokenLifetime);
}

void StandIn::setBrowserUser(const std::string& userId) {
  impl_->auth.setBrowserUser(userId);
}

void StandIn::denyNextAuthorize() {
  impl_->auth.denyNextAuthorize();
}

bool StandIn::isRefreshTokenValid(const std::string& refreshToken) const {
  return impl_->auth.isRefreshTokenValid(refreshToken);
}

}  // namespace velto::standin
