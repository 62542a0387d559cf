#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "AccountFixture.h"
#include "Artifacts.h"
#include "FakeScheduler.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "data/VoiceManager.h"
#include "platform/sim/FakeWebPage.h"
#include "platform/sim/SimAppearanceMonitor.h"
#include "ui/Palette.h"
#include "workspace/LogLines.h"
#include "workspace/WebEngineModule.h"
#include "workspace/WebViewStore.h"
#include "workspace/WindowOpener.h"
#include "workspace/WorkspacePageView.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

class RecordingWindowOpener final : public WindowOpener {
 public:
  void open(const QString& id) override { opened.append(id); }
  QStringList opened;
};

QCoro::Task<Result<>> replyNull(BridgeCall call) {
  call.reply(QJsonValue(QJsonValue::Null));
  co_return Result<>();
}

// The workspace over a page without an engine; the managers behind the events are real (nobody
// signed in).
class WorkspaceViewTest : public test::AccountFixture {
 protected:
  void SetUp() override {
    launchAccount();
    waitUntilRestored();
    voices = std::make_unique<VoiceManager>(*backend, *account, notifications);
  }

  WorkspaceServices services() {
    WorkspaceServices services{appearance, notifications, browser, {*voices}};
    services.scheduler = &scheduler;
    services.installMethods = [](BridgeDispatcher& bridge) {
      bridge.addMethod(u"app.ping"_s, replyNull);
    };
    return services;
  }

  // Shown, with its engine started (on the turn after its first frame).
  std::unique_ptr<WorkspacePageView> makeView(const WorkspaceServices& with) {
    auto view = std::make_unique<WorkspacePageView>(
        [this] { return Result<WebPageFactory*>(&engine); }, with, windows);
    start(*view);
    return view;
  }

  static void start(WorkspacePageView& view) {
    view.show();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return view.webViewStore() ||
                 view.findChild<QLabel*>(u"workspace-unavailable-reason"_s) != nullptr;
        },
        10000))
        << "the engine was not started";
  }

  FakeWebPage& page() { return *engine.page(); }

  // The scripts run since the given count.
  QStringList scriptsFrom(qsizetype first) { return page().scripts().mid(first); }

  SimAppearanceMonitor appearance;
  NotificationCenter notifications;
  test::FakeScheduler scheduler;
  FakeWebPageFactory engine;
  RecordingWindowOpener windows;
  std::unique_ptr<VoiceManager> voices;
};

const QString kLightMessage =
    uR"(    window.postMessage({"payload":{"isDarkMode":false},"type":"appearanceChanged"}, '*');)"_s;
const QString kDarkMessage =
    uR"(    window.postMessage({"payload":{"isDarkMode":true},"type":"appearanceChanged"}, '*');)"_s;

TEST_F(WorkspaceViewTest, LoadsTheAppPageAndFollowsTheAppearance) {
  auto view = makeView(services());
  EXPECT_EQ(view->minimumSize(), QSize(800, 400));
  EXPECT_EQ(view->layout()->itemAt(0)->widget(), page().widget());
  EXPECT_EQ(page().options().appUrlPrefix, u"qrc:/workspace-page/"_s);
  EXPECT_EQ(page().options().background, QColor(Qt::transparent));
  EXPECT_EQ(page().loads(), QList<QUrl>{QUrl(u"qrc:/workspace-page/index.html"_s)});
  ASSERT_EQ(page().userScripts().size(), 1);
  const WebUserScript style = page().userScripts().first();
  EXPECT_EQ(style.source,
            u"    var style = document.createElement('style');\n    style.innerHTML = `"
            "    body { \n        overflow: hidden !important; \n        margin: 0 !important; \n"
            "        padding: 0 !important; \n        height: 100vh !important;\n    }\n"
            "    html { \n        overflow: hidden !important; \n        height: 100% !important;\n"
            "    }`;\n    document.head.appendChild(style);"_s);
  EXPECT_EQ(style.injection, WebUserScript::Injection::documentReady);
  EXPECT_TRUE(style.mainFrameOnly);
  // Sent once while the page loads, where nobody hears it.
  EXPECT_EQ(page().scripts(), QStringList{kLightMessage});

  page().finishLoad();
  EXPECT_TRUE(log.contains(workspace_log::pageLoaded()));
  EXPECT_EQ(scriptsFrom(1), QStringList{u"    window.__INITIAL_DARK_MODE__ = false;"_s});

  appearance.setAppearance(Appearance::dark);
  appearance.setAppearance(Appearance::light);
  EXPECT_EQ(scriptsFrom(2), (QStringList{kDarkMessage, kLightMessage}));

  // After every finished load, in the appearance of the moment.
  appearance.setAppearance(Appearance::dark);
  page().finishLoad();
  EXPECT_EQ(page().scripts().last(), u"    window.__INITIAL_DARK_MODE__ = true;"_s);

  // The ready signal is answered with the appearance, at once.
  const qsizetype before = page().scripts().size();
  page().postFromPage(uR"({"type":"reactReady"})"_s);
  EXPECT_EQ(scriptsFrom(before), QStringList{kDarkMessage});
  EXPECT_EQ(page().loads().size(), 1) << "the page is never loaded again";
}

