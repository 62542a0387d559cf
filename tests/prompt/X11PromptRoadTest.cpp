// The whole road on a real X display (Xvfb with openbox): the hot key's notification over
// Mousepad, the prompt window with the document captured behind it, a prompt typed with real
// keys, the review panel driven by keys, and the result written back into Mousepad.
#include <X11/keysym.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>

#include "AccountFixture.h"
#include "Artifacts.h"
#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "app/AppServices.h"
#include "capture/CaptureError.h"
#include "capture/LogLines.h"
#include "core/Log.h"
#include "core/NotificationNames.h"
#include "core/Settings.h"
#include "platform/sim/MemoryLoginItemService.h"
#include "platform/sim/SimHotKeyService.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/x11/AtSpiBus.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11PermissionProbe.h"
#include "platform/x11/X11WindowPlacement.h"
#include "prompt/input/TextInputSection.h"
#include "prompt/review/EditReviewWindow.h"
#include "prompt/review/InputRedlineView.h"
#include "prompt/transcript/AppliedEditsBanner.h"
#include "prompt/transcript/BannerView.h"
#include "prompt/window/InputView.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using standin::StandIn;

// Presses and releases a key, with the modifiers held around it.
void stroke(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {}) {
  for (unsigned long modifier : modifiers)
    test::fakeKey(modifier, true);
  test::fakeKey(keysym, true);
  test::fakeKey(keysym, false);
  for (unsigned long modifier : modifiers)
    test::fakeKey(modifier, false);
  QTest::qWait(30);
}

void type(const QString& text) {
  for (const QChar c : text) {
    if (c == u' ') {
      stroke(XK_space);
    } else if (c.isUpper()) {
      stroke(XK_a + (c.toLower().unicode() - u'a'), {XK_Shift_L});
    } else {
      stroke(XK_a + (c.unicode() - u'a'));
    }
  }
}

// Tells once when the window it watches is first exposed.
class ExposeWatch : public QObject {
 public:
  explicit ExposeWatch(std::function<void()> onExposed) : onExposed_(std::move(onExposed)) {}
  void exposed() {
    if (!seen_) onExposed_();
    seen_ = true;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) exposed();
    return false;
  }

 private:
  std::function<void()> onExposed_;
  bool seen_ = false;
};

double percentile(QList<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = qsizetype(std::ceil(p * double(values.size()))) - 1;
  return values[std::clamp<qsizetype>(index, 0, values.size() - 1)];
}

class X11PromptRoadTest : public test::AccountFixture {
 protected:
  // The editor the road runs over, with its document in the folder.
  virtual QString editorProgram() const { return u"mousepad"_s; }
  virtual std::unique_ptr<test::DesktopApp> startEditor() {
    QFile file(folder.filePath(u"document.txt"_s));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("teh cat sat on on the mat.\nsecond line stays.");
    file.close();
    return test::mousepad(file.fileName(), 1, 4);
  }
  // The desktop's accessibility bus the program drives; none: the capture is off the bus.
  virtual AccessibilityBus* accessibilityBus() { return nullptr; }

  void SetUp() override {
    if (QStandardPaths::findExecutable(editorProgram()).isEmpty()) {
      GTEST_SKIP() << "no " << editorProgram().toStdString();
    }
    storeSession(StandIn::kTestUserId);
    const QString settingsFile = folder.filePath(u"velto.conf"_s);
    test::writeSetting(settingsFile, Settings::kAuthProjectUrl, test::toQ(standIn.baseUrl()));
    test::writeSetting(settingsFile, Settings::kAuthAnonKey, test::toQ(standIn.anonKey()));
    test::writeSetting(settingsFile, Settings::kBackendBaseUrl, test::toQ(standIn.apiBaseUrl()));
    services = std::make_unique<AppServices>(
        DesktopPorts{store, browser, clipboard, keys, probe, permissions, screen, hotKeys,
                     loginItem, windows, accessibilityBus()},
        settingsFile);
    restored =
        std::make_unique<QSignalSpy>(&services->account(), &AuthenticationManager::sessionRestored);
    waitUntilRestored();
    editor = startEditor();
    ASSERT_TRUE(editor->startAndWaitUntilActive());
  }

