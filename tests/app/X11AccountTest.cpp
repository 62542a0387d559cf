// The real program's account against the stand-in: signing in through the browser, and a
// session that the restarted service no longer knows.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include "HostedPages.h"
#include "ProgramHome.h"
#include "StandIn.h"
#include "X11TestDesktop.h"
#include "app/LogLines.h"
#include "capture/LogLines.h"
#include "service/LogLines.h"

namespace velto {
namespace {

using standin::StandIn;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

QString toQ(const std::string& text) {
  return QString::fromStdString(text);
}

using test::run;

// The visible top-level windows named "Velto" of this width and at least this height (the main
// window at the sign-in: 780 × 640, and a menu bar when there is no tray), as xdotool finds them.
QStringList veltoWindows(QSize size) {
  QStringList found;
  const QStringList ids =
      run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), QStringLiteral("^Velto$")})
          .split(u'\n', Qt::SkipEmptyParts);
  for (const QString& id : ids) {
    const QString geometry = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                             QStringLiteral("--shell"), id});
    const auto value = [&](const QString& name) {
      const qsizetype at = geometry.indexOf(name + u'=');
      return at < 0 ? -1 : geometry.mid(at + name.size() + 1).section(u'\n', 0, 0).toInt();
    };
    if (value(QStringLiteral("WIDTH")) == size.width() &&
        value(QStringLiteral("HEIGHT")) >= size.height()) {
      found.append(id);
    }
  }
  return found;
}

// Whether a window of this size is mapped anywhere (the prompt window: 600 × 680).
bool windowOfSizeShown(QSize size) {
  const QString tree =
      run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
  return tree.contains(QStringLiteral("%1x%2+").arg(size.width()).arg(size.height()));
}

constexpr QSize kSignInSize{780, 640};
constexpr QSize kPromptSize{600, 680};

