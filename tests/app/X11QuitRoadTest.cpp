// The real program on the X display, ended by a signal during a capture by the field's copies:
// Mousepad with its accessibility off (its field is not on the bus) holds a typed word and the
// user's own clipboard is another application's; Ctrl+Shift+Y through XTest, then SIGTERM, or a
// logout's SIGTERM and SIGHUP at once. Velto ends with 0, the document is as the user left it (a
// probe key lands at the caret, nothing selected) and the user's clipboard is back, served by its
// owner or kept by the clipboard manager. A signal after the first joins the way out. AbiWord,
// read with the marker and its redo step, takes a logout's two signals at each step of that road,
// and is read while it gets a core only now and then.
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "BusyLoops.h"
#include "ProgramHome.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "X11FieldPreparation.h"
#include "X11TestDesktop.h"
#include "app/LogLines.h"
#include "capture/LogLines.h"
#include "platform/x11/AtSpiBus.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/keysym.h>

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

const QString kDocument = u"Dear Ann,\nthe plan stays."_s;
const QString kTyped = u" hello"_s;

// Our clipboard manager (tests/platform/ClipboardManager.cpp): it keeps what an application that
// quits owned.
class ClipboardManager {
 public:
  ClipboardManager() { process_.start(QStringLiteral(VELTO_CLIPBOARD_MANAGER), {}); }
  ~ClipboardManager() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }
  testing::AssertionResult ready() {
    if (line() == "ready") return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the clipboard manager did not start";
  }
  // What it saved by target, once an application that quit handed it over; empty when none did.
  QMap<QByteArray, QByteArray> saved() {
    QMap<QByteArray, QByteArray> saved;
    if (!process_.canReadLine() && !process_.waitForReadyRead(1000)) return saved;
    for (QByteArray answer = line(); answer.startsWith("saved "); answer = line()) {
      const QList<QByteArray> parts = answer.split(' ');
      saved.insert(parts.value(1), QByteArray::fromBase64(parts.value(2)));
    }
    return saved;
  }

 private:
  QByteArray line() {
    while (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(10000)) return {};
    }
    return process_.readLine().trimmed();
  }
  QProcess process_;
};

