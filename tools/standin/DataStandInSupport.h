#pragma once

#include <httplib.h>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>

// What the library, voice and history parts of the stand-in share.
namespace velto::standin {

// An endpoint that runs for the user of the request's access token (401 without one).
using UserHandler =
    std::function<void(const std::string& user, const httplib::Request&, httplib::Response&)>;
// Adds one such endpoint through the stand-in, which records and scripts it.
using UserRoute =
    std::function<void(const std::string& method, const std::string& pattern, UserHandler handler)>;

void replyJson(httplib::Response& res, int status, const QJsonObject& body);
// The backend's error body (APIError).
void replyApiError(httplib::Response& res, int status, const std::string& code,
                   const std::string& message);
// {"data": {name: value}}
void replyData(httplib::Response& res, int status, const QString& name, const QJsonValue& value);

// The request's body when it is a JSON object.
std::optional<QJsonObject> objectBody(const httplib::Request& req);

QString newUuid();
// Now in UTC with six fractional digits ("2024-05-01T10:20:30.123456Z"); never the same twice
// and never earlier than the last, so that updates order by time.
QString timestampNow();

// The per-user objects of a seed text ({"users": {"<user id>": {...}}}). Throws
// std::invalid_argument when the text is not of that form.
std::map<std::string, QJsonObject> seedUsers(const std::string& seedJson);
// The objects of one list of a user's seed (none when the key is missing), each with "id",
// "user_id" and the given time keys filled in when they are missing.
std::vector<QJsonObject> seedRecords(const std::string& userId, const QJsonObject& userSeed,
                                     const QString& key, const QStringList& timeKeys);

}  // namespace velto::standin