// A press of the sign-in view's button at this point of its right panel.
void click(const QString& window, QPoint at) {
  run(QStringLiteral("xdotool"),
      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
  run(QStringLiteral("xdotool"),
      {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// The real program in a private home (ProgramHome), a browser that only records the addresses it
// is asked to open, and a session bus of its own with an unlocked
// keyring (kept in the home, so that a later start finds the session an earlier one stored).
class X11AccountTest : public testing::Test {
 protected:
  void SetUp() override {
    // Velto's private session starts an accessibility bus of its own, whose launcher takes the
    // display's bus address off the root window when it ends; the tests after this one (and the
    // applications they start) find the desktop's bus by that address.
    accessibilityBus = test::rootProperty("AT_SPI_BUS");
    ASSERT_TRUE(program.recordBrowser());
  }

  void TearDown() override {
    stopVelto();
    second.terminate();
    if (!second.waitForFinished(5000)) second.kill();
    second.waitForFinished(5000);
    // The private bus's launcher ends after its session: once it has let go of the address.
    test::waitUntil(
        [&] {
          const auto address = test::rootProperty("AT_SPI_BUS");
          return !address || !address->contains(home.path().toUtf8());
        },
        5s);
    test::setRootProperty("AT_SPI_BUS", accessibilityBus);
  }

  // Ends Velto (its bus and keyring go with it).
  void stopVelto() {
    if (velto.state() == QProcess::NotRunning) return;
    QFile pid(home.filePath(QStringLiteral("velto.pid")));
    if (pid.open(QIODevice::ReadOnly)) {
      run(QStringLiteral("kill"), {QString::fromLatin1(pid.readAll().trimmed())});
    }
    if (!velto.waitForFinished(10000)) velto.kill();
    velto.waitForFinished(5000);
    output();
  }

  QStringList openedAddresses() const { return program.openedAddresses(); }

  void startVelto() { startInSession(velto, environment, u"velto.pid"_s); }

  // The program in a session bus of its own with the keyring, its process written to `pidFile`.
  void startInSession(QProcess& process, const QProcessEnvironment& variables,
                      const QString& pidFile, const QStringList& arguments = {}) {
    QProcessEnvironment inSession = variables;
    inSession.insert(QStringLiteral("VELTO_TEST_PID"), home.filePath(pidFile));
    process.setProcessEnvironment(inSession);
    const QString script = QStringLiteral(
        "printf velto-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null; "
        "echo $$ >\"$VELTO_TEST_PID\"; exec \"$0\" \"$@\"");
    process.start(QStringLiteral("dbus-run-session"),
                  QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                              script, QStringLiteral(VELTO_PROGRAM)} +
                      arguments);
    ASSERT_TRUE(process.waitForStarted(5000));
  }

  QString output() {
    collected += QString::fromUtf8(velto.readAllStandardOutput());
    collected += QString::fromUtf8(velto.readAllStandardError());
    return collected;
  }

  bool outputShows(const QString& line, std::chrono::milliseconds timeout = 20s) {
    return test::waitUntil([&] { return output().contains(line); }, timeout);
  }
  bool outputShows(const Log::Line& line, std::chrono::milliseconds timeout = 20s) {
    return outputShows(line.text, timeout);
  }

  // The sign-in view of the main window, once it is on the screen.
  QString signInWindow() {
    QString window;
    test::waitUntil(
        [&] {
          window = veltoWindows(kSignInSize).value(0);
          return !window.isEmpty();
        },
        20s);
    return window;
  }

  // Hands a link to the running Velto, as the desktop does with `velto <link>`.
  void handOver(const QString& link) {
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(VELTO_PROGRAM), {link});
    ASSERT_TRUE(second.waitForStarted(5000));
  }

  // The browser's part of a hosted sign-in: the form posted, the callback link it answers with.
  httplib::Result postForm(const std::string& path, const std::string& email,
                           const std::string& password) {
    httplib::Client client("127.0.0.1", standIn->port());
    const httplib::Params form{{"email", email}, {"password", password}};
    return client.Post(path, form);
  }

  // The link the page that answers an accepted form opens.
  static QString callbackLink(const httplib::Result& reply) {
    return reply ? toQ(standin::pages::callbackLinkIn(reply->body)) : QString();
  }

  // The browser's part of a sign-in on the page Velto opened: its form, with the redirect it came
  // with, posted with the test user's address and password; the link the answer opens.
  QString signInOnPage(const QUrl& page) {
    httplib::Client browser("127.0.0.1", standIn->port());
    const auto form =
        browser.Get((page.path() + u'?' + page.query(QUrl::FullyEncoded)).toStdString());
    if (!form || form->status != 200) return {};
    httplib::Params fields{{"email", StandIn::kTestUserEmail},
                           {"password", StandIn::kTestUserPassword}};
    const QUrlQuery query(page);
    if (query.hasQueryItem(u"redirect_to"_s)) {
      fields.emplace("redirect_to",
                     query.queryItemValue(u"redirect_to"_s, QUrl::FullyDecoded).toStdString());
    }
    return callbackLink(browser.Post(page.path().toStdString(), fields));
  }

  // The service restarted on the same address with new keys: it knows no earlier token.
  void restartStandIn() {
    const int port = standIn->port();
    const std::string anonKey = standIn->anonKey();
    standIn.reset();
    standIn = std::make_unique<StandIn>(StandIn::Options{.port = port, .anonKey = anonKey});
  }

  std::unique_ptr<StandIn> standIn = std::make_unique<StandIn>();
  test::ProgramHome program{*standIn};
  QTemporaryDir& home = program.home;
  QProcessEnvironment& environment = program.environment;
  QProcess velto;
  QProcess second;
  std::optional<QByteArray> accessibilityBus;
  QString collected;
};

// Where the sign-in view's buttons are, in its window (the right panel's column is centred).
constexpr QPoint kSignInButton{585, 340};

TEST_F(X11AccountTest, TheHostedSignInPageSignsInThroughItsCallbackLink) {
  startVelto();
  const QString window = signInWindow();
  ASSERT_FALSE(window.isEmpty()) << output().toStdString();
  click(window, kSignInButton);
  ASSERT_TRUE(test::waitUntil([&] { return !openedAddresses().isEmpty(); }, 10s))
      << output().toStdString();
  const QUrl page(openedAddresses().last());
  EXPECT_EQ(page.path(), QStringLiteral("/login"));

  // The browser shows the form; a wrong password is refused on the page itself.
  httplib::Client browser("127.0.0.1", standIn->port());
  const auto form = browser.Get(page.path().toStdString());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 200);
  EXPECT_NE(form->body.find("name=\"password\""), std::string::npos);
  const auto refused = postForm("/login", StandIn::kTestUserEmail, "wrong");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_NE(refused->body.find("Invalid login credentials"), std::string::npos);
  EXPECT_FALSE(refused->has_header("Location"));

  const auto accepted = postForm("/login", StandIn::kTestUserEmail, StandIn::kTestUserPassword);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->status, 200);
  const QString link = callbackLink(accepted);
  ASSERT_TRUE(link.startsWith(QStringLiteral("rizoder://auth#access_token=")))
      << link.toStdString();
  handOver(link);
  ASSERT_TRUE(outputShows(app_log::signedInByLink())) << output().toStdString();
  ASSERT_TRUE(outputShows(service_log::signedInAs(QStringLiteral("test@velto.invalid"))));
  // The sign-in gives way to onboarding.
  EXPECT_TRUE(test::waitUntil([] { return veltoWindows(kSignInSize).isEmpty(); }, 10s));
}

