// What the stand-in serves a browser (the hosted sign-in and sign-up pages, the update feed and
// its release page) and the rule-based editor's reasons.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <QVersionNumber>

#include "HostedPages.h"
#include "StandIn.h"
#include "StreamEditor.h"

namespace velto {
namespace {

using standin::StandIn;

// Each test gets a fresh StandIn whose release version is fixed at 2.3.0 and a client on its
// loopback port; the helpers fetch pages, post form fields and check the page an accepted form
// answers with.
class HostedPagesTest : public testing::Test {
 protected:
  httplib::Result get(const std::string& path) { return client.Get(path); }

  httplib::Result post(const std::string& path, const std::string& email,
                       const std::string& password) {
    // httplib::Params sends the fields form-encoded, so a password such as "a+b&c d" reaches the
    // server with its "+", "&" and space escaped.
    return client.Post(path, httplib::Params{{"email", email}, {"password", password}});
  }

  // The tokens of the callback link an accepted form answers with: a page that opens it by
  // script and shows none of it, so a browser that cannot open the link shows no token; a click
  // on "Show the link" puts the whole link on the page, for a user to give it to Velto by hand.
  static QUrlQuery callbackTokens(const httplib::Result& reply) {
    EXPECT_EQ(reply->status, 200);
    EXPECT_FALSE(reply->has_header("Location")) << "a redirect's address is shown when it fails";
    EXPECT_EQ(reply->get_header_value("Cache-Control"), "no-store");
    const std::string linkText = standin::pages::callbackLinkIn(reply->body);
    const QUrl link(QString::fromStdString(linkText));
    EXPECT_EQ(link.scheme(), QStringLiteral("rizoder"));
    EXPECT_EQ(link.host(), QStringLiteral("auth"));
    EXPECT_FALSE(link.hasQuery()) << "the tokens travel in the fragment";
    // The fragment, read still encoded, is parsed as a query string, so each token can be read by
    // name, e.g. access_token or refresh_token.
    const QUrlQuery tokens(link.fragment(QUrl::FullyEncoded));
    std::string shown = reply->body;
    // What the page shows: without its script and the buttons' handlers; the handler of the
    // button that shows the link.
    std::string showsLink;
    // The three spans are cut in turn from a copy of the body: the script, then the first onclick
    // handler, then the next one, since each search starts again at the top of what is left; a
    // handler whose span is followed by the button text "Show the link" is also kept in showsLink.
    for (const auto& [open, close] : {std::pair<std::string, std::string>{"<script>", "</script>"},
                                      {"onclick=\"", "\""},
                                      {"onclick=\"", "\""}}) {
      const size_t at = shown.find(open);
      // Searching for the closing text only after the opening one stops the quote that ends
      // onclick=" from counting as its own close.
      const size_t end = shown.find(close, at + open.size());
      if (at == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "no " << open << " in\n" << reply->body;
        // A missing marker ends the check early; ADD_FAILURE has already failed the test, and the
        // tokens parsed so far are returned.
        return tokens;
      }
      // The 16 characters right after the handler's closing quote are compared with ">Show the
      // link</", which marks the handler of that button.
      if (shown.compare(end + close.size(), 16, ">Show the link</") == 0)
        showsLink = shown.substr(at + open.size(), end - at - open.size());
      shown.erase(at, end + close.size() - at);
    }
    // The field holding the link must be on the page yet hidden until the button reveals it.
    EXPECT_NE(shown.find("id=\"link\" readonly hidden"), std::string::npos) << shown;
    // The handler sits inside an HTML attribute, so &quot; and &amp; are turned back before
    // looking for an assignment of the whole link text to a .value.
    EXPECT_NE(QString::fromStdString(showsLink)
                  .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                  .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                  .indexOf(QStringLiteral(".value=\"%1\";").arg(QString::fromStdString(linkText))),
              -1)
        << "the button does not show the link: " << showsLink;
    for (const char* key : {"access_token", "refresh_token"}) {
      const std::string token = tokens.queryItemValue(QLatin1String(key)).toStdString();
      EXPECT_FALSE(token.empty()) << key;
      // Each token must be absent from what is shown once the script and handlers are cut away.
      EXPECT_EQ(shown.find(token), std::string::npos) << key << " shown in\n" << shown;
    }
    EXPECT_NE(shown.find("Open Velto"), std::string::npos);
    return tokens;
  }