  void TearDown() override {
    if (services) {
      if (auto session = services->promptWindow().chatViewModel()) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return session->currentChatState() != ChatState::thinking; }, 10000));
      }
      EXPECT_TRUE(QTest::qWaitFor([&] { return !services->promptWindow().isShowing(); }, 10000));
    }
    if (editor) editor->stop();
    services.reset();
  }

  FloatingWindowController& controller() { return services->promptWindow(); }

  // The session's one Apply has been written into the field.
  bool writtenOnce() {
    const auto session = controller().chatViewModel();
    return session && session->documentVersions().size() == 1 &&
           session->documentVersions()[0].writeBack == WriteBackStatus::written;
  }

  bool promptWindowActive() {
    const auto focused = probe.focusedElement();
    return controller().window() && focused && focused->window == controller().window()->winId();
  }

  struct ShowTimes {
    double exposedMs = -1;
    double capturedMs = -1;
    bool sourceKeptFocus = false;
  };
  // Posts the hot key's notification and times the show: the window's first expose and the end
  // of the capture.
  ShowTimes timedShow() {
    ShowTimes times;
    QElapsedTimer clock;
    QObject context;
    ExposeWatch watch([&] { times.exposedMs = double(clock.nsecsElapsed()) / 1e6; });
    QObject::connect(&controller(), &FloatingWindowController::windowShown, &context, [&] {
      times.sourceKeptFocus = editor->isActive();
      QWindow* window = controller().window()->windowHandle();
      if (window->isExposed()) watch.exposed();
      window->installEventFilter(&watch);
    });
    QObject::connect(&controller(), &FloatingWindowController::captureFinished, &context,
                     [&] { times.capturedMs = double(clock.nsecsElapsed()) / 1e6; });
    clock.start();
    services->notifications().post(notification::kShowFloatingWindow);
    const bool ended =
        QTest::qWaitFor([&] { return times.exposedMs >= 0 && times.capturedMs >= 0; }, 10000);
    EXPECT_TRUE(ended) << "exposed after " << times.exposedMs << " ms, captured after "
                       << times.capturedMs << " ms";
    return times;
  }

  void saveBoth(const std::function<QImage()>& grab, const QString& name) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      ui::Palette::setCurrent(appearance);
      QTest::qWait(100);
      const QString file = name + (appearance == Appearance::dark ? u"-dark"_s : u"-light"_s);
      EXPECT_TRUE(test::saveArtifact(grab(), file)) << file.toStdString();
    }
    ui::Palette::setCurrent(Appearance::light);
  }
  static QImage screenImage() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

  // The hot key in a dialog the editor opened with the key (its question on closing a changed
  // document, its Open dialog): no key goes into the dialog (it is a dialog by its window type,
  // whether or not a bus shows what has its focus), the window says the focus is not in a text
  // field, and the dialog and the document are left as they were.
  // `control`: what the dialog's focus is on, as the bus shows it.
  void expectDialogLeftAlone(unsigned long key, const QString& picture,
                             QString* control = nullptr) {
    stroke(XK_End);
    type(u"x"_s);
    stroke(key, {XK_Control_L});
    ASSERT_TRUE(test::waitUntil([&] {
      const auto focused = probe.focusedElement();
      return focused && focused->window != editor->window();
    })) << "the dialog has the focus";
    const FocusedElement dialog = *probe.focusedElement();
    EXPECT_TRUE(dialog.dialog) << "a dialog by its window";
    AtSpiBus look;  // the test's own look at the dialog, not the program's
    std::optional<QString> focusedBefore;
    ASSERT_TRUE(test::waitUntil([&] {
      focusedBefore = test::await(look.focusedControl(dialog.pid));
      return focusedBefore.has_value();
    })) << "the bus shows the dialog's focus";
    if (control) *control = *focusedBefore;
    Log::Capture log;
    timedShow();
    ASSERT_NO_FATAL_FAILURE(
        expectToldNotRead(CaptureError{CaptureError::Kind::noTextField}.description(), picture));
    for (const QString& keys : {capture_log::offeringMarker(), capture_log::readingByCopies(),
                                capture_log::readingByShiftMoves()}) {
      EXPECT_FALSE(log.contains(keys)) << "no key went in: " << keys.toStdString();
    }
    EXPECT_TRUE(log.contains(capture_log::focusInDialog()) ||
                log.lines().join(u'\n').contains(u"BusRead: The focus is on a"_s))
        << log.lines().join(u'\n').toStdString();

    probe.activate(dialog.window);
    ASSERT_TRUE(test::waitUntil([&] {
      const auto focused = probe.focusedElement();
      return focused && focused->window == dialog.window;
    })) << "the dialog is still open";
    EXPECT_FALSE(test::await(look.focusedField(dialog.pid))) << "no location field was opened";
    EXPECT_EQ(test::await(look.focusedControl(dialog.pid)), focusedBefore)
        << "the dialog's focus stayed where it was";
    stroke(XK_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return editor->isActive(); })) << "the dialog closed";
    EXPECT_EQ(editorText(), u"teh cat sat on on the mat.x\nsecond line stays."_s);
  }

  // The editor's whole text, as its copy gives it (the dialog closed, the editor in front).
  QString editorText() {
    probe.activate(editor->window());
    EXPECT_TRUE(test::waitUntil([&] { return editor->isActive(); }));
    QString content;
    test::waitUntil(
        [&] {
          stroke(XK_a, {XK_Control_L});
          stroke(XK_c, {XK_Control_L});
          QTest::qWait(200);
          content =
              QString::fromUtf8(test::readClipboardOutside(u"text/plain"_s).value_or(QByteArray()))
                  .replace(u"\r\n"_s, u"\n"_s);
          return !content.isEmpty();
        },
        std::chrono::seconds(15));
    return content;
  }

  // The hot key over a dialog of the editor's: the window tells that the field could not be read
  // and why, with what to do, and shows no empty document.
  void expectToldNotRead(const QString& why, const QString& picture,
                         const QString& application = {},
                         const QString& note = InputView::kTextNotRead) {
    ASSERT_TRUE(test::waitUntil([&] { return promptWindowActive(); }));
    const auto session = controller().chatViewModel();
    EXPECT_FALSE(session->initialDocument());
    EXPECT_EQ(session->captureFailure(), why);
    InputView* view = controller().inputView();
    EXPECT_EQ(view->banner()->statusText().toLower(),
              (application.isEmpty() ? editorProgram() : application) + u" · text not read"_s);
    EXPECT_EQ(view->banner()->noticeText(), why);
    EXPECT_TRUE(view->emptyDocumentNote()->isVisible());
    EXPECT_EQ(view->emptyDocumentNoteText(), note);
    saveBoth([&] { return controller().window()->grab().toImage(); }, picture);
    stroke(XK_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !controller().window(); })) << "Escape closes";
  }

  void writeFigures(const QString& name, const QString& text) {
    QFile out(test::artifactPath(name));
    if (out.open(QIODevice::WriteOnly)) out.write(text.toUtf8());
    std::cout << text.toStdString();
  }

  QTemporaryDir folder;
  X11Clipboard clipboard;
  X11KeySender keys;
  X11FocusProbe probe;
  X11PermissionProbe permissions;
  SimScreenCapture screen;
  SimHotKeyService hotKeys;
  MemoryLoginItemService loginItem;
  X11WindowPlacement windows;
  std::unique_ptr<AppServices> services;
  std::unique_ptr<test::DesktopApp> editor;
};

