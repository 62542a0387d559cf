// The workspace on the real web engine module, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoroSignal>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "AccountFixture.h"
#include "Artifacts.h"
#include "TestSupport.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "data/VoiceManager.h"
#include "platform/sim/SimAppearanceMonitor.h"
#include "ui/Palette.h"
#include "workspace/BridgeEvents.h"
#include "workspace/LogLines.h"
#include "workspace/WebEngineModule.h"
#include "workspace/WebViewStore.h"
#include "workspace/WindowOpener.h"
#include "workspace/WorkspacePageView.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// A page at the app's address that only sends the ready signal, so the bridge's own messages
// are all these tests see.
const QString kBarePage = u":/workspace-page/bare/index.html"_s;

// Records the window ids the workspace asks to open, instead of opening any window.
class RecordingWindowOpener final : public WindowOpener {
 public:
  void open(const QString& id) override { opened.append(id); }
  QStringList opened;
};

// The test emits opened() to release app.slow's reply at a chosen moment.
class Gate : public QObject {
  Q_OBJECT
 signals:
  void opened();
};

// The module's pages, each with a recorder of the window messages its documents receive
// (window.__received), run before the documents' own scripts.
class RecordingEngine final : public WebPageFactory {
 public:
  explicit RecordingEngine(WebPageFactory& engine) : engine_(engine) {}
  // Each page from the module's factory gets the recorder at document creation, before any page
  // script. Only messages whose source is the same window are kept.
  std::unique_ptr<WebPage> createPage(const WebPageOptions& options) override {
    auto page = engine_.createPage(options);
    page->addUserScript({u"recorder"_s,
                         u"window.__received = [];\n"
                         "window.addEventListener('message', function (event) {\n"
                         "  if (event.source === window) window.__received.push(event.data);\n"
                         "});"_s,
                         WebUserScript::Injection::documentCreation, true});
    return page;
  }

 private:
  WebPageFactory& engine_;
};

class WebWorkspaceTest : public test::AccountFixture {
 protected:
  // The account is restored before the voice manager is made over it. Loading the engine module
  // can fail, so the factory is checked before it is wrapped.
  void SetUp() override {
    launchAccount();
    waitUntilRestored();
    voices = std::make_unique<VoiceManager>(*backend, *account, notifications);
    const auto factory = module.factory();
    ASSERT_TRUE(factory) << factory.error().description().toStdString();
    engine = std::make_unique<RecordingEngine>(**factory);
  }

  WorkspaceServices services() {
    WorkspaceServices services{appearance, notifications, browser, {*voices}};
    services.pageFile = kBarePage;
    // These three test methods are the only ones installed. The echoed count lets a test prove
    // that app.echo never ran.
    services.installMethods = [this](BridgeDispatcher& bridge) {
      // Echoes its params.
      bridge.addMethod(u"app.echo"_s, [this](BridgeCall call) -> QCoro::Task<Result<>> {
        ++echoed;
        // With no params the reply is an undefined value, which reaches the page as null, as the
        // e2 answer shows.
        call.reply(call.params.value_or(QJsonValue()));
        co_return Result<>();
      });
      bridge.addMethod(u"app.slow"_s, [this](BridgeCall call) -> QCoro::Task<Result<>> {
        // The reply is held until the gate opens, so a request can stay pending across a
        // navigation.
        co_await qCoro(&gate, &Gate::opened);
        call.reply(u"late"_s);
        co_return Result<>();
      });
      bridge.addMethod(u"app.openPermissions"_s, [this](BridgeCall call) -> QCoro::Task<Result<>> {
        // The view turns this notification into opening the "permissions-manager" window, as the
        // test checks.
        notifications.post(notification::kOpenPermissionsWindow);
        call.reply(QJsonValue(QJsonValue::Null));
        co_return Result<>();
      });
    };
    return services;
  }