// The desktop's browser as xdg-open starts it, run as root: Chromium refuses to start with its
// sandbox on and ends at once. Velto tells it (in the sign-in view, from this line) and keeps
// the sign-in waiting for the page opened by hand.
TEST_F(X11AccountTest, ABrowserThatRefusesToRunAsRootIsTold) {
  const QString chromium = QStandardPaths::findExecutable(u"chromium"_s);
  if (chromium.isEmpty()) GTEST_SKIP() << "Chromium is not installed";
  if (::geteuid() != 0) GTEST_SKIP() << "Chromium runs when not root";
  QFile xdgOpen(home.filePath(u"bin/xdg-open"_s));
  ASSERT_TRUE(xdgOpen.open(QIODevice::WriteOnly | QIODevice::Truncate));
  xdgOpen.write(QStringLiteral("#!/bin/sh\necho \"$1\" >>\"$VELTO_TEST_OPENED\"\n"
                               "\"%1\" --user-data-dir=\"$HOME/chromium\" --no-first-run "
                               "\"$1\" || exit 4\n")
                    .arg(chromium)
                    .toUtf8());
  xdgOpen.close();
  startVelto();
  const QString window = signInWindow();
  ASSERT_FALSE(window.isEmpty()) << output().toStdString();
  click(window, kSignInButton);
  ASSERT_TRUE(outputShows(
      service_log::browserEndedAtOnce(u"Running as root without --no-sandbox is not supported."_s),
      30s))
      << output().toStdString();

  const auto accepted = postForm("/login", StandIn::kTestUserEmail, StandIn::kTestUserPassword);
  ASSERT_TRUE(accepted);
  handOver(callbackLink(accepted));
  EXPECT_TRUE(outputShows(app_log::signedInByLink())) << output().toStdString();
}

TEST_F(X11AccountTest, ASessionTheRestartedServiceRefusesEndsWithTheSignInSayingSo) {
  // Signed in through the hosted page; the session is in the keyring.
  startVelto();
  const QString window = signInWindow();
  ASSERT_FALSE(window.isEmpty()) << output().toStdString();
  click(window, kSignInButton);
  ASSERT_TRUE(test::waitUntil([&] { return !openedAddresses().isEmpty(); }, 10s))
      << output().toStdString();
  const auto accepted = postForm("/login", StandIn::kTestUserEmail, StandIn::kTestUserPassword);
  ASSERT_TRUE(accepted);
  handOver(callbackLink(accepted));
  ASSERT_TRUE(outputShows(service_log::onboardingLoaded(false))) << output().toStdString();
  second.waitForFinished(10000);

  // From the prompt window: its first requests (the library for its pickers) are refused, and
  // so is the renewal by the restarted service.
  restartStandIn();
  {
    test::TestEditor editor(QStringLiteral("<p>teh cat sat</p>"), 3);
    ASSERT_TRUE(editor.startAndWaitUntilActive());
    test::typeChord({XK_Control_L, XK_Shift_L}, XK_y);
    // The hot key began a capture of the editor's field.
    ASSERT_TRUE(outputShows(capture_log::readingTargetField())) << output().toStdString();
    ASSERT_TRUE(outputShows(service_log::sessionEnded({}))) << output().toStdString();
    EXPECT_TRUE(outputShows(service_log::signedOut()));
    EXPECT_TRUE(test::waitUntil([] { return !windowOfSizeShown(kPromptSize); }, 10s))
        << "the prompt window is left waiting";
    const QString signIn = signInWindow();
    ASSERT_FALSE(signIn.isEmpty()) << output().toStdString();
    // It shows on its own, so it leaves the keys with the editor the user typed in.
    EXPECT_TRUE(test::waitUntil([&] { return editor.isActive(); }, 5s))
        << "the keys went elsewhere: "
        << run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).toStdString()
        << " (the sign-in: " << signIn.toStdString() << ")";
    // The capture that the sign-in interrupted left the field as it was.
    ASSERT_TRUE(
        outputShows(capture_log::returning(0, 0).section(QStringLiteral(" (length"), 0, 0)));
    const auto state = editor.state();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->text, QStringLiteral("teh cat sat")) << output().toStdString();
  }

  // From the start: signed in again, Velto ends; the service restarts; the next start finds
  // the stored session refused and ends it.
  click(signInWindow(), kSignInButton);
  ASSERT_TRUE(test::waitUntil([&] { return openedAddresses().size() == 2; }, 10s));
  const auto again = postForm("/login", StandIn::kTestUserEmail, StandIn::kTestUserPassword);
  ASSERT_TRUE(again);
  collected.clear();
  handOver(callbackLink(again));
  ASSERT_TRUE(outputShows(service_log::onboardingLoaded(false))) << output().toStdString();
  stopVelto();
  restartStandIn();
  collected.clear();
  startVelto();
  ASSERT_TRUE(outputShows(service_log::signedInAs(QStringLiteral("test@velto.invalid"))))
      << output().toStdString();
  ASSERT_TRUE(outputShows(service_log::sessionEnded({}))) << output().toStdString();
  EXPECT_FALSE(signInWindow().isEmpty()) << output().toStdString();

  // Ended means gone from the keyring: the start after finds nobody signed in.
  stopVelto();
  collected.clear();
  startVelto();
  ASSERT_FALSE(signInWindow().isEmpty()) << output().toStdString();
  EXPECT_TRUE(outputShows(service_log::signedOut()));
  EXPECT_FALSE(output().contains(service_log::signedInAs({}).text)) << output().toStdString();
}