// The page takes a moment to paint: the loading state shows from the view's first frame until
// the page has loaded and heard its appearance, or its load failed.
TEST_F(WorkspaceViewTest, ShowsTheLoadingStateUntilThePageHasLoaded) {
  for (const bool loads : {true, false}) {
    SCOPED_TRACE(loads ? "a load" : "a failed load");
    auto view = makeView(services());
    view->resize(900, 500);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QWidget* loading = view->loadingView();
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->isVisible());
    EXPECT_EQ(loading->geometry(), view->rect());
    const auto* text = loading->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), u"Loading…"_s);
    if (loads) {
      for (const Appearance look : {Appearance::light, Appearance::dark}) {
        ui::Palette::setCurrent(look);
        EXPECT_TRUE(test::saveArtifact(view->grab().toImage(), look == Appearance::dark
                                                                   ? u"workspace-loading-dark"_s
                                                                   : u"workspace-loading-light"_s));
      }
      ui::Palette::setCurrent(Appearance::light);
    }
    // A larger window: it still covers the page.
    view->resize(1200, 700);
    EXPECT_EQ(loading->geometry(), view->rect());

    page().finishLoad(loads, loads ? QString() : u"net::ERR_FAILED"_s);
    // Loaded, it stays until the page has its appearance (the script's answer, a turn later).
    if (loads) {
      EXPECT_TRUE(loading->isVisible());
    }
    test::runQueued();
    EXPECT_FALSE(loading->isVisible());
  }
}

// Starting the engine holds the program for a moment (its module loads, its first page is
// made). By then the window already shows the loading state: the user never sees a blank or
// stale window meanwhile. A view never shown starts no engine.
TEST_F(WorkspaceViewTest, TheLoadingStateIsOnTheScreenBeforeTheEngineStarts) {
  for (const Appearance look : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(look == Appearance::dark ? "dark" : "light");
    ui::Palette::setCurrent(look);
    QWidget window;  // the main window, with the workspace as its content
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    std::optional<QImage> onScreen;
    QPointer<WorkspacePageView> view;
    const auto source = [&]() -> Result<WebPageFactory*> {
      // What the window system shows of the window at the moment the engine is asked for.
      onScreen = view && view->isVisible() ? view->screen()->grabWindow(window.winId()).toImage()
                                           : QImage();
      return &engine;
    };
    view = new WorkspacePageView(source, services(), windows);
    layout->addWidget(view);
    // The view asks for the engine on the turn after it is painted: two turns, for a paint
    // queued on its making and the start that paint would queue.
    test::runQueued();
    test::runQueued();
    EXPECT_FALSE(onScreen) << "the engine started before the view was shown";
    EXPECT_EQ(view->webViewStore(), nullptr);

    window.resize(900, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->webViewStore() != nullptr; }, 10000));
    ASSERT_TRUE(onScreen);
    ASSERT_FALSE(onScreen->isNull()) << "the engine started before anything was drawn";
    const QImage frame = onScreen->convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(test::saveArtifact(frame, look == Appearance::dark
                                              ? u"workspace-first-frame-dark"_s
                                              : u"workspace-first-frame-light"_s));
    ASSERT_EQ(frame.size(), QSize(900, 500));
    // The app background all round, and the spinner and "Loading…" in the middle.
    const QRgb background = ui::Palette::color(ui::PaletteColor::appBackgroundColor).rgb();
    for (const QPoint corner : {QPoint(2, 2), QPoint(897, 2), QPoint(2, 497), QPoint(897, 497)})
      EXPECT_EQ(frame.pixel(corner), background) << corner.x() << "," << corner.y();
    int drawn = 0;
    for (int y = 230; y < 270; ++y) {
      for (int x = 350; x < 550; ++x)
        drawn += frame.pixel(x, y) != background ? 1 : 0;
    }
    EXPECT_GT(drawn, 50) << "no loading state in the first frame";
    EXPECT_NE(view->webViewStore(), nullptr);
    EXPECT_TRUE(view->loadingView()->isVisible()) << "it stays until the page has loaded";
  }
  ui::Palette::setCurrent(Appearance::light);
}