class X11QuitRoadTest : public testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(u"mousepad"_s).isEmpty()) GTEST_SKIP() << "no mousepad";
    ASSERT_TRUE(manager.ready());
  }

  void TearDown() override {
    if (velto.state() != QProcess::NotRunning) {
      velto.kill();
      velto.waitForFinished(5000);
    }
    if (editor) editor->stop();
  }

  // Velto with its main window (no tray here), once its hot key is registered.
  void startVelto() {
    velto.setProcessEnvironment(program.environment);
    velto.start(QStringLiteral(VELTO_PROGRAM), {});
    ASSERT_TRUE(velto.waitForStarted(5000));
    ASSERT_TRUE(outputShows(u"AppDelegate: Login item"_s)) << output().toStdString();
  }

  // Velto, then Mousepad in front of it, the caret after the first line and a word typed there,
  // and the user's clipboard another application's.
  void prepare() {
    ASSERT_NO_FATAL_FAILURE(startVelto());
    QFile file(folder.filePath(u"letter.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kDocument.toUtf8());
    file.close();
    editor = test::mousepad(file.fileName(), 1, 9);
    editor->setEnvironment(u"NO_AT_BRIDGE"_s, u"1"_s);
    ASSERT_TRUE(editor->startAndWaitUntilActive());
    test::typeText(kTyped);
    owner = std::make_unique<test::ClipboardOwnerApp>(folder, test::kUserClipboard);
    ASSERT_TRUE(owner->takesClipboard());
  }

  void pressHotKey() { test::typeChord({XK_Control_L, XK_Shift_L}, XK_y); }

  void signal(int number) { ASSERT_EQ(::kill(pid_t(velto.processId()), number), 0); }

  // Velto's exit code once it has ended by itself; nothing when it was killed by a signal.
  std::optional<int> exitCode() {
    EXPECT_TRUE(velto.waitForFinished(30000)) << "Velto did not end";
    output();
    if (velto.exitStatus() != QProcess::NormalExit) return std::nullopt;
    return velto.exitCode();
  }

  // The field holds the document with the word typed, the caret after it and nothing selected:
  // a probe key goes in at the caret.
  void expectTheDocumentAsLeft() {
    ASSERT_TRUE(probe.activate(editor->window()));
    ASSERT_TRUE(test::waitUntil([&] { return editor->isActive(); }));
    test::typeText(u"x"_s);
    QString expected = kDocument;
    expected.insert(9, kTyped + u'x');
    EXPECT_EQ(test::copiedFieldText(clipboard), expected);
  }

  // The user's own clipboard: still served by its owner, or, once Velto had put it back and
  // quit, kept by the clipboard manager.
  void expectTheUsersClipboard() {
    const QMap<QByteArray, QByteArray> saved = manager.saved();
    for (const auto& [type, bytes] : test::kUserClipboard) {
      if (saved.isEmpty()) {
        EXPECT_EQ(test::readClipboardOutside(type), bytes) << type.toStdString();
      } else {
        EXPECT_EQ(saved.value(type.toUtf8()), bytes) << type.toStdString();
      }
    }
  }

  QString output() {
    collected += QString::fromUtf8(velto.readAllStandardOutput());
    collected += QString::fromUtf8(velto.readAllStandardError());
    return collected;
  }
  bool outputShows(const QString& line) {
    return QTest::qWaitFor([&] { return output().contains(line); }, 30000);
  }
  bool outputShows(const Log::Line& line) { return outputShows(line.text); }

  // Velto, then `editor` (started once) in front of it with its field as `preparation` leaves
  // it, and the user's clipboard another application's.
  void prepareField(const test::FieldApplication& application,
                    const test::FieldPreparation& preparation) {
    ASSERT_NO_FATAL_FAILURE(startVelto());
    if (!editor) {
      editor = application.start(folder);
      ASSERT_TRUE(editor->startAndWaitUntilActive());
    }
    // Velto's main window takes the focus as it shows, which may be after the editor was
    // activated: the editor is activated until it keeps the focus.
    ASSERT_TRUE(test::waitUntil(
        [&] {
          if (!editor->isActive()) {
            probe.activate(editor->window());
            return false;
          }
          QTest::qWait(500);
          return editor->isActive();
        },
        20s))
        << test::activeWindowTitle().toStdString();
    // Checked by its copy: a busy machine may take an arrow of the preparation for none.
    const auto failed =
        preparer.prepareCheckedByCopy(*editor, application.road, test::kPlainText, preparation);
    ASSERT_FALSE(failed) << failed->toStdString();
    owner = std::make_unique<test::ClipboardOwnerApp>(folder, test::kUserClipboard);
    ASSERT_TRUE(owner->takesClipboard());
  }

  // A probe key typed after the capture lands at the caret, or replaces exactly the selection,
  // and the field holds nothing else.
  void expectTheFieldAsPrepared(const test::FieldPreparation& preparation) {
    ASSERT_TRUE(probe.activate(editor->window()));
    ASSERT_TRUE(test::waitUntil([&] { return editor->isActive(); }));
    test::typeText(u"x"_s);
    const test::ExpectedField expected = test::expectedField(test::kPlainText, preparation);
    EXPECT_EQ(test::copiedFieldText(clipboard), expected.withKeyTyped(u'x'));
  }

  QTemporaryDir folder;
  standin::StandIn standIn;
  test::ProgramHome program{standIn};
  ClipboardManager manager;
  X11Clipboard clipboard;
  AtSpiBus bus;
  test::FieldPreparer preparer{clipboard, bus};
  X11FocusProbe probe;
  QProcess velto;
  QString collected;
  std::unique_ptr<test::DesktopApp> editor;
  std::unique_ptr<test::ClipboardOwnerApp> owner;
};

// The moments: times after the hot key (the optimised build reaches the copies sooner than the
// sanitized one), and the moment the capture's log says its copies begin.
TEST_F(X11QuitRoadTest, ASignalOrALogoutsTwoDuringACaptureLeaveTheDocumentAndTheClipboard) {
  struct Moment {
    const char* name;
    std::chrono::milliseconds after{0};  // after the hot key
    QString line;                        // or as soon as Velto's log shows it
  };
  const Moment moments[] = {
      {"0.1 s after the hot key", 100ms, {}},
      {"0.3 s after the hot key", 300ms, {}},
      {"0.6 s after the hot key", 600ms, {}},
      {"as the copies begin", 0ms, capture_log::readingByCopies()},
  };
  const std::pair<const char*, QList<int>> endings[] = {{"SIGTERM", {SIGTERM}},
                                                        {"SIGTERM and SIGHUP", {SIGTERM, SIGHUP}}};
  for (const auto& [names, numbers] : endings) {
    SCOPED_TRACE(names);
    for (const Moment& moment : moments) {
      SCOPED_TRACE(moment.name);
      ASSERT_NO_FATAL_FAILURE(prepare());
      pressHotKey();
      // The moment the signal comes, not a wait for an outcome.
      if (moment.line.isEmpty())
        QTest::qWait(int(moment.after.count()));
      else
        ASSERT_TRUE(outputShows(moment.line)) << output().toStdString();
      // Both pending at once, as a logout sends them.
      for (const int number : numbers)
        signal(number);
      EXPECT_EQ(exitCode(), 0) << output().toStdString();
      // The clipboard first: the probe's copy takes it.
      expectTheUsersClipboard();
      expectTheDocumentAsLeft();
      if (HasFailure()) std::cout << output().toStdString();
      editor->stop();
      owner.reset();
      collected.clear();
    }
  }
}

TEST_F(X11QuitRoadTest, ASignalAfterTheFirstWasTakenJoinsTheWayOut) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  pressHotKey();
  ASSERT_TRUE(outputShows(capture_log::readingByCopies())) << output().toStdString();
  signal(SIGTERM);
  ASSERT_TRUE(outputShows(app_log::quittingOnSignal(u"SIGTERM"_s))) << output().toStdString();
  signal(SIGINT);
  EXPECT_EQ(exitCode(), 0) << output().toStdString();
  EXPECT_TRUE(output().contains(app_log::alreadyQuitting(u"SIGINT"_s).text));
  expectTheUsersClipboard();
  expectTheDocumentAsLeft();
}

