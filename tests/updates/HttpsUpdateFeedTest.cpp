#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "FakeScheduler.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "core/Json.h"
#include "core/Settings.h"
#include "core/StateFile.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "updates/HttpsUpdateFeed.h"
#include "updates/UpdateFeedError.h"
#include "updates/Updater.h"
#include "updates/sim/RecordingUpdateUserDriver.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// A loopback feed: /feed answers as told, /stall never answers, /moved-away redirects to plain
// http elsewhere and /moved-within to /feed.
class FeedServer {
 public:
  // The handlers are registered first; then bind_to_any_port picks a free port, which url() builds
  // its addresses from.
  FeedServer() {
    server_.Get("/feed", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      response.status = status_;
      response.set_content(body_, "application/json");
    });
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      // wait_for releases mutex_ while it waits, so answer() and /feed are not blocked by a
      // stalled request; the wait ends when the destructor sets stopping_ or after 60 s.
      stop_.wait_for(lock, 60s, [this] { return stopping_; });
      response.set_content("{}", "application/json");
    });
    server_.Get("/moved-away", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("http://updates.invalid/feed.json");
    });
    server_.Get("/moved-within", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/feed");
    });
    // listen_after_bind blocks, so it runs on thread_; the loop below waits until the server is
    // running, so that a request made right after construction finds it listening.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
      std::this_thread::sleep_for(1ms);
  }
  // stopping_ is set and waiters are notified before stop(), so a /stall handler that is still
  // waiting returns at once instead of holding its worker for up to 60 s before join() can finish.
  ~FeedServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stop_.notify_all();
    server_.stop();
    thread_.join();
  }

  QString url(const char* path) const {
    return u"http://127.0.0.1:%1%2"_s.arg(port_).arg(QLatin1StringView(path));
  }
  // The lock is needed because the /feed handler reads status_ and body_ on the server's thread.
  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  int status_ = 200;
  std::string body_;
};

// A network that counts the requests it is asked to send.
class CountingNetwork : public QNetworkAccessManager {
 public:
  int requests = 0;

 protected:
  // Counts every request before the base class creates it, whatever the operation.
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                               QIODevice* data) override {
    ++requests;
    return QNetworkAccessManager::createRequest(op, request, data);
  }
};

// The JSON is assembled by concatenation without escaping, so version and pageUrl must not contain
// quotes or backslashes.
std::string feed(const std::string& version,
                 const std::string& pageUrl = "https://velto.example/1.5") {
  return R"({"version": ")" + version + R"(", "pageUrl": ")" + pageUrl +
         R"(", "notes": "Faster capture."})";
}

// A valid feed of exactly `size` bytes, padded in its notes.
std::string feedOfSize(qsizetype size) {
  // Precondition: size is at least head.size() + tail.size(); the size_t subtraction below would
  // wrap for anything smaller.
  const std::string head =
      R"({"version": "1.5.0", "pageUrl": "https://velto.example/1.5", "notes": ")";
  const std::string tail = R"("})";
  return head + std::string(size_t(size) - head.size() - tail.size(), 'x') + tail;
}

class HttpsUpdateFeedTest : public testing::Test {
 protected:
  // Settings whose update feed is `url`.
  Settings feedAt(const QString& url) {
    // The setting is written to the file first, and a new Settings then reads that file, so each
    // case sees its own feed URL.
    test::writeSetting(settingsFile, Settings::kUpdatesFeedUrl, url);
    return Settings(settingsFile);
  }

  // Declaration order is also construction order: settingsFile needs folder, and settings and
  // state need the file paths.
  QTemporaryDir folder;
  const QString settingsFile = folder.filePath(u"velto.conf"_s);
  Settings settings{settingsFile};
  StateFile state{folder.filePath(u"state.conf"_s), settings};
  CountingNetwork network;
  FeedServer server;
};