TEST_F(X11PromptRoadTest, FromTheHotKeyToTheTextWrittenBack) {
  const ShowTimes times = timedShow();
  EXPECT_TRUE(times.sourceKeptFocus) << "the window shows while Mousepad keeps the focus";
  ASSERT_GE(times.capturedMs, 0) << "the show did not end";
  ASSERT_TRUE(test::waitUntil([&] { return promptWindowActive(); })) << "then it takes it";
  const auto session = controller().chatViewModel();
  ASSERT_TRUE(session->initialDocument());
  EXPECT_TRUE(session->initialDocument()->text().startsWith(u"teh cat sat on on the mat."_s));
  EXPECT_FALSE(session->initialDocument()->text().contains(u'\u25CA'));
  EXPECT_EQ(session->documentSourceApp().toLower(), u"mousepad"_s);
  InputView* view = controller().inputView();
  ASSERT_TRUE(test::waitUntil([&] { return view->textInput()->hasFocus(); }));

  type(u"Fix the typos"_s);
  ASSERT_TRUE(test::waitUntil([&] { return view->model().prompt() == u"Fix the typos"_s; }))
      << view->model().prompt().toStdString();
  saveBoth([&] { return controller().window()->grab().toImage(); }, u"road-prompt-window"_s);
  stroke(XK_Return);
  ASSERT_TRUE(test::waitUntil([&] { return session->currentChatState() == ChatState::reviewing; }));
  EditReviewWindowController& review = services->editReview();
  ASSERT_TRUE(test::waitUntil([&] {
    return review.window() && review.window()->isVisible() && review.window()->isActiveWindow();
  })) << "the panel comes up beside the window";
  EXPECT_LT(review.window()->geometry().right(), controller().window()->geometry().left());
  const qsizetype edits = session->currentRedlineDocument()->edits.size();
  ASSERT_GE(edits, 2);
  saveBoth([&] { return review.window()->grab().toImage(); }, u"road-review-panel"_s);
  saveBoth([&] { return controller().window()->grab().toImage(); }, u"road-prompt-review"_s);
  saveBoth(screenImage, u"road-screen"_s);

  const auto decision = [&](qsizetype i) {
    return session->currentRedlineDocument()->edits[i].isAccepted;
  };
  stroke(XK_space);
  ASSERT_TRUE(test::waitUntil([&] { return decision(0) == true; })) << "Space accepts";
  ASSERT_TRUE(test::waitUntil([&] { return session->currentEditIndex() == 1; }));
  stroke(XK_Up);
  ASSERT_TRUE(test::waitUntil([&] { return session->currentEditIndex() == 0; })) << "Up";
  stroke(XK_BackSpace);
  ASSERT_TRUE(test::waitUntil([&] { return !decision(0).has_value(); })) << "Backspace undoes";
  stroke(XK_Return, {XK_Control_L, XK_Shift_L});
  ASSERT_TRUE(test::waitUntil([&] { return session->canApply() && decision(edits - 1) == true; }));
  stroke(XK_Return, {XK_Control_L});
  ASSERT_TRUE(test::waitUntil([&] { return writtenOnce(); }, std::chrono::seconds(15)));
  ASSERT_TRUE(test::waitUntil([&] { return promptWindowActive(); })) << "Velto comes back";
  ASSERT_TRUE(test::waitUntil([&] {
    const auto banners = view->findChildren<AppliedEditsBanner*>();
    return std::any_of(banners.begin(), banners.end(),
                       [](AppliedEditsBanner* banner) { return banner->isVisible(); });
  })) << "the applied banner shows";
  saveBoth([&] { return controller().window()->grab().toImage(); }, u"road-prompt-applied"_s);

  stroke(XK_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return !controller().window(); })) << "Escape closes";

  // Mousepad's text, read as a copy gives it.
  probe.activate(editor->window());
  ASSERT_TRUE(test::waitUntil([&] { return editor->isActive(); }));
  QString content;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        stroke(XK_a, {XK_Control_L});
        stroke(XK_c, {XK_Control_L});
        QTest::qWait(200);
        content =
            QString::fromUtf8(test::readClipboardOutside(u"text/plain"_s).value_or(QByteArray()))
                .replace(u"\r\n"_s, u"\n"_s);
        return content.startsWith(u"The cat sat on the mat."_s);
      },
      std::chrono::seconds(15)))
      << content.toStdString();
  EXPECT_FALSE(content.contains(u'\u25CA')) << "no marker left";

  // The applied line says Ctrl Z once gives the text back: so it does in Mousepad.
  stroke(XK_End, {XK_Control_L});
  stroke(XK_z, {XK_Control_L});
  ASSERT_TRUE(test::waitUntil(
      [&] {
        stroke(XK_a, {XK_Control_L});
        stroke(XK_c, {XK_Control_L});
        QTest::qWait(200);
        content =
            QString::fromUtf8(test::readClipboardOutside(u"text/plain"_s).value_or(QByteArray()))
                .replace(u"\r\n"_s, u"\n"_s);
        return content == u"teh cat sat on on the mat.\nsecond line stays."_s;
      },
      std::chrono::seconds(15)))
      << "after one Ctrl+Z: " << content.toStdString();

  writeFigures(u"road-figures.txt"_s,
               u"showFloatingWindow -> first expose: %1 ms\nshowFloatingWindow -> capture done: "
               u"%2 ms\n"_s.arg(times.exposedMs, 0, 'f', 1)
                   .arg(times.capturedMs, 0, 'f', 1));
}

