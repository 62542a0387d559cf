/*
 * Serves each user's generation history from memory in pages of kPageSize entries. seed appends a
 * user's seeded entries in their order, and record puts each new answer at the front, so the list
 * stays newest first when the seed is. Every access to users_ happens under the shared mutex.
 */
#include "HistoryStandIn.h"

#include <QJsonArray>

namespace velto::standin {
namespace {

constexpr qint64 kPageSize = 20;

}  // namespace

void HistoryStandIn::installRoutes(const UserRoute& on) {
  on("GET", "/api/v1/velto-history",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       // A missing offset means 0. Text with trailing characters, or text stoll rejects, leaves
       // offset at -1, and the request fails with 400.
       const std::string text = req.has_param("offset") ? req.get_param_value("offset") : "0";
       qint64 offset = -1;
       try {
         size_t used = 0;
         offset = std::stoll(text, &used);
         if (used != text.size()) offset = -1;
       } catch (const std::exception&) {
       }
       if (offset < 0) {
         replyApiError(res, 400, "INVALID_REQUEST", "Invalid offset");
         return;
       }
       std::lock_guard lock(mutex_);
       // operator[] gives a user with no history an empty list, so they get an empty page rather
       // than an error.
       const std::vector<QJsonObject>& history = users_[user];
       const auto total = static_cast<qint64>(history.size());
       QJsonArray page;
       for (qint64 i = offset; i < total && i - offset < kPageSize; ++i)
         page.append(history[static_cast<size_t>(i)]);
       // hasMore holds while entries lie past this page: with 45 entries, offset 20 gives 20 < 25,
       // true, and offset 40 gives false. An offset at or past the total gives an empty page with
       // the real total.
       replyJson(res, 200,
                 {{"data", QJsonObject{{"history", page},
                                       {"pagination",
                                        QJsonObject{{"total", total},
                                                    {"limit", kPageSize},
                                                    {"offset", offset},
                                                    {"hasMore", offset < total - kPageSize}}}}}});
     });
}

void HistoryStandIn::seed(const std::string& userId, const QJsonObject& userSeed) {
  auto records = seedRecords(userId, userSeed, "history", {"date_generated"});
  for (QJsonObject& record : records) {
    // Entries missing either text get an empty one, so seeded entries carry the same fields that
    // record writes.
    if (!record.contains("velto_input")) record.insert("velto_input", QString());
    if (!record.contains("generated_text")) record.insert("generated_text", QString());
  }
  std::lock_guard lock(mutex_);
  auto& history = users_[userId];
  history.insert(history.end(), records.begin(), records.end());
}

void HistoryStandIn::record(const std::string& userId, const QString& prompt,
                            const QString& generatedText) {
  const QJsonObject entry{{"id", newUuid()},
                          {"user_id", QString::fromStdString(userId)},
                          {"velto_input", prompt},
                          {"generated_text", generatedText},
                          {"date_generated", timestampNow()}};
  std::lock_guard lock(mutex_);
  auto& history = users_[userId];
  history.insert(history.begin(), entry);
}

}  // namespace velto::standin
