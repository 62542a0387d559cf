// The program over the simulated desktop with the real web engine: a termination signal right
// after typing in a library document saves the edit before Velto ends (the editor would have
// waited another second), with nobody asked; a save that fails is logged by the document's name.
// A voice draft filled in but not saved is saved on the way out, by Quit and by a signal alike.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QTest>
#include <csignal>

#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "app/LogLines.h"
#include "core/Log.h"
#include "platform/x11/TerminationSignals.h"
#include "workspace/LogLines.h"
#include "workspace/WebViewStore.h"
#include "workspace/WorkspacePageView.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using standin::StandIn;

const std::string kLibrary = R"("documents":[
  {"id":"d-plan","updated_at":"2025-03-01T10:00:00.000000Z",
   "content_json":{"type":"doc","content":[
     {"type":"heading","attrs":{"level":1},"content":[{"type":"text","text":"Launch plan"}]},
     {"type":"paragraph","content":[{"type":"text","text":"Ship it soon"}]}]}}],
  "voice_builders":[{"id":"b-formal","raw_data":{"tone":"plain"}}])";

class QuitRoadWebTest : public testing::Test {
 protected:
  void SetUp() override {
    sim.useStandIn(standIn);
    const std::string userId = standIn.createUser({.email = "writer@example.com"});
    standIn.seed(R"({"users":{")" + userId + R"(":{)" + kLibrary + "}}}");
    standIn.setOnboardingCompleted(userId, true);
    sim.storeSession(standIn, userId, u"writer@example.com"_s);
    sim.webEngine = [this] { return module.factory(); };
  }

  void TearDown() override {
    sim.program.reset();
    test::runQueued();
  }

  // Starts the program as `main` does, its termination signals watched, until the workspace has
  // loaded its library.
  void start() {
    Program::Options options;
    options.quit = [this] {
      ++quits;
      savedWhenEnded = lastPatch();
      draftWhenEnded = lastPatch("/api/v1/voice-builder");
    };
    options.exitNow = [this](int code) { exitCodes.append(code); };
    Program& program = sim.start({}, std::move(options));
    program.start(nullptr);
    QObject::connect(&terminations, &TerminationSignals::received, &program.app(),
                     &VeltoApp::quitOnSignal);
    ASSERT_TRUE(terminations.isWatching());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page() != nullptr; }, 30000)) << "no workspace";
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(workspace_log::pageLoaded()); }, 30000));
    ASSERT_TRUE(waitFor(u"document.querySelector('.document-row[data-row=\"d-plan\"]')"_s));
  }

  // Starts the program and opens the document in the workspace.
  void startAndOpenTheDocument() {
    ASSERT_NO_FATAL_FAILURE(start());
    evaluate(u"document.querySelector('.document-row[data-row=\"d-plan\"]').click();"_s);
    ASSERT_TRUE(waitFor(u"document.querySelector('.editor-content')?.isContentEditable"_s));
    evaluate(u"document.querySelector('.editor-content').focus();"_s);
  }

  // Types into the document; the test goes on at once, well within the second the editor waits.
  void type(const QString& keys) {
    QTest::keyClicks(page()->widget()->focusProxy(), keys);
    ASSERT_TRUE(waitFor(
        u"document.querySelector('.editor-content').textContent.includes('%1')"_s.arg(keys)));
  }

  WebPage* page() {
    auto* window = qobject_cast<MainWindow*>(sim.program->app().window(u"main-window"_s));
    auto* view = window ? qobject_cast<WorkspacePageView*>(window->content()) : nullptr;
    return view && view->webViewStore() ? &view->webViewStore()->webView() : nullptr;
  }

  QVariant evaluate(const QString& body) {
    auto result = std::make_shared<std::optional<WebScriptResult>>();
    page()->runScript(body, [result](const WebScriptResult& answer) { *result = answer; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 10000)) << "no answer";
    return result->has_value() ? (*result)->value : QVariant();
  }

  bool waitFor(const QString& expression) {
    return QTest::qWaitFor(
        [&] {
          return evaluate(u"try { return Boolean("_s + expression +
                          u"); } catch { return false; }"_s)
              .toBool();
        },
        15000);
  }

  QString lastPatch(const std::string& path = "/api/v1/documents/d-plan") const {
    std::string body;
    for (const auto& request : standIn.requests()) {
      if (request.method == "PATCH" && request.path == path) body = request.body;
    }
    return QString::fromStdString(body);
  }

  StandIn standIn;
  test::SimulatedProgram sim;
  WebEngineModule module{{QStringLiteral(VELTO_WEBENGINE_MODULE_FILE)}};
  TerminationSignals terminations;
  Log::Capture log;
  int quits = 0;
  QList<int> exitCodes;
  QString savedWhenEnded;
  QString draftWhenEnded;
};

TEST_F(QuitRoadWebTest, ASignalRightAfterTypingSavesTheEditBeforeVeltoEnds) {
  ASSERT_NO_FATAL_FAILURE(startAndOpenTheDocument());
  ASSERT_NO_FATAL_FAILURE(type(u" SIGNALLED"_s));
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 15000));
  EXPECT_TRUE(savedWhenEnded.contains(u" SIGNALLED"_s)) << savedWhenEnded.toStdString();
  EXPECT_TRUE(exitCodes.isEmpty());
  EXPECT_TRUE(log.contains(app_log::quittingOnSignal(u"SIGTERM"_s)));
}