// Ctrl+R reads Mousepad again and gives the keys back to the prompt: what is typed next lands
// in the prompt, not in Mousepad, and a second Ctrl+R is Velto's too.
TEST_F(X11PromptRoadTest, AfterARefreshTheTypingGoesOnInThePrompt) {
  timedShow();
  ASSERT_TRUE(test::waitUntil([&] { return promptWindowActive(); }));
  InputView* view = controller().inputView();
  ASSERT_TRUE(test::waitUntil([&] { return view->textInput()->hasFocus(); }));
  const auto session = controller().chatViewModel();
  type(u"short"_s);
  ASSERT_TRUE(test::waitUntil([&] { return view->model().prompt() == u"short"_s; }));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const QDateTime before = session->documentCaptureTime();
    stroke(XK_r, {XK_Control_L});
    ASSERT_TRUE(test::waitUntil([&] { return session->documentCaptureTime() != before; }))
        << "the refresh read the field";
    ASSERT_TRUE(test::waitUntil([&] { return promptWindowActive(); })) << "Velto comes back";
    ASSERT_TRUE(test::waitUntil([&] { return view->textInput()->hasFocus(); }));
  }
  type(u"er"_s);
  ASSERT_TRUE(test::waitUntil([&] { return view->model().prompt() == u"shorter"_s; }))
      << view->model().prompt().toStdString();
  EXPECT_TRUE(session->currentDocument().text().startsWith(u"teh cat sat on on the mat."_s))
      << session->currentDocument().text().toStdString();

  stroke(XK_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return !controller().window(); }));
  EXPECT_EQ(editorText(), u"teh cat sat on on the mat.\nsecond line stays."_s)
      << "nothing typed into Mousepad";
}