// The demo (its own instance) beside an installed Velto of the same user: a demo run against a
// fresh stand-in, whose refusal of the renewal ends a session, leaves the installed Velto's
// session in the keyring as it was; a demo started while the installed Velto runs is a Velto of
// its own, and the demo's links reach it, not the installed one.
TEST_F(X11AccountTest, TheDemoKeepsApartFromAnInstalledVelto) {
  // The installed Velto signs in: its session is in the keyring.
  startVelto();
  click(signInWindow(), kSignInButton);
  ASSERT_TRUE(test::waitUntil([&] { return !openedAddresses().isEmpty(); }, 10s))
      << output().toStdString();
  const auto accepted = postForm("/login", StandIn::kTestUserEmail, StandIn::kTestUserPassword);
  ASSERT_TRUE(accepted);
  handOver(callbackLink(accepted));
  ASSERT_TRUE(outputShows(service_log::onboardingLoaded(false))) << output().toStdString();
  second.waitForFinished(10000);
  stopVelto();

  // A demo run, against a fresh stand-in.
  restartStandIn();
  QProcessEnvironment demoEnvironment = environment;
  demoEnvironment.insert(u"VELTO_INSTANCE"_s, u"demo"_s);
  collected.clear();
  startInSession(velto, demoEnvironment, u"velto.pid"_s);
  ASSERT_FALSE(signInWindow().isEmpty()) << output().toStdString();
  EXPECT_TRUE(outputShows(service_log::signedOut()));
  EXPECT_FALSE(output().contains(service_log::signedInAs({}).text))
      << "the demo took the installed Velto's session: " << output().toStdString();
  stopVelto();

  // The installed Velto finds its session where it left it.
  collected.clear();
  startVelto();
  EXPECT_TRUE(outputShows(service_log::signedInAs(QStringLiteral("test@velto.invalid"))))
      << "the demo run ended the installed Velto's session: " << output().toStdString();

  // While it runs, the demo starts as a Velto of its own, and the demo's link goes to the demo.
  QProcess demo;
  startInSession(demo, demoEnvironment, u"demo.pid"_s);
  QString demoOutput;
  const auto demoShows = [&](const Log::Line& line) {
    return test::waitUntil(
        [&] {
          demoOutput +=
              QString::fromUtf8(demo.readAllStandardOutput() + demo.readAllStandardError());
          return demoOutput.contains(line.text);
        },
        20s);
  };
  EXPECT_TRUE(demoShows(service_log::signedOut()))
      << "the demo did not start beside the installed Velto: " << demoOutput.toStdString();
  // The demo's sign-in view (the installed Velto's main window shows onboarding).
  QFile demoPid(home.filePath(u"demo.pid"_s));
  ASSERT_TRUE(demoPid.open(QIODevice::ReadOnly));
  const QString demoProcess = QString::fromLatin1(demoPid.readAll().trimmed());
  QString demoWindow;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        for (const QString& window : veltoWindows(kSignInSize)) {
          if (run(u"xdotool"_s, {u"getwindowpid"_s, window}).trimmed() == demoProcess) {
            demoWindow = window;
          }
        }
        return !demoWindow.isEmpty();
      },
      20s));
  const qsizetype asked = openedAddresses().size();
  click(demoWindow, kSignInButton);
  ASSERT_TRUE(test::waitUntil([&] { return openedAddresses().size() > asked; }, 10s))
      << demoOutput.toStdString();
  // The browser gets the user's environment, none of what makes Velto the demo.
  const QProcessEnvironment opened = program.openedEnvironment();
  EXPECT_EQ(opened.value(u"HOME"_s), home.path());
  for (const QString& own : {u"VELTO_INSTANCE"_s, u"VELTO_CONFIG"_s}) {
    EXPECT_FALSE(opened.contains(own)) << own.toStdString() << " reached the browser";
  }
  const QString demoSignIn = signInOnPage(QUrl(openedAddresses().last()));
  ASSERT_FALSE(demoSignIn.isEmpty());
  second.setProcessEnvironment(demoEnvironment);
  second.start(QStringLiteral(VELTO_PROGRAM), {demoSignIn});
  ASSERT_TRUE(second.waitForStarted(5000));
  EXPECT_TRUE(demoShows(app_log::signedInByLink())) << demoOutput.toStdString();
  second.waitForFinished(10000);
  EXPECT_FALSE(output().contains(app_log::signedInByLink().text))
      << "the installed Velto took the demo's link: " << output().toStdString();

  run(u"kill"_s, {demoProcess});
  if (!demo.waitForFinished(10000)) demo.kill();
  demo.waitForFinished(5000);
}

