#pragma once

#include <httplib.h>

#include <QJsonObject>
#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "JwtSigner.h"
#include "StandIn.h"

namespace velto::standin {

// The hosted auth service and its REST table: token (refresh, PKCE), user, logout, authorize
// and rest/v1/user_details; and its web pages, /login and /signup, forms of e-mail address and
// password that end in the callback link rizoder://auth#access_token=…&refresh_token=… (or, for a
// page opened with redirect_to=rizoder://auth?instance=NAME, in that link). Its state
// shares the stand-in's one mutex; every member locks it itself, so none may be called with the
// mutex held.
class AuthStandIn {
 public:
  // Adds one endpoint through the stand-in, which records and scripts it.
  using Route = std::function<void(const std::string& method, const std::string& pattern,
                                   httplib::Server::Handler handler)>;

  // An empty anonKey mints one. The built-in test user exists from the start.
  AuthStandIn(std::mutex& mutex, std::string anonKey, std::chrono::seconds codeLifetime);

  void installRoutes(const Route& on);

  const std::string& anonKey() const { return anonKey_; }

  std::string createUser(const NewUser& user);
  MintedSession mintSession(const std::string& userId, std::chrono::seconds lifetime);
  void setBrowserUser(const std::string& userId);
  void denyNextAuthorize();
  bool isRefreshTokenValid(const std::string& refreshToken) const;

  // The user id of a valid access token in the request's Authorization header.
  std::optional<std::string> userOf(const httplib::Request& req) const;

 private:
  struct Claims {
    std::string userId;
    std::string sessionId;
  };
  struct RefreshToken {
    std::string userId;
    std::string sessionId;
    bool used = false;
  };
  struct AuthCode {
    std::string userId;
    std::string challenge;
    std::chrono::steady_clock::time_point expires;
  };

  // Requires the mutex held.
  void addUser(const std::string& id, const NewUser& user);
  MintedSession issue(const std::string& userId, const std::string& sessionId,
                      std::chrono::seconds lifetime);
  std::string sessionJson(const std::string& userId, const std::string& sessionId,
                          std::chrono::seconds lifetime);
  QJsonObject userJson(const std::string& userId) const;

  // Lock the mutex: signature, exp and that the user exists. authenticate answers 401 itself.
  std::expected<Claims, std::string> verifyAccessToken(const std::string& token) const;
  std::optional<Claims> authenticate(const httplib::Request& req, httplib::Response& res) const;

  void token(const httplib::Request& req, httplib::Response& res);
  void user(const httplib::Request& req, httplib::Response& res);
  void logout(const httplib::Request& req, httplib::Response& res);
  void authorize(const httplib::Request& req, httplib::Response& res);
  void userDetails(const httplib::Request& req, httplib::Response& res);
  void signInPage(const httplib::Request& req, httplib::Response& res);
  void signUpPage(const httplib::Request& req, httplib::Response& res);
  void signInSubmit(const httplib::Request& req, httplib::Response& res);
  void signUpSubmit(const httplib::Request& req, httplib::Response& res);
  // Requires the mutex held: a new session of the user, as the link the hosted pages open, to
  // the callback they were given.
  std::string callbackLink(const std::string& userId, const std::string& callback);
  // Requires the mutex held.
  std::optional<std::string> userWithEmail(const std::string& email) const;

  std::mutex& mutex_;
  JwtSigner signer_;
  std::string anonKey_;
  std::chrono::seconds codeLifetime_;

  std::map<std::string, std::optional<std::string>> emails_;        // the users, by id
  std::map<std::string, std::optional<std::string>> displayNames_;  // user_details, by user id
  std::map<std::string, std::string> passwords_;                    // by user id
  std::map<std::string, RefreshToken> refreshTokens_;
  std::map<std::string, AuthCode> codes_;
  std::string browserUser_;
  int denials_ = 0;
};

}  // namespace velto::standin