// A click on an edit in the preview while the panel has the keys: the review keys act on the
// clicked edit and type nothing into the prompt.
TEST_F(X11PromptRoadTest, AClickOnAnEditLeavesTheReviewKeysOnTheReview) {
  timedShow();
  ASSERT_TRUE(test::waitUntil([&] { return promptWindowActive(); }));
  InputView* view = controller().inputView();
  ASSERT_TRUE(test::waitUntil([&] { return view->textInput()->hasFocus(); }));
  const auto session = controller().chatViewModel();
  type(u"Fix the typos"_s);
  ASSERT_TRUE(test::waitUntil([&] { return view->model().prompt() == u"Fix the typos"_s; }));
  stroke(XK_Return);
  ASSERT_TRUE(test::waitUntil([&] { return session->currentChatState() == ChatState::reviewing; }));
  EditReviewWindowController& review = services->editReview();
  ASSERT_TRUE(
      test::waitUntil([&] { return review.window() && review.window()->isActiveWindow(); }));
  const qsizetype edits = session->currentRedlineDocument()->edits.size();
  ASSERT_GE(edits, 2);

  // The last edit's inserted text, clicked with the pointer once the transcript has stopped
  // scrolling the current edit into view.
  const TextEdit last = session->currentRedlineDocument()->edits.last();
  QTextEdit* shown = view->preview()->textView();
  const auto target = [&] {
    const QTextCursor found = shown->document()->find(
        last.replacementText.value_or(last.originalText.value_or(QString())).trimmed());
    if (found.isNull()) return QPoint(-1, -1);
    QTextCursor middle(shown->document());
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    return shown->viewport()->mapToGlobal(shown->cursorRect(middle).center());
  };
  QPoint at = target();
  ASSERT_TRUE(test::waitUntil([&] {
    QTest::qWait(150);
    const QPoint now = target();
    const bool still = now == at;
    at = now;
    return still && at.x() >= 0;
  })) << "the preview settles";
  test::clickAt(at.x(), at.y());
  ASSERT_TRUE(test::waitUntil([&] { return session->currentEditIndex() == edits - 1; }));
  ASSERT_TRUE(test::waitUntil([&] { return promptWindowActive(); }));

  stroke(XK_space);
  ASSERT_TRUE(test::waitUntil([&] {
    return session->currentRedlineDocument()->edits.last().isAccepted == true;
  })) << "Space accepts the clicked edit";
  ASSERT_TRUE(test::handledXEventsSoFar());
  EXPECT_EQ(view->model().prompt(), QString()) << "nothing typed into the prompt";
}

// Hot key in the Save Changes question Mousepad asks on closing (its Save button has the focus),
// and in its Open dialog, off the bus: no key goes in (a paste there opened the location field
// with the marker in it, and a capture took the marker for the document); the window says the
// focus is not in a text field.
TEST_F(X11PromptRoadTest, OverAQuestionNoKeyGoesInAndTheWindowSaysWhy) {
  expectDialogLeftAlone(XK_w, u"road-not-read-question"_s);
}

TEST_F(X11PromptRoadTest, OverAFileDialogOffTheBusNoKeyGoesInAndTheWindowSaysWhy) {
  expectDialogLeftAlone(XK_o, u"road-not-read-file-dialog"_s);
}