  // Whether the service takes the token as a signed-in user's.
  bool userAccepts(const QString& accessToken) {
    // The anon key goes in apikey and the token as a Bearer credential; only status 200 counts as
    // accepted.
    const httplib::Headers headers{{"apikey", standIn.anonKey()},
                                   {"Authorization", "Bearer " + accessToken.toStdString()}};
    const auto reply = client.Get("/auth/v1/user", headers);
    return reply && reply->status == 200;
  }

  StandIn standIn{StandIn::Options{.releaseVersion = "2.3.0"}};
  // Declared after standIn, so the server and its port exist when the client is built; members are
  // initialised in declaration order.
  httplib::Client client{"127.0.0.1", standIn.port()};
};

TEST_F(HostedPagesTest, TheSignInFormEndsInACallbackLinkAndRefusesAWrongPassword) {
  const auto form = get("/login");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 200);
  EXPECT_EQ(form->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // The form posts back to /login and has an email field and a masked password field.
  for (const char* part : {"<form method=\"post\" action=\"/login\"", "name=\"email\"",
                           "name=\"password\"", "type=\"password\""}) {
    EXPECT_NE(form->body.find(part), std::string::npos) << part;
  }

  // A wrong password, an unknown address, an empty password: one refusal, the address kept in
  // the form (escaped), no link.
  const std::pair<std::string, std::string> refusals[] = {
      {StandIn::kTestUserEmail, "wrong"},
      {"nobody@velto.invalid", StandIn::kTestUserPassword},
      {StandIn::kTestUserEmail, ""},
      {"<b>@velto.invalid", "x"},
  };
  for (const auto& [email, password] : refusals) {
    const auto refused = post("/login", email, password);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400) << email << " / " << password;
    EXPECT_FALSE(refused->has_header("Location"));
    EXPECT_NE(refused->body.find("Invalid login credentials"), std::string::npos);
    // Only the fourth case sends markup; its "<b>" must not come back raw.
    EXPECT_EQ(refused->body.find("<b>@"), std::string::npos) << "the address is escaped";
  }

  // The address in another case, a password with "+" and "&" (form-encoded): signed in.
  const std::string id = standIn.createUser(
      {.email = "ada@velto.invalid", .password = "a+b&c d", .displayName = "Ada"});
  const auto accepted = post("/login", "ADA@velto.invalid", "a+b&c d");
  ASSERT_TRUE(accepted);
  const QUrlQuery tokens = callbackTokens(accepted);
  const QString accessToken = tokens.queryItemValue(QStringLiteral("access_token"));
  const QString refreshToken = tokens.queryItemValue(QStringLiteral("refresh_token"));
  EXPECT_FALSE(tokens.queryItemValue(QStringLiteral("expires_at")).isEmpty());
  // The access token lasts 3600 seconds; expires_at only needs to be present.
  EXPECT_EQ(tokens.queryItemValue(QStringLiteral("expires_in")), QStringLiteral("3600"));
  EXPECT_TRUE(userAccepts(accessToken));
  EXPECT_TRUE(standIn.isRefreshTokenValid(refreshToken.toStdString()));
}

TEST_F(HostedPagesTest, TheSignUpFormCreatesTheUserOnce) {
  const auto form = get("/signup");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 200);
  EXPECT_NE(form->body.find("action=\"/signup\""), std::string::npos);