  // Shows the workspace and waits until its page has loaded.
  void showWorkspace(const WorkspaceServices& with) {
    // The view gets the recording engine, so its page carries the recorder script.
    view = std::make_unique<WorkspacePageView>(
        [this] { return Result<WebPageFactory*>(engine.get()); }, with, windows);
    view->resize(900, 500);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  void showLoadedWorkspace() {
    showWorkspace(services());
    // The pageLoaded log line marks the load, allowing up to 20 seconds for the engine to start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(workspace_log::pageLoaded()); }, 20000));
  }

  WebPage& page() { return view->webViewStore()->webView(); }

  // The value the function body gives in the shown document.
  QVariant evaluate(const QString& body) {
    // Shared ownership keeps the slot alive if the answer arrives after the wait gave up and this
    // frame has returned.
    auto result = std::make_shared<std::optional<WebScriptResult>>();
    page().runScript(body, [result](const WebScriptResult& answer) { *result = answer; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 10000)) << "no answer";
    if (!result->has_value()) return {};
    // A script error fails the test, but whatever value came back is still returned.
    EXPECT_TRUE((*result)->ok()) << (*result)->error.value_or(QString()).toStdString();
    return (*result)->value;
  }

  // The window messages the shown document has received, as JSON text.
  QString received() { return evaluate(u"return JSON.stringify(window.__received);"_s).toString(); }

  bool waitForReceived(int count) {
    // Messages arrive asynchronously, so the recorded count is polled until it reaches the number
    // wanted.
    return QTest::qWaitFor(
        [&] { return evaluate(u"return window.__received.length;"_s).toInt() >= count; }, 10000);
  }

  void post(const QString& messageLiteral) {
    // Posts through the same handler the page uses, so the bridge treats it as a page message.
    evaluate(u"window.webkit.messageHandlers.veltoBridge.postMessage("_s + messageLiteral +
             u");"_s);
  }

  WebEngineModule module{{QStringLiteral(VELTO_WEBENGINE_MODULE_FILE)}};
  std::unique_ptr<RecordingEngine> engine;
  // The monitor starts dark, so the first appearance message says dark.
  SimAppearanceMonitor appearance{Appearance::dark};
  NotificationCenter notifications;
  RecordingWindowOpener windows;
  Gate gate;
  int echoed = 0;
  std::unique_ptr<VoiceManager> voices;
  std::unique_ptr<WorkspacePageView> view;
};

// The appearance messages as the recorder stringifies them, with payload before type.
const QString kDark = uR"({"payload":{"isDarkMode":true},"type":"appearanceChanged"})"_s;
const QString kLight = uR"({"payload":{"isDarkMode":false},"type":"appearanceChanged"})"_s;

TEST_F(WebWorkspaceTest, ThePageKeepsInStepWithTheAppearance) {
  // The palette matches the monitor, so the background check below compares the right colour.
  ui::Palette::setCurrent(Appearance::dark);
  showLoadedWorkspace();
  // The page's ready signal is answered once; the message sent while it loaded is lost.
  ASSERT_TRUE(waitForReceived(1));
  // The reply to the ready signal carries the current appearance, dark.
  EXPECT_EQ(received(), u"["_s + kDark + u"]"_s);
  // The initial flag is set as a boolean true, not as a string.
  EXPECT_EQ(
      evaluate(
          u"return typeof window.__INITIAL_DARK_MODE__ + ' ' + window.__INITIAL_DARK_MODE__;"_s),
      u"boolean true"_s);

  // Each appearance change sends exactly one message, in the order of the changes.
  appearance.setAppearance(Appearance::light);
  ASSERT_TRUE(waitForReceived(2));
  appearance.setAppearance(Appearance::dark);
  ASSERT_TRUE(waitForReceived(3));
  EXPECT_EQ(received(), u"["_s + kDark + u","_s + kLight + u","_s + kDark + u"]"_s);

  // The body cannot scroll.
  EXPECT_EQ(
      evaluate(
          u"const body = getComputedStyle(document.body);\n"
          "const html = getComputedStyle(document.documentElement);\n"
          "return [body.overflow, body.marginTop, body.paddingLeft, html.overflow].join(' ');"_s),
      u"hidden 0px 0px hidden"_s);

  // Nothing white: the transparent page shows the workspace's background, light and dark.
  for (const Appearance look : {Appearance::dark, Appearance::light}) {
    // The repaint after a palette switch is asynchronous, so the centre pixel is polled until it
    // shows the palette's background.
    ui::Palette::setCurrent(look);
    const QColor background = ui::Palette::color(ui::PaletteColor::appBackgroundColor);
    QImage shot;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          shot = view->grab().toImage();
          return shot.pixelColor(450, 250) == background;
        },
        10000))
        << "at the centre: " << shot.pixelColor(450, 250).name().toStdString();
    test::saveArtifact(
        shot, look == Appearance::dark ? u"workspace-page-dark"_s : u"workspace-page-light"_s);
  }
  // What the page paints does show (the picture above is the page's, not only the widget's).
  evaluate(u"document.body.style.background = 'rgb(200, 30, 30)';"_s);
  // A page colour at the centre proves the grab includes the web content, not only the widget
  // behind it.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return view->grab().toImage().pixelColor(450, 250) == QColor(200, 30, 30); }, 10000));
  // The palette is left light for the tests that follow.
  ui::Palette::setCurrent(Appearance::light);
}