// The installed Velto and a demo run (with its link handler, scripts/with-link-handler) on one
// desktop: each signs in through a link given to the other's program for Velto's links, and the
// link reaches the Velto that asked for it. The demo's handler, left behind by a kill -9 of its
// run, still gives the installed Velto its link, and starts no Velto for a link of the demo.
TEST_F(X11AccountTest, EachVeltoSignsInThroughTheOthersLinkHandler) {
  startVelto();
  ASSERT_FALSE(signInWindow().isEmpty()) << output().toStdString();

  // The demo as scripts/run-demo starts it: the handler is the run's, as the desktop has none.
  QProcess demoRun;
  QProcessEnvironment demoEnvironment = environment;
  demoEnvironment.insert(u"VELTO_INSTANCE"_s, u"demo"_s);
  demoEnvironment.insert(u"VELTO_AUTOSTART_DIR"_s, home.filePath(u"demo/autostart"_s));
  demoEnvironment.insert(u"VELTO_TEST_PID"_s, home.filePath(u"demo.pid"_s));
  demoRun.setProcessEnvironment(demoEnvironment);
  demoRun.setProcessChannelMode(QProcess::MergedChannels);
  demoRun.start(
      QStringLiteral(VELTO_LINK_HANDLER_SCRIPT),
      {QStringLiteral(VELTO_PROGRAM), u"--"_s, u"dbus-run-session"_s, u"--"_s, u"sh"_s, u"-c"_s,
       u"printf velto-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null; "
       "echo $$ >\"$VELTO_TEST_PID\"; exec \"$0\""_s,
       QStringLiteral(VELTO_PROGRAM)});
  ASSERT_TRUE(demoRun.waitForStarted(5000));
  // A test that stops half-way leaves no demo behind.
  const auto endDemo = qScopeGuard([&] {
    QFile pid(home.filePath(u"demo.pid"_s));
    if (pid.open(QIODevice::ReadOnly))
      run(u"kill"_s, {QString::fromLatin1(pid.readAll().trimmed())});
    demoRun.terminate();
    if (!demoRun.waitForFinished(10000)) demoRun.kill();
  });
  QString demoOutput;
  const auto demoShows = [&](const Log::Line& line) {
    return test::waitUntil(
        [&] {
          demoOutput += QString::fromUtf8(demoRun.readAll());
          return demoOutput.contains(line.text);
        },
        20s);
  };
  ASSERT_TRUE(demoShows(service_log::signedOut())) << demoOutput.toStdString();
  // The program the desktop starts for Velto's links while the demo runs.
  QFile entry(home.filePath(u"data/applications/velto-demo-links.desktop"_s));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << demoOutput.toStdString();
  const QString demoHandler = QString::fromUtf8(entry.readAll())
                                  .section(u"\nExec="_s, 1)
                                  .section(u'\n', 0, 0)
                                  .section(u" %u"_s, 0, 0);
  ASSERT_FALSE(demoHandler.isEmpty());
  const auto giveTo = [&](const QString& handler, const QString& link) {
    QProcess desktop;  // what the desktop starts: the user's environment, none of Velto's own
    QProcessEnvironment user = environment;
    for (const QString& own : {u"VELTO_CONFIG"_s, u"VELTO_INSTANCE"_s})
      user.remove(own);
    desktop.setProcessEnvironment(user);
    desktop.start(handler, {link});
    desktop.waitForFinished(20000);
    return desktop.exitStatus() == QProcess::NormalExit ? desktop.exitCode() : -1;
  };
  const auto windowOf = [&](const QString& pidFile) {
    QString found;
    test::waitUntil(
        [&] {
          // Read each time: a Velto started again writes its file when it runs.
          QFile pid(home.filePath(pidFile));
          const QString process =
              pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed() : QString();
          for (const QString& window : veltoWindows(kSignInSize)) {
            if (run(u"xdotool"_s, {u"getwindowpid"_s, window}).trimmed() == process) {
              found = window;
            }
          }
          return !found.isEmpty();
        },
        20s);
    return found;
  };
  // Signs in on the page the Velto's button opened, as the browser does: its callback link.
  const auto signInOnThePage = [&](const QString& window) {
    const qsizetype asked = openedAddresses().size();
    click(window, kSignInButton);
    if (!test::waitUntil([&] { return openedAddresses().size() > asked; }, 10s)) return QString();
    return signInOnPage(QUrl(openedAddresses().last()));
  };

  // The demo signs in; its link goes to the installed Velto's program (velto.desktop: `velto %u`).
  const QString demoLink = signInOnThePage(windowOf(u"demo.pid"_s));
  ASSERT_TRUE(demoLink.startsWith(u"rizoder://auth?instance=demo#access_token="_s))
      << demoLink.toStdString() << demoOutput.toStdString();
  EXPECT_EQ(giveTo(QStringLiteral(VELTO_PROGRAM), demoLink), 0);
  EXPECT_TRUE(demoShows(app_log::signedInByLink())) << demoOutput.toStdString();

  // The installed Velto signs in; its link goes to the demo's handler.
  const QString installedLink = signInOnThePage(windowOf(u"velto.pid"_s));
  ASSERT_TRUE(installedLink.startsWith(u"rizoder://auth#access_token="_s))
      << installedLink.toStdString() << output().toStdString();
  EXPECT_EQ(giveTo(demoHandler, installedLink), 0);
  EXPECT_TRUE(outputShows(app_log::signedInByLink())) << output().toStdString();
  EXPECT_FALSE(demoOutput.contains(app_log::signInLinkIgnored().text)) << demoOutput.toStdString();
  EXPECT_FALSE(output().contains(app_log::signInLinkIgnored().text)) << output().toStdString();

  // The demo run is killed: its handler stays the desktop's program for the links.
  QFile demoPid(home.filePath(u"demo.pid"_s));
  ASSERT_TRUE(demoPid.open(QIODevice::ReadOnly));
  run(u"kill"_s, {u"-9"_s, QString::number(demoRun.processId()),
                  QString::fromLatin1(demoPid.readAll().trimmed())});
  ASSERT_TRUE(demoRun.waitForFinished(10000));
  ASSERT_TRUE(entry.exists()) << "the killed run cleaned up after all";

  // The installed Velto, signed out (a keyring in a new data folder), signs in again through the
  // left-over handler; a link of the demo, which no longer runs, starts no Velto.
  stopVelto();
  environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data-again"_s));
  collected.clear();
  startVelto();
  const QString again = signInOnThePage(windowOf(u"velto.pid"_s));
  ASSERT_TRUE(again.startsWith(u"rizoder://auth#access_token="_s)) << output().toStdString();
  EXPECT_EQ(giveTo(demoHandler, again), 0);
  EXPECT_TRUE(outputShows(app_log::signedInByLink())) << output().toStdString();
  EXPECT_EQ(giveTo(demoHandler, demoLink), 1) << "a link of the ended demo started a Velto";

  // At the installed Velto's program, the ended demo's link reaches the installed Velto only as
  // a link it does not use; also when it starts the installed Velto.
  EXPECT_EQ(giveTo(QStringLiteral(VELTO_PROGRAM), demoLink), 0);
  const Log::Line notUsed = app_log::linkForAnotherVelto(u"rizoder://auth"_s);
  EXPECT_TRUE(outputShows(notUsed)) << output().toStdString();
  stopVelto();
  collected.clear();
  startInSession(velto, environment, u"velto.pid"_s, {demoLink});
  EXPECT_TRUE(outputShows(notUsed)) << output().toStdString();
  EXPECT_TRUE(outputShows(service_log::signedInAs(QStringLiteral("test@velto.invalid"))));
}