// The same in gedit's dialogs, off the bus: its file chooser tried a pasted path and said "The
// folder contents could not be displayed".
class X11PromptRoadGeditTest : public X11PromptRoadTest {
 protected:
  QString editorProgram() const override { return u"gedit"_s; }
  std::unique_ptr<test::DesktopApp> startEditor() override {
    QFile file(folder.filePath(u"document.txt"_s));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("teh cat sat on on the mat.\nsecond line stays.");
    file.close();
    return test::gedit(file.fileName());
  }
};

TEST_F(X11PromptRoadGeditTest, OverItsDialogsOffTheBusNoKeyGoesInAndTheWindowSaysWhy) {
  {
    SCOPED_TRACE("the question on closing");
    expectDialogLeftAlone(XK_w, u"road-not-read-gedit-question"_s);
  }
  stroke(XK_z, {XK_Control_L});  // the "x" taken back, for the next dialog's document
  SCOPED_TRACE("the Open dialog");
  expectDialogLeftAlone(XK_o, u"road-not-read-gedit-file-dialog"_s);
}

// An empty gedit, on the desktop's accessibility bus as the program runs it.
class X11PromptRoadEmptyGeditTest : public X11PromptRoadTest {
 protected:
  QString editorProgram() const override { return u"gedit"_s; }
  std::unique_ptr<test::DesktopApp> startEditor() override {
    QFile file(folder.filePath(u"empty.txt"_s));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    return test::gedit(file.fileName());
  }
  AccessibilityBus* accessibilityBus() override { return &bus; }
  AtSpiBus bus;
};

// Asked for a line, an empty document gets an insertion: the prompt window draws it where the
// "Empty Document" placeholder stood, Space accepts it and Ctrl+Return writes into gedit exactly
// the text the window drew.
TEST_F(X11PromptRoadEmptyGeditTest, ApplyWritesTheInsertionTheWindowDrew) {
  timedShow();
  ASSERT_TRUE(test::waitUntil([&] { return promptWindowActive(); }));
  const auto session = controller().chatViewModel();
  ASSERT_TRUE(session->initialDocument());
  ASSERT_EQ(session->initialDocument()->text(), QString());
  InputView* view = controller().inputView();
  EXPECT_TRUE(view->emptyDocumentNote()->isVisible()) << "no edit yet";
  ASSERT_TRUE(test::waitUntil([&] { return view->textInput()->hasFocus(); }));

  type(u"please add a line"_s);
  ASSERT_TRUE(test::waitUntil([&] { return view->model().prompt() == u"please add a line"_s; }))
      << view->model().prompt().toStdString();
  stroke(XK_Return);
  ASSERT_TRUE(test::waitUntil([&] { return session->currentChatState() == ChatState::reviewing; }));
  EditReviewWindowController& review = services->editReview();
  ASSERT_TRUE(
      test::waitUntil([&] { return review.window() && review.window()->isActiveWindow(); }));
  ASSERT_EQ(session->currentRedlineDocument()->edits.size(), 1);
  QTextEdit* preview = view->preview()->textView();
  ASSERT_TRUE(test::waitUntil([&] {
    return preview->isVisible() &&
           preview->visibleRegion().boundingRect().height() == preview->height() &&
           !view->emptyDocumentNote()->isVisible();
  })) << "the insertion is drawn, not the placeholder";
  const QString drawn = preview->document()->toPlainText();
  EXPECT_TRUE(drawn.contains(u"Thank you for reading."_s)) << drawn.toStdString();
  saveBoth([&] { return controller().window()->grab().toImage(); }, u"road-empty-insertion"_s);

  stroke(XK_space);
  ASSERT_TRUE(test::waitUntil([&] { return session->canApply(); })) << "Space accepts";
  stroke(XK_Return, {XK_Control_L});
  ASSERT_TRUE(test::waitUntil([&] { return writtenOnce(); }, std::chrono::seconds(15)));
  ASSERT_TRUE(test::waitUntil([&] { return promptWindowActive(); })) << "Velto comes back";
  stroke(XK_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return !controller().window(); }));
  EXPECT_EQ(editorText(), drawn) << "gedit holds what was drawn";
}

