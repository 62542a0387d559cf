#include <gtest/gtest.h>

#include <QJsonDocument>

#include "StandIn.h"
#include "TestSupport.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "service/HostedAuthClient.h"
#include "service/HostedRestRows.h"

namespace velto {
namespace {

using namespace std::chrono_literals;
using standin::StandIn;

const QString kKey = QStringLiteral("session");

class HostedRestRowsTest : public testing::Test {
 protected:
  QString toQ(const std::string& text) { return QString::fromStdString(text); }

  // Puts a session of the user in the store, as an earlier run of Velto left it.
  void storeSession(const std::string& userId, std::chrono::seconds lifetime) {
    const auto minted = standIn.mintSession(userId, lifetime);
    const AuthSession session{toQ(minted.accessToken), toQ(minted.refreshToken), minted.expiresAt,
                              AuthUser{toQ(userId), QStringLiteral("test@velto.invalid")}};
    store.insert(kKey, QString::fromUtf8(QJsonDocument(session.toJson()).toJson()));
  }

  QString storedAccessToken() const {
    const QString text = store.contents().value(kKey);
    return QJsonDocument::fromJson(text.toUtf8()).object().value("access_token").toString();
  }

  Result<QJsonObject> detailsOf(const std::string& userId) {
    return test::await(rows.selectSingle("user_details", "display_name", "user_id", toQ(userId)));
  }

  StandIn standIn;
  MemorySecretStore store;
  RecordingUrlOpener browser;
  HostedAuthClient client{QUrl(toQ(standIn.baseUrl())), toQ(standIn.anonKey()), store, browser};
  HostedRestRows rows{client};
};

TEST_F(HostedRestRowsTest, ReadsOneRowOfUserDetails) {
  const std::string named = standIn.createUser({.email = "a@velto.invalid", .displayName = "Ada"});
  const std::string unnamed = standIn.createUser({.email = "b@velto.invalid"});
  const std::string withoutRow =
      standIn.createUser({.email = "c@velto.invalid", .hasDetails = false});
  storeSession(named, 1h);

  auto row = detailsOf(named);
  ASSERT_TRUE(row) << row.error().description().toStdString();
  EXPECT_EQ(*row, (QJsonObject{{"display_name", "Ada"}}));

  auto nullName = detailsOf(unnamed);
  ASSERT_TRUE(nullName);
  EXPECT_TRUE(nullName->value("display_name").isNull());

  auto none = detailsOf(withoutRow);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().as<AuthClientError>()->statusCode, 406);

  const auto request = standIn.requests().back();
  EXPECT_EQ(request.target, "/rest/v1/user_details?select=display_name&user_id=eq." + withoutRow);
  EXPECT_EQ(request.header("Accept"), "application/vnd.pgrst.object+json");
  for (const auto& sent : standIn.requests()) {
    EXPECT_EQ(sent.header("apikey"), standIn.anonKey()) << sent.target;
  }
}

// The row goes out with the auth's bearer: the session's token, renewed first when it has
// expired (the service refuses an expired one), or the anonymous key when nobody is signed in.
TEST_F(HostedRestRowsTest, ReadsAsTheSignedInUserOrWithTheAnonymousKey) {
  const std::string named = standIn.createUser({.displayName = "Ada"});

  ASSERT_TRUE(detailsOf(named));
  EXPECT_EQ(standIn.requests().back().header("Authorization"), "Bearer " + standIn.anonKey());

  storeSession(named, -1s);
  HostedAuthClient signedIn(QUrl(toQ(standIn.baseUrl())), toQ(standIn.anonKey()), store, browser);
  HostedRestRows signedInRows(signedIn);
  auto row =
      test::await(signedInRows.selectSingle("user_details", "display_name", "user_id", toQ(named)));
  ASSERT_TRUE(row) << row.error().description().toStdString();
  EXPECT_EQ(row->value("display_name"), "Ada");
  EXPECT_EQ(standIn.requests().back().header("Authorization"),
            "Bearer " + storedAccessToken().toStdString());
}

}  // namespace
}  // namespace velto
