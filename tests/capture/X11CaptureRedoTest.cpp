// What the user's own undo and redo do after a capture: a capture leaves the application's
// history as it found it, so Redo and Undo right after it give what they give without it. The
// field is read after each key by its copy (select all and copy), through the real clipboard,
// XTest keys and the window manager.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "X11FieldPreparation.h"
#include "capture/AccessibilityManager.h"
#include "capture/LogLines.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "core/Log.h"
#include "platform/x11/AtSpiBus.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11PermissionProbe.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/keysym.h>

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

const QString& kDocument = test::kPlainText;

std::string quoted(const QString& text) {
  return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).toStdString();
}

// Not an empty field: where no copy shows any text, the field is read with the marker (the copies
// cannot tell it from a focus on no text).
const test::FieldPreparation kPreparations[] = {
    test::kFieldPreparations[0],  // fresh
    test::kFieldPreparations[1],  // after a word
    test::kFieldPreparations[4],  // after Return: on an empty line
    {"after Return twice", u"\n\n"_s},
    test::kFieldPreparations[5],  // with a selection
};

struct Field {
  const char* name;
  const test::FieldApplication* application;
  // Read with the marker, whose undone paste the capture replaces on the application's redo
  // stack: Redo right after the capture changes no character (and cannot give the user's undone
  // word back). (In Writer the user's clipboard then holds Writer's own copy, which the field's
  // reads take: a read of its link form would add an undo step.)
  bool redoReplaced = false;
  // The word typed and undone, such that one undo takes all of it back (Writer and AbiWord take
  // two letters XTest types in the same instant for one, or for two steps).
  const char* word = " zz";
  bool redoIsCtrlY = false;  // else Ctrl+Shift+Z
};

void PrintTo(const Field& field, std::ostream* out) {
  *out << field.name;
}

// What the application's own Redo and Undo give after the user typed a word and undid it: the
// field after Ctrl+Shift+Z, and after Ctrl+End and Ctrl+Z once more (which is also the field as
// it was before the Redo).
struct History {
  QString redone;
  QString undone;
};

// The field as the user left it, a word typed and undone, the hot key's capture or none, then in
// the application Ctrl+Shift+Z and Ctrl+Z. Each application's own history decides what they
// give (a browser undoes the typing since the field was prepared in one step): the capture is
// compared with the same steps taken without it.
class X11CaptureRedoSteps : public testing::TestWithParam<Field> {
 protected:
  QTemporaryDir folder_;
  X11Clipboard clipboard_;
  X11KeySender keys_;
  X11FocusProbe probe_;
  X11PermissionProbe permissions_;
  AtSpiBus bus_;
  AccessibilityManager capture_{clipboard_,   keys_, probe_,
                                {u"xterm"_s}, &bus_, AccessibilityManager::editFreeRoadClasses()};
  StoredFocusManager storedFocus_{probe_, permissions_, {u"xterm"_s}};
  TargetWindow target_{TargetDesktop{clipboard_, keys_, probe_, storedFocus_, capture_, &bus_}};
  test::FieldPreparer preparer_{clipboard_, bus_};
  Log::Capture log_;

  // The field prepared by `prepare` (a reason where it failed).
  using Prepare = std::function<std::optional<QString>()>;

  History redoAndUndo(test::DesktopApp& app, const Prepare& prepare,
                      std::optional<QString>* captured, const QString& word, bool redoIsCtrlY) {
    History history;
    const auto failed = prepare();
    EXPECT_FALSE(failed) << failed->toStdString();
    if (failed) return history;
    test::typeText(word);
    test::typeChord({XK_Control_L}, XK_z);
    if (captured) {
      // The hot key comes after the keys typed are handled, as a user's does: the field holds
      // still on the bus (the bus does not wait for keys still on their way to Firefox).
      std::optional<AccessibleFieldState> seen = preparer_.stateOf(app.pid());
      for (int i = 0; i < 20; ++i) {
        QTest::qWait(100);
        const std::optional<AccessibleFieldState> again = preparer_.stateOf(app.pid());
        if (again == seen) break;
        seen = again;
      }
      storedFocus_.storeFocusedElement();
      const auto capture = test::await(target_.capture());
      EXPECT_TRUE(capture) << capture.error().description().toStdString();
      if (capture) *captured = capture->text.value_or(AttributedText()).text();
    }
    // The field is read once the keys have done what they do: a copy that holds still.
    const auto settled = [this] {
      QString shown = preparer_.copiedText();
      for (int i = 0; i < 20; ++i) {
        QTest::qWait(100);
        const QString again = preparer_.copiedText();
        if (again == shown) break;
        shown = again;
      }
      return shown;
    };
    if (redoIsCtrlY) {
      test::typeChord({XK_Control_L}, XK_y);
    } else {
      test::typeChord({XK_Control_L, XK_Shift_L}, XK_z);
    }
    history.redone = settled();
    test::typeChord({XK_Control_L}, XK_End);
    test::typeChord({XK_Control_L}, XK_z);
    history.undone = settled();
    return history;
  }
};