// Hot key over a terminal (a window class Velto never drives): no key goes there, and the window
// names it and says why nothing was read, with the setting that lists it; no empty document.
TEST_F(X11PromptRoadTest, OverATerminalNoKeyGoesInAndTheWindowSaysWhy) {
  if (QStandardPaths::findExecutable(u"xterm"_s).isEmpty()) {
    FAIL() << "xterm is not installed (scripts/install-deps installs it)";
  }
  test::DesktopApp terminal(u"xterm"_s, {});
  ASSERT_TRUE(terminal.startAndWaitUntilActive());
  Log::Capture log;
  timedShow();
  // No advice to click into it and try again: another try reads nothing either.
  ASSERT_NO_FATAL_FAILURE(expectToldNotRead(CaptureError{CaptureError::Kind::notRead}.description(),
                                            u"road-not-read-terminal"_s, u"xterm"_s,
                                            InputView::kApplicationNotRead));
  EXPECT_FALSE(log.contains(capture_log::readingTargetField())) << "the capture never ran";
  EXPECT_TRUE(CaptureError{CaptureError::Kind::notRead}.description().contains(
      QString::fromLatin1(Settings::kExcludedWindowClasses)));
  terminal.stop();
}

// The road as the program runs it, with the desktop's accessibility bus.
class X11PromptRoadOnTheBusTest : public X11PromptRoadTest {
 protected:
  AccessibilityBus* accessibilityBus() override { return &bus; }
  AtSpiBus bus;
};

// Hot key in Mousepad's Open dialog, whose list of files has the focus: the bus shows it, and no
// key goes there (a paste would open the location field with the marker in it, select all would
// choose every file); the window says the field could not be read.
TEST_F(X11PromptRoadOnTheBusTest, OverAFileDialogNoKeyGoesInAndTheWindowSaysWhy) {
  QString control;
  expectDialogLeftAlone(XK_o, u"road-not-read-dialog"_s, &control);
  EXPECT_EQ(control, u"table"_s) << "the bus shows the dialog's list of files with the focus";
}

// AbiWord's copy offers RTF that moves a space beside an emoji and HTML that marks everything
// bold: the capture reads the plain text, and before anything is applied the prompt window says
// that Apply leaves the document's formatting out.
class X11PromptRoadAbiWordTest : public X11PromptRoadTest {
 protected:
  QString editorProgram() const override { return u"abiword"_s; }
  std::unique_ptr<test::DesktopApp> startEditor() override {
    QFile file(folder.filePath(u"document.rtf"_s));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Gr\\u252?\\u223?e "
        "\\u-10179?\\u-8704? teh cat sat on {\\b on} the {\\i mat}.\\par second line "
        "stays.\\par}");
    file.close();
    return std::make_unique<test::DesktopApp>(u"abiword"_s, QStringList{file.fileName()});
  }
};

TEST_F(X11PromptRoadAbiWordTest, ThePromptWindowSaysApplyLeavesTheFormattingOut) {
  const QString notice = u"Formatting not read · Apply leaves it out"_s;
  timedShow();
  ASSERT_TRUE(test::waitUntil([&] { return promptWindowActive(); }));
  const auto session = controller().chatViewModel();
  ASSERT_TRUE(session->initialDocument());
  EXPECT_TRUE(session->initialDocument()->text().contains(u"teh cat sat on on the mat."_s))
      << session->initialDocument()->text().toStdString();
  InputView* view = controller().inputView();
  auto* banner = view->findChild<BannerView*>();
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->noticeText(), notice) << "as the window opens";
  ASSERT_TRUE(test::waitUntil([&] { return view->textInput()->hasFocus(); }));

  type(u"Fix the typos"_s);
  ASSERT_TRUE(test::waitUntil([&] { return view->model().prompt() == u"Fix the typos"_s; }));
  stroke(XK_Return);
  ASSERT_TRUE(test::waitUntil([&] { return session->currentChatState() == ChatState::reviewing; }));
  EditReviewWindowController& review = services->editReview();
  ASSERT_TRUE(
      test::waitUntil([&] { return review.window() && review.window()->isActiveWindow(); }));
  stroke(XK_Return, {XK_Control_L, XK_Shift_L});
  ASSERT_TRUE(test::waitUntil([&] { return session->canApply(); }));
  EXPECT_EQ(banner->noticeText(), notice) << "while Apply is on offer";
  saveBoth([&] { return controller().window()->grab().toImage(); },
           u"road-abiword-plain-text-notice"_s);
}