// AbiWord's field, read with the marker followed by the redo step (its own copy of a character
// beside the caret pasted over itself and undone): a logout's SIGTERM and SIGHUP as each step
// begins. The capture ends its road first, so the field is exact: the probe key lands at the
// caret or replaces the selection, no marker is left and nothing is selected that was not.
class X11QuitRoadAbiWordTest : public X11QuitRoadTest,
                               public testing::WithParamInterface<test::FieldPreparation> {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(u"abiword"_s).isEmpty()) GTEST_SKIP() << "no abiword";
    X11QuitRoadTest::SetUp();
  }

  // The signals sent at once; Velto ends with 0, the user's clipboard back and the field exact.
  void endAndExpectTheFieldAsPrepared(const QList<int>& numbers) {
    for (const int number : numbers)
      signal(number);
    EXPECT_EQ(exitCode(), 0) << output().toStdString();
    expectTheUsersClipboard();
    expectTheFieldAsPrepared(GetParam());
    if (HasFailure()) std::cout << output().toStdString();
    owner.reset();
    collected.clear();
  }
};

TEST_P(X11QuitRoadAbiWordTest, ALogoutAtEachStepOfTheMarkerRoadLeavesTheFieldExact) {
  // In their order; a line the road writes more than once counts where it first shows.
  const QString steps[] = {
      capture_log::offeringMarker(),        capture_log::insertingMarker(), capture_log::copying(),
      u"MarkerRoad: Found the marker at"_s, capture_log::undoMarker(),      capture_log::undoSent(),
      capture_log::replacingMarkersRedo(),  capture_log::undoOwnCopy(),
  };
  const test::FieldPreparation& preparation = GetParam();
  for (const QString& step : steps) {
    SCOPED_TRACE(step.toStdString());
    ASSERT_NO_FATAL_FAILURE(prepareField(test::fields::abiword, preparation));
    pressHotKey();
    ASSERT_TRUE(outputShows(step)) << output().toStdString();
    endAndExpectTheFieldAsPrepared({SIGTERM, SIGHUP});
  }
}

// AbiWord on a machine so busy that it gets a core only now and then. Its paste of the marker asks
// for each of the twenty-odd formats it takes, one by one, and handles the keys that come meanwhile
// inside that paste; busy with one arrow, it drops the next. The capture sends no key while that
// paste keeps asking, and each arrow once the one before is handled, so the field ends exact: no
// copy of the document pasted in, no marker, nothing selected that was not.
TEST_P(X11QuitRoadAbiWordTest, ACaptureWhileTheApplicationSeldomGetsACoreLeavesTheFieldExact) {
  const struct {
    const char* name;
    std::chrono::milliseconds running;
    std::chrono::milliseconds stopped;
  } slices[] = {{"5 ms in 50", 5ms, 45ms}, {"2 ms in 62", 2ms, 60ms}};
  const test::FieldPreparation& preparation = GetParam();
  for (const auto& slice : slices) {
    SCOPED_TRACE(slice.name);
    ASSERT_NO_FATAL_FAILURE(prepareField(test::fields::abiword, preparation));
    {
      const test::Throttled throttled(pid_t(editor->pid()), slice.running, slice.stopped);
      pressHotKey();
      ASSERT_TRUE(outputShows(u"AccessibilityManager: Returning rich text"_s))
          << output().toStdString();
    }
    endAndExpectTheFieldAsPrepared({SIGTERM});
  }
}

// From the end of test::kPlainText's first line: the caret before " line", "first" selected.
INSTANTIATE_TEST_SUITE_P(
    Fields, X11QuitRoadAbiWordTest,
    testing::Values(test::FieldPreparation{.name = "a caret between two words", .movedLeft = 5},
                    test::FieldPreparation{
                        .name = "a selection inside a line", .selectedLeft = 5, .movedLeft = 5}),
    [](const auto& info) { return info.index == 0 ? "CaretBetweenWords" : "SelectionInALine"; });

}  // namespace
}  // namespace velto