  // Each refusal has its own status and message: a malformed address gets 400, while a 5-character
  // password, below the minimum of 6, and an already registered address get 422.
  const struct {
    std::string email;
    std::string password;
    int status;
    const char* refusal;
  } refused[] = {
      {"not-an-address", "secret1", 400, "Unable to validate email address: invalid format"},
      {"new@velto.invalid", "short", 422, "Password should be at least 6 characters."},
      {StandIn::kTestUserEmail, "secret1", 422, "User already registered"},
  };
  for (const auto& attempt : refused) {
    const auto reply = post("/signup", attempt.email, attempt.password);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, attempt.status) << attempt.email;
    EXPECT_NE(reply->body.find(attempt.refusal), std::string::npos) << attempt.email;
    EXPECT_FALSE(reply->has_header("Location"));
  }

  // The one valid sign-up: callbackTokens checks its page, and its access token must be accepted.
  const auto created = post("/signup", "new@velto.invalid", "secret1");
  ASSERT_TRUE(created);
  EXPECT_TRUE(userAccepts(callbackTokens(created).queryItemValue(QStringLiteral("access_token"))));
  // The new account signs in on the sign-in page, and cannot be made twice.
  const auto signedIn = post("/login", "new@velto.invalid", "secret1");
  ASSERT_TRUE(signedIn);
  EXPECT_TRUE(userAccepts(callbackTokens(signedIn).queryItemValue(QStringLiteral("access_token"))));
  const auto again = post("/signup", "new@velto.invalid", "secret1");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 422);
}

// A page opened for a Velto of another instance ends in that Velto's callback, on both pages
// and through the form; a redirect_to of any other form is refused, on the page and in a form.
TEST_F(HostedPagesTest, ThePagesReturnOnlyToVeltosCallbacks) {
  // Percent-encodes the whole value, so the callback's ":", "/", "?" and "=" travel inside a
  // single redirect_to query item.
  const auto encoded = [](const std::string& text) {
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
  };
  const auto postWith = [&](const std::string& path, const std::string& redirectTo) {
    return client.Post(path, httplib::Params{{"email", StandIn::kTestUserEmail},
                                             {"password", StandIn::kTestUserPassword},
                                             {"redirect_to", redirectTo}});
  };
  // Accepted callbacks: the bare one, and ones naming an instance of letters, digits, "-" and "_".
  for (const std::string callback :
       {"rizoder://auth", "rizoder://auth?instance=demo", "rizoder://auth?instance=my-run_2"}) {
    SCOPED_TRACE(callback);
    for (const std::string path : {"/login", "/signup"}) {
      const auto form = get(path + "?redirect_to=" + encoded(callback));
      ASSERT_TRUE(form);
      EXPECT_EQ(form->status, 200);
      EXPECT_NE(form->body.find("name=\"redirect_to\" value=\"" + callback + "\""),
                std::string::npos)
          << form->body;
      // The other page's link keeps it.
      const std::string other = path == "/login" ? "/signup" : "/login";
      // The sign-in and sign-up pages link to each other, each link carrying redirect_to still
      // encoded.
      EXPECT_NE(form->body.find("href=\"" + other + "?redirect_to=" + encoded(callback) + "\""),
                std::string::npos)
          << form->body;
    }
    const auto signedIn = postWith("/login", callback);
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->status, 200);
    const std::string link = standin::pages::callbackLinkIn(signedIn->body);
    // The callback is kept whole, its instance query included, and the tokens follow it in the
    // fragment.
    EXPECT_TRUE(link.starts_with(callback + "#access_token=")) << link;
  }
  // A sign-up with a callback naming an instance must end in a link to that same callback.
  const auto signedUp =
      client.Post("/signup", httplib::Params{{"email", "new@velto.invalid"},
                                             {"password", "secret1"},
                                             {"redirect_to", "rizoder://auth?instance=demo"}});
  ASSERT_TRUE(signedUp);
  ASSERT_EQ(signedUp->status, 200) << signedUp->body;
  EXPECT_TRUE(standin::pages::callbackLinkIn(signedUp->body)
                  .starts_with("rizoder://auth?instance=demo#access_token="));

  // Refused values: empty, another scheme, a trailing slash, an empty instance, a slash in it, a
  // repeated instance, a fragment already present, another host, an upper-case scheme, and markup
  // in the instance.
  for (const std::string refused :
       {"", "https://evil.example/", "rizoder://auth/",
        "rizoder://auth?instance=", "rizoder://auth?instance=a/b",
        "rizoder://auth?instance=demo&instance=x", "rizoder://auth?instance=demo#access_token=x",
        "rizoder://callback?instance=demo", "RIZODER://auth", "rizoder://auth?instance=<b>"}) {
    SCOPED_TRACE(refused);
    for (const std::string path : {"/login", "/signup"}) {
      const auto page = get(path + "?redirect_to=" + encoded(refused));
      ASSERT_TRUE(page);
      EXPECT_EQ(page->status, 400);
      EXPECT_EQ(page->body.find("<form"), std::string::npos);
      EXPECT_EQ(page->body.find("<b>"), std::string::npos) << "the address is escaped";
      const auto posted = postWith(path, refused);
      ASSERT_TRUE(posted);
      EXPECT_EQ(posted->status, 400);
      // A refused post carries no callback link in its body.
      EXPECT_EQ(standin::pages::callbackLinkIn(posted->body), "");
    }
  }
}

