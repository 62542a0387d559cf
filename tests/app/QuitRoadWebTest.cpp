// The program over the simulated desktop with the real web engine: a termination signal right
// after typing in a library document saves the edit before Velto ends (the editor would have
// waited another second), with nobody asked; an edit that cannot be saved is kept in a file of its
// own in the state folder, which the log names (never the document or its text) and Quit's
// question names. A voice draft filled in but not saved is saved on the way out, by Quit and by a
// signal alike.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <csignal>

#include "Artifacts.h"
#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "app/LogLines.h"
#include "core/Log.h"
#include "platform/x11/TerminationSignals.h"
#include "ui/Palette.h"
#include "workspace/LogLines.h"
#include "workspace/UnsavedChangesDialog.h"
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

  // The files unsaved changes were kept in, in the program's state folder.
  QStringList keptFiles() const {
    const QDir folder = QFileInfo(sim.stateFile()).dir();
    QStringList files;
    for (const QString& name : folder.entryList({u"unsaved-changes-*.txt"_s}, QDir::Files))
      files.append(folder.filePath(name));
    return files;
  }

  static QString contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  // The one file kept: it holds `typed` in the document's text, only its owner may read it, and
  // the log names it, and never the document or what was typed.
  void expectKeptOnceWith(const QString& typed) {
    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();
    const QString text = contentsOf(kept.first());
    EXPECT_TRUE(text.startsWith(u"Launch plan\n\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(typed)) << text.toStdString();
    EXPECT_EQ(test::modeOf(kept.first()), 0600);
    EXPECT_EQ(test::modeOf(QFileInfo(kept.first()).path()), 0700);
    EXPECT_TRUE(log.contains(workspace_log::notSaved({u"d-plan"_s}, kept.first())))
        << log.lines().join(u'\n').toStdString();
    for (const QString& line : log.lines()) {
      EXPECT_FALSE(line.contains(typed)) << line.toStdString();
      EXPECT_FALSE(line.contains(u"Launch plan"_s)) << line.toStdString();
    }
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

// Nobody is asked: the edit is kept in a file, which the log names, and Velto ends.
TEST_F(QuitRoadWebTest, ASaveThatFailsOnASignalIsKeptInAFileAndVeltoEndsAllTheSame) {
  ASSERT_NO_FATAL_FAILURE(startAndOpenTheDocument());
  // Every try within the limit fails.
  for (int i = 0; i < 5; ++i)
    standIn.scriptNext("PATCH", "/api/v1/documents/d-plan", {.status = 500});
  ASSERT_NO_FATAL_FAILURE(type(u" LOST"_s));
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 15000));
  EXPECT_TRUE(exitCodes.isEmpty());
  expectKeptOnceWith(u" LOST"_s);
  for (QWidget* widget : QApplication::topLevelWidgets())
    EXPECT_FALSE(widget->isVisible() && qobject_cast<QDialog*>(widget)) << "a window asks";
}

// The tray's Quit with an edit the backend refuses: the question names the file the edit is kept
// in, its Copy still copies, and Quit Anyway ends Velto with the edit in that file (the clipboard
// leaves with Velto when no clipboard manager keeps it). Asked again after Stay, a new file is
// kept and the first stays as it was.
TEST_F(QuitRoadWebTest, QuitAnywayLeavesTheUnsavedEditInTheFileTheQuestionNames) {
  ASSERT_NO_FATAL_FAILURE(startAndOpenTheDocument());
  for (int i = 0; i < 40; ++i)
    standIn.scriptNext("PATCH", "/api/v1/documents/d-plan", {.status = 500});
  ASSERT_NO_FATAL_FAILURE(type(u" REFUSED"_s));
  const auto question = [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<UnsavedChangesDialog*>(widget); dialog && dialog->isVisible())
        return dialog;
    }
    return static_cast<UnsavedChangesDialog*>(nullptr);
  };
  const auto press = [](QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == text) return button->click();
    }
    ADD_FAILURE() << "no button " << text.toStdString();
  };

  sim.program->app().quit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return question() != nullptr; }, 15000)) << "Quit did not ask";
  QStringList kept = keptFiles();
  ASSERT_EQ(kept.size(), 1);
  const QString firstFile = kept.first();
  const QString first = contentsOf(firstFile);
  auto* named = question()->findChild<QLabel*>(u"unsaved-file"_s);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->text(), kept.first());
  press(question(), u"Stay"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return question() == nullptr; }, 5000));
  ASSERT_EQ(quits, 0);

  ASSERT_NO_FATAL_FAILURE(type(u" AGAIN"_s));
  sim.program->app().quit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return question() != nullptr; }, 15000)) << "Quit did not ask";
  UnsavedChangesDialog* dialog = question();
  for (const Appearance look : {Appearance::dark, Appearance::light}) {
    ui::Palette::setCurrent(look);
    test::saveArtifact(dialog->grab().toImage(),
                       u"workspace-unsaved-kept-in-a-file-"_s +
                           (look == Appearance::dark ? u"dark"_s : u"light"_s));
  }
  kept = keptFiles();
  ASSERT_EQ(kept.size(), 2) << "an earlier file is never written over";
  EXPECT_EQ(contentsOf(firstFile), first);
  const QString second = dialog->findChild<QLabel*>(u"unsaved-file"_s)->text();
  EXPECT_TRUE(kept.contains(second));
  const QString text = dialog->findChild<QPlainTextEdit*>(u"unsaved-text"_s)->toPlainText();
  EXPECT_TRUE(text.contains(u" REFUSED AGAIN"_s)) << text.toStdString();
  EXPECT_EQ(contentsOf(second), text + u'\n');
  press(dialog, u"Copy"_s);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
  press(dialog, u"Quit Anyway"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 15000));
  EXPECT_EQ(keptFiles().size(), 2);
  EXPECT_TRUE(contentsOf(second).contains(u" REFUSED AGAIN"_s));
}

// Quit asked the user about a change it could not save; the session ends before they answer:
// the question goes, the change stays in its file, and Velto ends.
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
  expectKeptOnceWith(u" ASKED"_s);
}

}  // namespace
}  // namespace velto