TEST_F(WebWorkspaceTest, ThePageStaysOnTheAppAndItsBridgeAnswers) {
  showLoadedWorkspace();
  ASSERT_TRUE(waitForReceived(1));
  // The echo checks that a large integer survives exactly, and that "</script>" and U+2028 reach
  // the page unaltered inside the answer.
  post(
      u"{method: 'app.echo', id: 'e1', params: {big: 9007199254740991, text: '</script>\\u2028'}}"_s);
  ASSERT_TRUE(waitForReceived(2));
  EXPECT_EQ(
      evaluate(u"return JSON.stringify(window.__received[1]);"_s),
      u"{\"id\":\"e1\",\"result\":{\"big\":9007199254740991,\"text\":\"</script>\u2028\"}}"_s);

  // No file can be read, and no remote document shown.
  EXPECT_EQ(evaluate(u"try {\n"
                     "  const request = new XMLHttpRequest();\n"
                     "  request.open('GET', 'file:///etc/hostname', false);\n"
                     "  request.send();\n"
                     "  return 'read ' + request.status;\n"
                     "} catch (error) { return error.name; }"_s),
            u"NetworkError"_s);
  // The navigation to a remote address is not followed. The later e2 is still answered, and the
  // page's address is still the bare page.
  evaluate(u"location.href = 'https://example.com/';"_s);
  post(u"{method: 'app.echo', id: 'e2'}"_s);
  ASSERT_TRUE(waitForReceived(3));
  EXPECT_EQ(page().url(), QUrl(u"qrc"_s + kBarePage));
  EXPECT_EQ(evaluate(u"return JSON.stringify(window.__received[2]);"_s),
            uR"({"id":"e2","result":null})"_s);

  // The page asks for the permissions window.
  post(u"{method: 'app.openPermissions', id: 'p1'}"_s);
  ASSERT_TRUE(waitForReceived(4));
  // One request from the page opened exactly this window.
  EXPECT_EQ(windows.opened, QStringList{u"permissions-manager"_s});
  // Once the view is gone the notification opens nothing more, so the view's handling ends with
  // it.
  view.reset();
  notifications.post(notification::kOpenPermissionsWindow);
  EXPECT_EQ(windows.opened.size(), 1);
}