TEST_F(HostedPagesTest, TheUpdateFeedAnnouncesItsReleaseWithAPageOnTheStandIn) {
  const auto feed = get("/updates/feed.json");
  ASSERT_TRUE(feed);
  ASSERT_EQ(feed->status, 200);
  const QJsonObject object =
      QJsonDocument::fromJson(QByteArray::fromStdString(feed->body)).object();
  EXPECT_EQ(object.value(QStringLiteral("version")).toString(), QStringLiteral("2.3.0"));
  // pageUrl names this server's own loopback port and the announced version.
  const QUrl page(object.value(QStringLiteral("pageUrl")).toString());
  EXPECT_EQ(page.toString(),
            QStringLiteral("http://127.0.0.1:%1/updates/velto-2.3.0").arg(standIn.port()));
  EXPECT_EQ(QString::fromStdString(standIn.updateFeedUrl()),
            QStringLiteral("http://127.0.0.1:%1/updates/feed.json").arg(standIn.port()));

  // Only the path is requested, since the client already points at this server.
  const auto release = get(page.path().toStdString());
  ASSERT_TRUE(release);
  EXPECT_EQ(release->status, 200);
  EXPECT_NE(release->body.find("Velto 2.3.0"), std::string::npos);
  // Only the announced version has a release page; any other gives 404.
  const auto other = get("/updates/velto-9.9.9");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);

  // Without a version of its own, it announces a release after Velto's.
  StandIn plain;
  EXPECT_GT(QVersionNumber::fromString(QString::fromStdString(plain.releaseVersion())),
            QVersionNumber::fromString(QStringLiteral(VELTO_VERSION)));
}

// One edit for a paragraph with several kinds of change: "teh" is fixed twice and "wich" once, yet
// "Corrects the spelling." appears once, beside the double space and the lower-case start; the
// <<id:1>> prefix and the newline are absent from the edit's text.
TEST(StreamEditor, GivesEachReasonOnce) {
  const auto answer =
      standin::answerPrompt(QStringLiteral("fix it"),
                            QStringLiteral("<<id:1>> teh cat and teh dog wich barked  loudly\n"));
  ASSERT_EQ(answer.edits.size(), 1);
  EXPECT_EQ(answer.edits[0].text, QStringLiteral("The cat and the dog which barked loudly"));
  EXPECT_EQ(answer.edits[0].reason,
            QStringLiteral("Corrects the spelling. Collapses double spaces. Capitalises the start "
                           "of a sentence."));
}

}  // namespace
}  // namespace velto