// A logout sends SIGHUP right after SIGTERM: both pending at once, the second joins the way out,
// and the edit typed just before is saved all the same.
TEST_F(QuitRoadWebTest, ALogoutsTwoSignalsRightAfterTypingSaveTheEditBeforeVeltoEnds) {
  ASSERT_NO_FATAL_FAILURE(startAndOpenTheDocument());
  ASSERT_NO_FATAL_FAILURE(type(u" LOGGED OUT"_s));
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  ASSERT_EQ(::kill(::getpid(), SIGHUP), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 15000));
  EXPECT_TRUE(savedWhenEnded.contains(u" LOGGED OUT"_s)) << savedWhenEnded.toStdString();
  EXPECT_TRUE(exitCodes.isEmpty());
  EXPECT_TRUE(log.contains(app_log::alreadyQuitting(u"SIGHUP"_s)));
}

// The tray's Quit and a signal, each right after a voice draft was named: the draft is saved
// before Velto ends, and nobody is asked.
TEST_F(QuitRoadWebTest, QuitAndASignalSaveAnUnsavedVoiceDraft) {
  enum class Way { quit, signal };
  const std::pair<Way, QString> ways[] = {{Way::quit, u"Formal Voice"_s},
                                          {Way::signal, u"Signalled Voice"_s}};
  for (const auto& [way, name] : ways) {
    SCOPED_TRACE(name.toStdString());
    if (sim.program) {
      sim.program.reset();
      test::runQueued();
      quits = 0;
    }
    ASSERT_NO_FATAL_FAILURE(start());
    evaluate(u"document.querySelector('[data-tab=\"voices\"]').click();"_s);
    ASSERT_TRUE(
        waitFor(u"document.querySelector('[aria-label=Drafts] [data-row=\"b-formal\"]')"_s));
    evaluate(u"document.querySelector('[aria-label=Drafts] [data-row=\"b-formal\"]').click();"_s);
    ASSERT_TRUE(waitFor(u"document.getElementById('voice-name')"_s));
    evaluate(
        u"const input = document.getElementById('voice-name'); input.focus(); input.select();"_s);
    QTest::keyClicks(page()->widget()->focusProxy(), name);
    ASSERT_TRUE(waitFor(u"document.getElementById('voice-name').value === '%1'"_s.arg(name)));
    ASSERT_TRUE(waitFor(u"!document.querySelector('.detail-actions .primary').disabled"_s));
    if (way == Way::quit)
      sim.program->app().quit();
    else
      ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 15000));
    EXPECT_TRUE(draftWhenEnded.contains(u"\"name\":\"%1\""_s.arg(name)))
        << draftWhenEnded.toStdString();
    EXPECT_TRUE(exitCodes.isEmpty());
    for (QWidget* widget : QApplication::topLevelWidgets())
      EXPECT_FALSE(widget->isVisible() && qobject_cast<QDialog*>(widget)) << "a window asks";
  }
}

// Nobody is asked: the document's name goes to the log, never its text, and Velto ends.
TEST_F(QuitRoadWebTest, ASaveThatFailsIsLoggedByNameAndVeltoEndsAllTheSame) {
  ASSERT_NO_FATAL_FAILURE(startAndOpenTheDocument());
  // Every try within the limit fails.
  for (int i = 0; i < 5; ++i)
    standIn.scriptNext("PATCH", "/api/v1/documents/d-plan", {.status = 500});
  ASSERT_NO_FATAL_FAILURE(type(u" LOST"_s));
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 15000));
  EXPECT_TRUE(exitCodes.isEmpty());
  EXPECT_TRUE(log.contains(workspace_log::notSaved(u"Launch plan"_s)))
      << log.lines().join(u'\n').toStdString();
  for (const QString& line : log.lines())
    EXPECT_FALSE(line.contains(u"LOST"_s)) << line.toStdString();
  for (QWidget* widget : QApplication::topLevelWidgets())
    EXPECT_FALSE(widget->isVisible() && qobject_cast<QDialog*>(widget)) << "a window asks";
}

// Quit asked the user about a change it could not save; the session ends before they answer:
// the question goes, the document is named in the log, and Velto ends.
TEST_F(QuitRoadWebTest, ASignalWhileQuitAsksAboutUnsavedChangesEndsTheQuestion) {
  ASSERT_NO_FATAL_FAILURE(startAndOpenTheDocument());
  for (int i = 0; i < 20; ++i)
    standIn.scriptNext("PATCH", "/api/v1/documents/d-plan", {.status = 500});
  ASSERT_NO_FATAL_FAILURE(type(u" ASKED"_s));
  sim.program->app().quit();
  const auto asking = [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible() && qobject_cast<QDialog*>(widget)) return true;
    }
    return false;
  };
  ASSERT_TRUE(QTest::qWaitFor(asking, 15000)) << "Quit did not ask";
  ASSERT_EQ(quits, 0);
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 15000));
  EXPECT_TRUE(exitCodes.isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !asking(); }, 5000)) << "the question stays";
  EXPECT_TRUE(log.contains(workspace_log::notSaved(u"Launch plan"_s)))
      << log.lines().join(u'\n').toStdString();
  for (const QString& line : log.lines())
    EXPECT_FALSE(line.contains(u"ASKED"_s)) << line.toStdString();
}

}  // namespace
}  // namespace velto