// The feed read end to end by a manual check of Velto 1.4.0: what the user is told.
TEST_F(HttpsUpdateFeedTest, ManualCheckTellsWhatTheFeedAnnounces) {
  using Kind = UpdateAlert::Kind;
  struct Case {
    const char* name;
    const char* path;
    int status;
    std::string body;
    Kind kind;
    QString message;  // what the alert's message holds
  };
  const QString available = u"Velto 1.5.0 is available — you have 1.4.0."_s;
  const QString upToDate = u"Velto 1.4.0 is currently the newest version available."_s;
  const QString failed = u"Velto could not check for updates: "_s;
  // 200 nested arrays, which the case below expects to be refused as an error.
  std::string deep = std::string(200, '[') + std::string(200, ']');
  const Case cases[] = {
      {"newer", "/feed", 200, feed("1.5.0"), Kind::updateAvailable, available},
      {"newer by a fourth number", "/feed", 200, feed("1.4.0.1"), Kind::updateAvailable,
       u"Velto 1.4.0.1 is available"_s},
      {"same", "/feed", 200, feed("1.4.0"), Kind::upToDate, upToDate},
      {"older", "/feed", 200, feed("1.3.12"), Kind::upToDate, upToDate},
      {"1.4 is 1.4.0", "/feed", 200, feed("1.4"), Kind::upToDate, upToDate},
      {"v prefix", "/feed", 200, feed("v1.5"), Kind::error,
       failed +
           u"The data couldn't be read because \"version\" is not a version of dotted numbers."_s},
      {"pre-release suffix", "/feed", 200, feed("1.5-beta"), Kind::error,
       u"\"version\" is not a version of dotted numbers"_s},
      {"version a number", "/feed", 200, R"({"version": 1.5, "pageUrl": "https://velto.example"})",
       Kind::error, u"\"version\" is not a string"_s},
      {"no pageUrl", "/feed", 200, R"({"version": "1.5.0"})", Kind::error,
       u"\"pageUrl\" is missing"_s},
      {"http pageUrl", "/feed", 200, feed("1.5.0", "http://velto.example/1.5"), Kind::error,
       u"\"pageUrl\" is not an https address"_s},
      {"http pageUrl on loopback", "/feed", 200, feed("1.5.0", "http://127.0.0.1:8/1.5"),
       Kind::updateAvailable, available},
      {"not JSON", "/feed", 200, "<html>Moved</html>", Kind::error, failed},
      {"a list", "/feed", 200, "[]", Kind::error, failed},
      {"too deep", "/feed", 200, deep, Kind::error, failed},
      {"exactly 64 KiB", "/feed", 200, feedOfSize(HttpsUpdateFeed::kMaxBytes),
       Kind::updateAvailable, available},
      {"too large", "/feed", 200, feedOfSize(HttpsUpdateFeed::kMaxBytes + 1), Kind::error,
       failed + u"The update feed is larger than 64 KiB."_s},
      {"not found", "/feed", 404, "{}", Kind::error,
       failed + u"The update feed answered with status 404."_s},
      {"redirect within the origin", "/moved-within", 200, feed("1.5.0"), Kind::updateAvailable,
       available},
      {"redirect to http elsewhere", "/moved-away", 200, feed("1.5.0"), Kind::error,
       failed + u"The update feed redirected to another address."_s},
      {"stall past the time-out",
       "/stall",
       200,
       {},
       Kind::error,
       failed + u"The request timed out."_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer is set before the feed is built, and it holds until the next case sets another.
    server.answer(c.status, c.body);
    const Settings withFeed = feedAt(server.url(c.path));
    // Only the stalling feed is given a short time-out: the others must not run into one, also
    // under valgrind.
    const bool stalls = qstrcmp(c.path, "/stall") == 0;
    HttpsUpdateFeed updateFeed(network, withFeed, stalls ? 500ms : HttpsUpdateFeed::kTimeout);
    RecordingUpdateUserDriver driver;
    RecordingUrlOpener opener;
    test::FakeScheduler scheduler;
    Updater updater({updateFeed, driver, opener, state, scheduler}, QVersionNumber(1, 4, 0));
    updater.start();

    updater.checkForUpdates();
    // qWaitFor runs the event loop for up to 10 s, letting the network reply and the updater's
    // continuation run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.openCount() == 1; }, 10000));
    const UpdateAlert& alert = driver.alerts().first();
    EXPECT_EQ(alert.kind, c.kind) << alert.message.toStdString();
    // contains() allows partial expectations, such as the bare failure prefix in the cases that
    // give only failed.
    EXPECT_TRUE(alert.message.contains(c.message)) << alert.message.toStdString();
    if (alert.kind == Kind::updateAvailable) {
      EXPECT_EQ(alert.title, u"A new version of Velto is available!"_s);
      EXPECT_FALSE(alert.notes.isEmpty());
    }
    EXPECT_TRUE(driver.answer(UpdateUserDriver::Answer::dismissed));
  }
}

// A feed that is unset, or not https off the loopback address, is refused before anything is
// sent.
TEST_F(HttpsUpdateFeedTest, RefusesAnInsecureOrMissingFeedUnsent) {
  // An empty address, http off loopback, another scheme and a relative path; each must fail as a
  // ConfigurationError.
  for (const QString& url : {u""_s, u"http://updates.example/feed.json"_s,
                             u"ftp://updates.example/feed.json"_s, u"feed.json"_s}) {
    SCOPED_TRACE(url.toStdString());
    const Settings withFeed = feedAt(url);
    HttpsUpdateFeed updateFeed(network, withFeed);
    const Result<AvailableUpdate> latest = test::await(updateFeed.latest());
    ASSERT_FALSE(latest);
    EXPECT_TRUE(latest.error().is<ConfigurationError>())
        << latest.error().description().toStdString();
  }
  // The count covers all four feeds, so any one of them sending a request fails the test.
  EXPECT_EQ(network.requests, 0);
}

TEST(AvailableUpdate, ReadsReleaseVersionsOfDottedNumbersOnly) {
  for (const char* good : {"1", "1.4", "1.4.0", "10.0.1.2", "0.1.0"}) {
    EXPECT_TRUE(parseReleaseVersion(QString::fromLatin1(good))) << good;
  }
  for (const char* bad :
       {"", "v1.5", "1.5-beta", "1..5", "1.", ".1", " 1.5", "1.5 ", "1,5", "١.٥", "9999999999.1"}) {
    EXPECT_FALSE(parseReleaseVersion(QString::fromUtf8(bad))) << bad;
  }
}

// The demo's feed, served by the stand-in: Velto of this version hears of the next release,
// and "Download" opens the stand-in's page of it.
TEST_F(HttpsUpdateFeedTest, TheStandInsFeedOffersItsReleasePage) {
  standin::StandIn standIn;
  const Settings withFeed = feedAt(QString::fromStdString(standIn.updateFeedUrl()));
  HttpsUpdateFeed updateFeed(network, withFeed);
  RecordingUpdateUserDriver driver;
  RecordingUrlOpener opener;
  test::FakeScheduler scheduler;
  Updater updater({updateFeed, driver, opener, state, scheduler},
                  QVersionNumber::fromString(QStringLiteral(VELTO_VERSION)));
  updater.start();
  updater.checkForUpdates();
  ASSERT_TRUE(QTest::qWaitFor([&] { return driver.openCount() == 1; }, 10000));
  EXPECT_EQ(driver.alerts().first().kind, UpdateAlert::Kind::updateAvailable)
      << driver.alerts().first().message.toStdString();
  ASSERT_TRUE(driver.answer(UpdateUserDriver::Answer::download));
  ASSERT_EQ(opener.requestedUrls().size(), 1);
  const QUrl page = opener.requestedUrls().first();
  EXPECT_EQ(page.host(), u"127.0.0.1"_s);
  EXPECT_EQ(page.port(), standIn.port());

  httplib::Client browser("127.0.0.1", standIn.port());
  const auto shown = browser.Get(page.path().toStdString());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->status, 200);
  EXPECT_NE(shown->body.find("Velto " + standIn.releaseVersion()), std::string::npos);
}

}  // namespace
}  // namespace velto