// During a review: Ctrl+D opens the library picker from the prompt and closes it again from the
// picker's search field (whose own Ctrl+D would delete a character); then a letter goes nowhere
// and Space decides, the review keeping the keys; and in the panel, which comes forward with each
// decision, the prompt window's Ctrl+Shift+A accepts every edit.
TEST_F(X11PromptRoadTest, TheWindowsKeysAndAPickerDuringTheReview) {
  standIn.seed(std::string(R"({"users":{")") + StandIn::kTestUserId +
               R"(":{"documents":[{"id":"minutes","name":"Meeting minutes",)"
               R"("content_json":{"type":"doc"}}]}}})");
  timedShow();
  ASSERT_TRUE(test::waitUntil([&] { return promptWindowActive(); }));
  InputView* view = controller().inputView();
  ASSERT_TRUE(test::waitUntil([&] { return view->textInput()->hasFocus(); }));
  const auto session = controller().chatViewModel();
  type(u"Fix the typos"_s);
  ASSERT_TRUE(test::waitUntil([&] { return view->model().prompt() == u"Fix the typos"_s; }));
  stroke(XK_Return);
  ASSERT_TRUE(test::waitUntil([&] { return session->currentChatState() == ChatState::reviewing; }));
  EditReviewWindowController& review = services->editReview();
  ASSERT_TRUE(
      test::waitUntil([&] { return review.window() && review.window()->isActiveWindow(); }));
  const auto decision = [&](qsizetype i) {
    return session->currentRedlineDocument()->edits[i].isAccepted;
  };
  ASSERT_GE(session->currentRedlineDocument()->edits.size(), 2);

  const QPoint editor = view->textInput()->mapToGlobal(view->textInput()->rect().center());
  test::clickAt(editor.x(), editor.y());
  ASSERT_TRUE(test::waitUntil([&] { return view->textInput()->hasFocus(); }));
  stroke(XK_d, {XK_Control_L});
  QLineEdit* search = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    QWidget* popup = QApplication::activePopupWidget();
    search = popup ? qobject_cast<QLineEdit*>(popup->focusWidget()) : nullptr;
    return view->model().isContextPopoverShown() && search;
  })) << "the library picker's search field has the keys";
  type(u"minu"_s);
  ASSERT_TRUE(test::waitUntil([&] { return search->text() == u"minu"_s; }));
  stroke(XK_Home);
  stroke(XK_d, {XK_Control_L});
  EXPECT_TRUE(test::waitUntil([&] {
    return !view->model().isContextPopoverShown() && !QApplication::activePopupWidget();
  })) << "the search field reads \""
      << search->text().toStdString() << '"';
  QTest::qWait(300);
  type(u"x"_s);
  stroke(XK_space);
  EXPECT_TRUE(test::waitUntil([&] { return decision(0) == true; }))
      << "Space accepts after the picker";
  ASSERT_TRUE(test::handledXEventsSoFar());
  EXPECT_EQ(view->model().prompt(), QString()) << "nothing typed into the prompt";

  ASSERT_TRUE(
      test::waitUntil([&] { return review.window() && review.window()->isActiveWindow(); }));
  stroke(XK_a, {XK_Control_L, XK_Shift_L});
  EXPECT_TRUE(test::waitUntil([&] {
    const auto& edits = session->currentRedlineDocument()->edits;
    return std::all_of(edits.begin(), edits.end(),
                       [](const TextEdit& edit) { return edit.isAccepted == true; });
  })) << "Ctrl+Shift+A in the panel";
  EXPECT_EQ(view->model().prompt(), QString());
}

// Twenty shows over Mousepad, each closed again: the figures of the show, written to the
// artefacts (no time is judged here).
TEST_F(X11PromptRoadTest, ShowFigures) {
  QList<double> exposed;
  QList<double> captured;
  for (int run = 0; run < 20; ++run) {
    const ShowTimes times = timedShow();
    ASSERT_GE(times.exposedMs, 0) << run;
    ASSERT_GE(times.capturedMs, 0) << run;
    exposed.append(times.exposedMs);
    captured.append(times.capturedMs);
    controller().closeWindow();
    probe.activate(editor->window());
    ASSERT_TRUE(test::waitUntil([&] { return editor->isActive(); })) << run;
  }
  writeFigures(u"show-figures.txt"_s,
               u"20 shows over Mousepad\nfirst expose: median %1 ms, p95 %2 ms\ncapture done: "
               u"median %3 ms, p95 %4 ms\n"_s.arg(percentile(exposed, 0.5), 0, 'f', 1)
                   .arg(percentile(exposed, 0.95), 0, 'f', 1)
                   .arg(percentile(captured, 0.5), 0, 'f', 1)
                   .arg(percentile(captured, 0.95), 0, 'f', 1));
}

}  // namespace
}  // namespace velto
