// The stand-in's history keeps what it answers: the History tab of a demo lists the prompts that
// the usage meter counts.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "StandIn.h"

namespace velto {
namespace {

using standin::StandIn;

// Fetches a path and parses its body as a JSON object; a failed request or any status but 200
// gives an empty object, so the lookups below yield empty values and the size assertion fails
// instead of crashing.
QJsonObject getJson(httplib::Client& client, const std::string& path) {
  const auto reply = client.Get(path);
  if (!reply || reply->status != 200) return {};
  return QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
}

TEST(HistoryStandIn, AnsweredPromptsGoToTheTopOfTheHistory) {
  StandIn standIn;
  // Seeds one earlier entry for the test user, so the history must end up holding it below the two
  // prompts posted next.
  standIn.seed(R"({"users":{")" + std::string(StandIn::kTestUserId) +
               R"(":{"history":[{"velto_input":"Seeded","generated_text":"Earlier"}]}}})");
  httplib::Client client("127.0.0.1", standIn.port());
  client.set_bearer_token_auth(standIn.testToken());
  for (const char* prompt : {"fix the spelling", "make it shorter"}) {
    const QJsonObject request{{"userPrompt", QString::fromUtf8(prompt)},
                              {"userContext", "<p id=\"1\">teh cat sat</p>"}};
    const auto answer = client.Post("/api/v1/stream", QJsonDocument(request).toJson().toStdString(),
                                    "application/json");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
  }

  const QJsonObject data = getJson(client, "/api/v1/velto-history").value("data").toObject();
  const QJsonArray history = data.value("history").toArray();
  // Three entries: the two answered prompts, newest first, above the seeded one; the pagination
  // total counts the same three.
  ASSERT_EQ(history.size(), 3);
  EXPECT_EQ(history[0].toObject().value("velto_input").toString(), "make it shorter");
  EXPECT_EQ(history[1].toObject().value("velto_input").toString(), "fix the spelling");
  EXPECT_EQ(history[2].toObject().value("velto_input").toString(), "Seeded");
  for (const QJsonValue& entry : history) {
    EXPECT_FALSE(entry.toObject().value("date_generated").toString().isEmpty());
  }
  EXPECT_FALSE(history[0].toObject().value("generated_text").toString().isEmpty());
  EXPECT_EQ(data.value("pagination").toObject().value("total").toInt(), 3);
}

}  // namespace
}  // namespace velto