// Real browsers on the stand-in's pages, started as the user's would be while the demo runs:
// through the demo's link handler script, in the user's XDG folders, each with a profile of its
// own that allows the stand-in to open Velto's links without asking (what a user answers once).
class X11BrowserSignInTest : public X11AccountTest {
 protected:
  struct Browser {
    QString program;
    QStringList arguments;  // the page's address follows
  };

  // The handler's desktop entry and association while the script runs (absent before and after).
  QString handlerEntry() const {
    return home.filePath(QStringLiteral("data/applications/velto-demo-links.desktop"));
  }
  QString associations() const { return home.filePath(QStringLiteral("config/mimeapps.list")); }

  std::optional<Browser> chromium() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (program.isEmpty()) return std::nullopt;
    const QString profile = home.filePath(QStringLiteral("chromium"));
    QDir().mkpath(profile + QStringLiteral("/Default"));
    QFile preferences(profile + QStringLiteral("/Default/Preferences"));
    if (!preferences.open(QIODevice::WriteOnly)) return std::nullopt;
    preferences.write(QStringLiteral(R"({"protocol_handler":{"allowed_origin_protocol_pairs":)"
                                     R"({"%1":{"rizoder":true}}}})")
                          .arg(toQ(standIn->baseUrl()))
                          .toUtf8());
    QStringList arguments{u"--user-data-dir="_s + profile, u"--no-first-run"_s,
                          u"--no-default-browser-check"_s, u"--password-store=basic"_s,
                          u"--disable-gpu"_s};
    // Its sandbox cannot run as root (containers, CI).
    if (::geteuid() == 0) arguments.append(u"--no-sandbox"_s);
    return Browser{program, arguments};
  }

  std::optional<Browser> firefox() {
    QString program = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    if (program.isEmpty()) program = QStandardPaths::findExecutable(QStringLiteral("firefox"));
    if (program.isEmpty()) return std::nullopt;
    const QString profile = home.filePath(QStringLiteral("firefox"));
    QDir().mkpath(profile);
    QFile prefs(profile + QStringLiteral("/user.js"));
    QFile handlers(profile + QStringLiteral("/handlers.json"));
    if (!prefs.open(QIODevice::WriteOnly) || !handlers.open(QIODevice::WriteOnly)) {
      return std::nullopt;
    }
    prefs.write(R"(user_pref("security.external_protocol_requires_permission", false);
user_pref("network.protocol-handler.external.rizoder", true);
user_pref("network.protocol-handler.warn-external.rizoder", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("browser.aboutwelcome.enabled", false);
)");
    // 4: the desktop's program for the scheme, without asking.
    handlers.write(R"({"defaultHandlersVersion":{},"mimeTypes":{},)"
                   R"("schemes":{"rizoder":{"action":4,"ask":false}}})");
    return Browser{program, {u"--no-remote"_s, u"--profile"_s, profile, u"-new-instance"_s}};
  }

  // The browser opens the page Velto asked for, through the demo's handler script, with the
  // user's PATH (the real xdg-open) and folders.
  void openInBrowser(const Browser& browser, const QString& page) {
    QProcessEnvironment user = environment;
    user.insert(u"PATH"_s, QProcessEnvironment::systemEnvironment().value(u"PATH"_s));
    browserRun.setProcessEnvironment(user);
    browserRun.setProcessChannelMode(QProcess::MergedChannels);
    browserRun.start(QStringLiteral(VELTO_LINK_HANDLER_SCRIPT),
                     QStringList{QStringLiteral(VELTO_PROGRAM), u"--"_s, browser.program} +
                         browser.arguments + QStringList{page});
    ASSERT_TRUE(browserRun.waitForStarted(5000));
  }

  // Types into the page's form, once the browser shows it: the address has the focus.
  void submitForm(const QString& title, const QString& email, const QString& password) {
    QString window;
    ASSERT_TRUE(test::waitUntil(
        [&] {
          window = run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, title})
                       .section(u'\n', 0, 0);
          return !window.isEmpty();
        },
        60s))
        << "the browser did not show the page: "
        << QString::fromUtf8(browserRun.readAll()).toStdString();
    run(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
    run(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"40"_s, email});
    run(u"xdotool"_s, {u"key"_s, u"Tab"_s});
    run(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"40"_s, password});
    run(u"xdotool"_s, {u"key"_s, u"Return"_s});
  }

  // The process of the window that has the keys.
  static QString activeProcess() {
    return run(u"xdotool"_s, {u"getactivewindow"_s, u"getwindowpid"_s}).trimmed();
  }

  QString veltoProcess() const {
    QFile pid(home.filePath(QStringLiteral("velto.pid")));
    return pid.open(QIODevice::ReadOnly) ? QString::fromLatin1(pid.readAll().trimmed()) : QString();
  }

  // Starts Velto as the demo does, opens the page its button asks for in the browser, and signs
  // in there; the link comes back through the handler, and Velto's window comes forward.
  void signInThroughBrowser(const std::optional<Browser>& browser, QPoint button,
                            const QString& path, const QString& title, const QString& email,
                            const QString& password) {
    if (!browser) GTEST_SKIP() << "the browser is not installed";
    const QString demoAutostart = home.filePath(u"demo/autostart"_s);
    environment.insert(u"VELTO_AUTOSTART_DIR"_s, demoAutostart);
    startVelto();
    const QString window = signInWindow();
    ASSERT_FALSE(window.isEmpty()) << output().toStdString();

    // The demo's login item stays in its own folder; what Velto starts gets the user's.
    EXPECT_TRUE(outputShows(app_log::loginItemEnabled())) << output().toStdString();
    EXPECT_TRUE(QFile::exists(demoAutostart + u"/velto.desktop"_s));
    EXPECT_FALSE(QFile::exists(home.filePath(u"config/autostart/velto.desktop"_s)))
        << "the demo's login item went into the user's session";

    click(window, button);
    ASSERT_TRUE(test::waitUntil([&] { return !openedAddresses().isEmpty(); }, 10s))
        << output().toStdString();
    const QUrl page(openedAddresses().last());
    EXPECT_EQ(page.path(), path);
    const QProcessEnvironment opened = program.openedEnvironment();
    EXPECT_EQ(opened.value(u"XDG_CONFIG_HOME"_s), home.filePath(u"config"_s));
    EXPECT_EQ(opened.value(u"XDG_DATA_HOME"_s), home.filePath(u"data"_s));
    for (const QString& own : {u"VELTO_CONFIG"_s, u"VELTO_AUTOSTART_DIR"_s}) {
      EXPECT_FALSE(opened.contains(own)) << own.toStdString() << " reached the browser";
    }

    ASSERT_FALSE(QFile::exists(handlerEntry()));
    openInBrowser(*browser, page.toString());
    submitForm(title, email, password);
    ASSERT_TRUE(outputShows(app_log::signedInByLink(), 60s))
        << output().toStdString() << QString::fromUtf8(browserRun.readAll()).toStdString();
    EXPECT_TRUE(outputShows(service_log::signedInAs(email)));
    EXPECT_TRUE(QFile::exists(handlerEntry()));
    // The main window, not the browser, has the keys.
    EXPECT_TRUE(test::waitUntil([&] { return activeProcess() == veltoProcess(); }, 10s))
        << "the keys stay with process " << activeProcess().toStdString() << ", Velto is "
        << veltoProcess().toStdString();

    // The demo ends with a signal: the browser and the handler go; nothing of it is left.
    browserRun.terminate();
    ASSERT_TRUE(browserRun.waitForFinished(30000));
    EXPECT_FALSE(QFile::exists(handlerEntry()));
    EXPECT_FALSE(QFile::exists(associations()));
  }

  void TearDown() override {
    if (browserRun.state() != QProcess::NotRunning) {
      browserRun.terminate();
      if (!browserRun.waitForFinished(30000)) browserRun.kill();
    }
    X11AccountTest::TearDown();
  }

  QProcess browserRun;
};

// Where the sign-in view's "Sign up" is: one button and a gap above "Sign in".
constexpr QPoint kSignUpButton{585, 292};

TEST_F(X11BrowserSignInTest, ChromiumSignsInOnTheHostedPageAndTheLinkReachesVelto) {
  signInThroughBrowser(chromium(), kSignInButton, u"/login"_s, u"Sign in to Velto"_s,
                       toQ(StandIn::kTestUserEmail), toQ(StandIn::kTestUserPassword));
}

TEST_F(X11BrowserSignInTest, FirefoxSignsUpOnTheHostedPageAndTheLinkReachesVelto) {
  signInThroughBrowser(firefox(), kSignUpButton, u"/signup"_s, u"Create your Velto account"_s,
                       u"newcomer@velto.invalid"_s, u"secret1"_s);
}

}  // namespace
}  // namespace velto