TEST_F(WorkspaceViewTest, AnswersOnlyTheAppPageAndOnlyWhileItShows) {
  auto view = makeView(services());
  page().finishLoad();
  const qsizetype before = page().scripts().size();

  page().postFromPage(uR"({"method":"app.ping","id":"r1"})"_s);
  EXPECT_EQ(scriptsFrom(before), QStringList()) << "answers go out on a later turn";
  scheduler.runPending();
  EXPECT_EQ(scriptsFrom(before),
            QStringList{uR"(window.postMessage({"id":"r1","result":null}, '*');)"_s});

  // Another document's messages are not heard.
  page().postFromPage(uR"({"method":"app.ping","id":"r2"})"_s, QUrl(u"https://example.com/"_s));
  page().postFromPage(uR"({"method":"app.ping","id":"r3"})"_s, QUrl(u"qrc:/other/index.html"_s));
  scheduler.runPending();
  EXPECT_EQ(page().scripts().size(), before + 1);

  // An answer due after the app's page has gone is not delivered to the one shown instead.
  page().postFromPage(uR"({"method":"app.ping","id":"r4"})"_s);
  page().setHtml(u"<p>elsewhere</p>"_s, QUrl(u"https://example.com/"_s));
  scheduler.runPending();
  appearance.setAppearance(Appearance::dark);
  EXPECT_EQ(page().scripts().size(), before + 1);
}

TEST_F(WorkspaceViewTest, ReportsFailuresOfLoadsAndScripts) {
  auto view = makeView(services());
  page().failScripts(u"ReferenceError: nothing is defined"_s);
  page().finishLoad();
  page().postFromPage(uR"({"method":"app.ping","id":"r1"})"_s);
  scheduler.runPending();
  appearance.setAppearance(Appearance::dark);
  page().finishLoad(false, u"net::ERR_FILE_NOT_FOUND"_s);
  test::runQueued();
  const QString failure = u"ReferenceError: nothing is defined"_s;
  const QList<Log::Line> logged = log.entries();
  EXPECT_EQ(logged.count(workspace_log::pageLoaded()), 1);
  EXPECT_EQ(logged.count(workspace_log::pageNotLoaded(u"net::ERR_FILE_NOT_FOUND"_s)), 1);
  EXPECT_EQ(logged.count(workspace_log::darkModeNotInjected(failure)), 1);
  // The reply to the ping, and the appearance.
  EXPECT_EQ(logged.count(workspace_log::messageNotSent(failure)), 2);
}

TEST_F(WorkspaceViewTest, AMissingPageIsNotLoaded) {
  WorkspaceServices without = services();
  without.pageFile = u":/workspace-page/missing.html"_s;
  auto view = makeView(without);
  EXPECT_TRUE(page().loads().isEmpty());
  EXPECT_TRUE(page().scripts().isEmpty());
}

TEST_F(WorkspaceViewTest, LinksLeaveOnlyThroughTheAllowList) {
  auto view = makeView(services());
  const QStringList allowed = {u"https://example.com/a?b"_s, u"http://example.com"_s,
                               u"mailto:a@example.com"_s};
  const QStringList refused = {u"javascript:alert(1)"_s, u"file:///etc/passwd"_s, u"https://"_s,
                               u"rizoder://auth#access_token=x&refresh_token=y"_s};
  for (const QString& url : allowed + refused) {
    page().followLink(QUrl(url));
  }
  EXPECT_EQ(browser.requestedUrls(),
            (QList<QUrl>{QUrl(u"https://example.com/a?b"_s), QUrl(u"http://example.com"_s),
                         QUrl(u"mailto:a@example.com"_s)}));
  for (const QString& url : allowed + refused) {
    EXPECT_EQ(log.contains(workspace_log::linkRefused(Log::redactUrl(QUrl(url)))),
              refused.contains(url))
        << url.toStdString();
  }
  EXPECT_FALSE(log.lines().join(u'\n').contains(u"access_token=x"_s));
}