TEST_F(WebWorkspaceTest, AnotherDocumentIsNeitherHeardNorAnswered) {
  showLoadedWorkspace();
  ASSERT_TRUE(waitForReceived(1));
  post(u"{method: 'app.slow', id: 's1'}"_s);
  // The log line shows app.slow reached the bridge and is waiting at the gate.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return log.contains(workspace_log::bridgeRequest(u"app.slow"_s, u"s1"_s)); }, 10000));

  QSignalSpy loadEnded(view->webViewStore(), &WebViewStore::loadEnded);
  // The replacing document is at another origin, and its script posts f1 as soon as it runs.
  page().setHtml(
      u"<script>window.webkit.messageHandlers.veltoBridge.postMessage("
      "{method: 'app.echo', id: 'f1'});</script>"_s,
      QUrl(u"https://example.com/"_s));
  ASSERT_TRUE(loadEnded.wait(20000));
  // The slow reply, f2 and the appearance change all come after the navigation, and none of them
  // may reach the new document.
  emit gate.opened();
  post(u"{method: 'app.echo', id: 'f2'}"_s);
  appearance.setAppearance(Appearance::light);
  // Everything sent so far has come and gone by the time a later script's answer is back.
  for (int round = 0; round < 3; ++round) {
    evaluate(u"return 1;"_s);
    test::runQueued();
  }
  // No echo ran, so neither f1 nor f2 was heard.
  EXPECT_EQ(echoed, 0);
  EXPECT_EQ(received(), u"[]"_s);
  EXPECT_FALSE(log.contains(workspace_log::bridgeRequest(u"app.echo"_s, u"f1"_s)));
}

TEST_F(WebWorkspaceTest, LinksAndWindowsThePageOpensGoToTheBrowser) {
  showLoadedWorkspace();
  // Counting top-level widgets shows no new window appears for any of the page's openings.
  const qsizetype windowsBefore = QApplication::topLevelWidgets().size();
  // Without a click the engine opens nothing.
  evaluate(u"window.open('https://example.com/unasked');"_s);
  // The mail link takes y 10 to 40 and the opener y 100 to 130, so the clicks below land on known
  // elements.
  evaluate(
      u"function place(element, top) {\n"
      "  element.style.cssText = 'position: fixed; left: 10px; width: 100px; height: 30px; top: ' "
      "+ top + 'px';\n"
      "  document.body.appendChild(element);\n"
      "}\n"
      "const mail = document.createElement('a');\n"
      "mail.href = 'mailto:a@example.com';\n"
      "mail.textContent = 'mail';\n"
      "place(mail, 10);\n"
      "const opener = document.createElement('div');\n"
      "opener.addEventListener('click', function () { window.open('https://example.com/asked'); "
      "});\n"
      "place(opener, 100);"_s);
  // Input goes to the focus proxy, the surface the engine paints on, rather than to the page's
  // widget.
  QWidget* surface = page().widget()->focusProxy();
  ASSERT_NE(surface, nullptr);
  // Clicking the mailto link hands the address to the browser.
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_TRUE(QTest::qWaitFor([&] { return browser.requestedUrls().size() == 1; }, 10000));
  // window.open from a real click is also sent to the browser, unlike the earlier unclicked one.
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 110));
  ASSERT_TRUE(QTest::qWaitFor([&] { return browser.requestedUrls().size() == 2; }, 10000));
  // Flushing before the check shows the unasked address never arrives late.
  evaluate(u"return 1;"_s);
  test::runQueued();
  EXPECT_EQ(browser.requestedUrls(),
            (QList<QUrl>{QUrl(u"mailto:a@example.com"_s), QUrl(u"https://example.com/asked"_s)}));
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
  // The workspace itself stayed on its page.
  EXPECT_EQ(page().url(), QUrl(u"qrc"_s + kBarePage));
}

TEST_F(WebWorkspaceTest, AMissingPageLoadsNothing) {
  WorkspaceServices without = services();
  // The page file points at a resource that does not exist.
  without.pageFile = u":/workspace-page/missing.html"_s;
  showWorkspace(without);
  // An appearance change with no page loaded must not post anything or fail.
  appearance.setAppearance(Appearance::light);
  test::runQueued();
  EXPECT_TRUE(page().url().isEmpty());
  EXPECT_FALSE(log.contains(workspace_log::pageLoaded()));
  // Destroying a view whose page never loaded, then draining queued work, must run without error.
  view.reset();
  test::runQueued();
}

}  // namespace
}  // namespace velto

#include "WebWorkspaceTest.moc"