TEST_P(X11CaptureRedoSteps, RedoAndUndoAfterACaptureDoWhatTheyWouldHaveDone) {
  const Field& field = GetParam();
  const char* program = field.application->program;
  if (QStandardPaths::findExecutable(QString::fromUtf8(program)).isEmpty()) {
    FAIL() << program << " is not installed (scripts/install-deps installs it)";
  }
  auto app = field.application->start(folder_);
  ASSERT_TRUE(app->startAndWaitUntilActive());
  for (const test::FieldPreparation& preparation : kPreparations) {
    SCOPED_TRACE(preparation.name);
    const Prepare prepare = [&] {
      return preparer_.prepare(*app, test::FieldRoad::copy, kDocument, preparation);
    };
    // On an empty line the word goes in with no space before it.
    QString word = QString::fromUtf8(field.word);
    if (preparation.typed.endsWith(u'\n')) word = word.trimmed();
    const History without = redoAndUndo(*app, prepare, nullptr, word, field.redoIsCtrlY);
    ASSERT_NE(without.redone, without.undone) << "the application's Redo gave nothing back";
    ASSERT_TRUE(without.redone.contains(word.trimmed())) << quoted(without.redone);
    log_.clear();
    std::optional<QString> captured;
    const History with = redoAndUndo(*app, prepare, &captured, word, field.redoIsCtrlY);
    // The capture read the field as it was before the Redo, and left no step of its own. The
    // copy writes a line break (U+2028 in the text read) as a line feed, and an emptied rich field
    // keeps a line break of its own (Firefox's <br>).
    const QString read = captured.value_or(u"(nothing)"_s).replace(QChar::LineSeparator, u'\n');
    if (!(read.isEmpty() && without.undone == u"\n"_s)) {
      EXPECT_EQ(read, without.undone) << log_.lines().join(u'\n').toStdString();
    }
    EXPECT_EQ(with.redone, field.redoReplaced ? without.undone : without.redone)
        << "after Redo the field holds " << quoted(with.redone) << "\n"
        << log_.lines().join(u'\n').toStdString();
    EXPECT_EQ(with.undone, without.undone)
        << "after Ctrl+Z the field holds " << quoted(with.undone);
  }
}

// Firefox's rich field of <p> paragraphs, read on the accessibility bus: the caret after a word
// of the second paragraph, or a selection within it, as a web editor leaves it.
TEST_F(X11CaptureRedoSteps, FirefoxParagraphsRedoAndUndoAfterACaptureAsWithout) {
  if (QStandardPaths::findExecutable(u"firefox-esr"_s).isEmpty()) {
    FAIL() << "firefox-esr is not installed (scripts/install-deps installs it)";
  }
  auto app = test::firefox(test::paragraphPage(folder_, test::kCaretAfterSecondWord),
                           test::profile(folder_, u"firefox"_s));
  ASSERT_TRUE(app->startAndWaitUntilActive());
  ASSERT_TRUE(preparer_.waitForParagraphPage()) << "the page never showed its field";
  for (const test::FieldPreparation& preparation : kPreparations) {
    SCOPED_TRACE(preparation.name);
    const Prepare prepare = [&]() -> std::optional<QString> {
      const QString loaded = preparer_.resetParagraphField();
      if (loaded != test::kRichText) return u"the page did not put its field back"_s;
      test::FieldPreparer::leaveAs(preparation);
      return std::nullopt;
    };
    const QString word = u" zz"_s;
    const History without = redoAndUndo(*app, prepare, nullptr, word, false);
    ASSERT_TRUE(without.redone.contains(word.trimmed())) << quoted(without.redone);
    log_.clear();
    std::optional<QString> captured;
    const History with = redoAndUndo(*app, prepare, &captured, word, false);
    EXPECT_TRUE(log_.contains(capture_log::onBus())) << log_.lines().join(u'\n').toStdString();
    // The field as it was before the Redo, whose copy has a blank line at the paragraph break.
    EXPECT_EQ(captured.value_or(u"(nothing)"_s),
              QString(without.undone).replace(u"\n\n"_s, u"\n"_s))
        << log_.lines().join(u'\n').toStdString();
    EXPECT_EQ(with.redone, without.redone)
        << "after Ctrl+Shift+Z the field holds " << quoted(with.redone);
    EXPECT_EQ(with.undone, without.undone)
        << "after Ctrl+Z the field holds " << quoted(with.undone);
  }
}

namespace fields = test::fields;

INSTANTIATE_TEST_SUITE_P(
    Applications, X11CaptureRedoSteps,
    testing::Values(Field{"GeditOffTheBus", &fields::geditWithoutTheBus},
                    Field{"MousepadOffTheBus", &fields::mousepadWithoutTheBus},
                    Field{"KWriteOffTheBus", &fields::kwriteOffTheBus},
                    Field{"FeatherPadOffTheBus", &fields::featherPadOffTheBus, true},
                    Field{"ChromiumAsAnotherBrowser", &fields::chromiumRichFieldAsChrome},
                    Field{"ChromiumRichField", &fields::chromiumRichField},
                    Field{"FirefoxRichField", &fields::firefoxRichField},
                    Field{"AbiWord", &fields::abiword, true, " z", true},
                    Field{"Writer", &fields::writer, true, " zq", true}),
    [](const testing::TestParamInfo<Field>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velto