TEST_F(WorkspaceViewTest, OpensThePermissionsWindowWhileItExists) {
  auto view = makeView(services());
  notifications.post(u"OpenPermissionsWindow"_s, u"anyone"_s);
  EXPECT_EQ(windows.opened, QStringList{u"permissions-manager"_s});

  view.reset();
  EXPECT_EQ(engine.page(), nullptr) << "the store and its page go with the view";
  notifications.post(u"OpenPermissionsWindow"_s);
  EXPECT_EQ(windows.opened.size(), 1);
}

// An environment variable set (or removed) for one scope, as it was after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<QByteArray> value)
      : name_(name),
        before_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
    value ? qputenv(name, *value) : qunsetenv(name);
  }
  ~ScopedVariable() { before_ ? qputenv(name_, *before_) : qunsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> before_;
};

// As root with its sandbox on, the engine ends the whole process as it starts: the module is not
// loaded then, and the workspace says why. Told to run without the sandbox, it is loaded.
TEST_F(WorkspaceViewTest, AsRootTheEngineIsNotStartedWithItsSandbox) {
  if (::geteuid() != 0) GTEST_SKIP() << "only as root";
  const QString missing = u"/nonexistent/velto_webengine.so"_s;
  const QString refusal =
      u"Velto runs as root, where the web engine's sandbox cannot run. To run the workspace "
      "without it, start Velto with QTWEBENGINE_DISABLE_SANDBOX=1."_s;
  {
    ScopedVariable sandbox("QTWEBENGINE_DISABLE_SANDBOX", std::nullopt);
    ScopedVariable flags("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    EXPECT_EQ(WebEngineModule::sandboxRefusal(), refusal);
    WebEngineModule module({missing});
    WorkspacePageView view([&module] { return module.factory(); }, services(), windows);
    start(view);
    EXPECT_EQ(view.webViewStore(), nullptr);
    EXPECT_TRUE(log.contains(workspace_log::pageNotLoaded(refusal)));
    const auto* notice = view.findChild<QLabel*>(u"workspace-unavailable-reason"_s);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), refusal);
    view.resize(800, 400);
    for (const Appearance look : {Appearance::light, Appearance::dark}) {
      ui::Palette::setCurrent(look);
      EXPECT_TRUE(test::saveArtifact(view.grab().toImage(), look == Appearance::dark
                                                                ? u"workspace-as-root-dark"_s
                                                                : u"workspace-as-root-light"_s));
    }
    ui::Palette::setCurrent(Appearance::light);
  }
  const std::pair<const char*, QByteArray> told[] = {
      {"QTWEBENGINE_DISABLE_SANDBOX", "1"},
      {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox"},
  };
  for (const auto& [name, value] : told) {
    SCOPED_TRACE(name);
    ScopedVariable sandbox("QTWEBENGINE_DISABLE_SANDBOX", std::nullopt);
    ScopedVariable flags("QTWEBENGINE_CHROMIUM_FLAGS", std::nullopt);
    ScopedVariable set(name, value);
    EXPECT_EQ(WebEngineModule::sandboxRefusal(), std::nullopt);
    WebEngineModule module({missing});
    const auto factory = module.factory();
    ASSERT_FALSE(factory);
    EXPECT_TRUE(factory.error().description().startsWith(u"the web engine module was not found"_s));
  }
}

TEST_F(WorkspaceViewTest, WithoutTheEngineTheWorkspaceSaysSo) {
  ScopedVariable sandbox("QTWEBENGINE_DISABLE_SANDBOX", "1");  // as root too
  WebEngineModule missing({u"/nonexistent/velto_webengine.so"_s});
  WorkspacePageView view([&missing] { return missing.factory(); }, services(), windows);
  start(view);
  EXPECT_EQ(view.webViewStore(), nullptr);
  EXPECT_TRUE(
      log.contains(workspace_log::pageNotLoaded(u"the web engine module was not found (looked for "
                                                "/nonexistent/velto_webengine.so)"_s)));
  const auto* notice = view.findChild<QLabel*>();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), u"The workspace could not be started."_s);

  // Still there when asked again.
  notifications.post(u"OpenPermissionsWindow"_s);
  EXPECT_EQ(windows.opened, QStringList{u"permissions-manager"_s});

  view.resize(800, 400);
  for (const Appearance look : {Appearance::light, Appearance::dark}) {
    ui::Palette::setCurrent(look);
    EXPECT_TRUE(test::saveArtifact(view.grab().toImage(), look == Appearance::dark
                                                              ? u"workspace-unavailable-dark"_s
                                                              : u"workspace-unavailable-light"_s));
  }
  ui::Palette::setCurrent(Appearance::light);
}

}  // namespace
}  // namespace velto
