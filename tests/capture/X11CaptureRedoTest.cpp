// What the user's own undo and redo do after a capture: a capture leaves the application's
// history as it found it, so a word the user undid just before the hot key comes back with one
// redo, and one undo then takes it back. Each field is read by its copy (the field is left all
// selected), through the real clipboard, XTest keys and the window manager.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "X11FieldPreparation.h"
#include "capture/AccessibilityManager.h"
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
const QString kWord = u" zz"_s;

std::string quoted(const QString& text) {
  return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).toStdString();
}

const test::FieldPreparation kPreparations[] = {
    test::kFieldPreparations[0],  // fresh
    test::kFieldPreparations[1],  // after a word
    test::kFieldPreparations[5],  // with a selection
    test::kFieldPreparations[6],  // empty
};

struct Field {
  const char* name;
  const test::FieldApplication* application;
};

void PrintTo(const Field& field, std::ostream* out) {
  *out << field.name;
}

class X11CaptureRedo : public testing::TestWithParam<Field> {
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
};

// The field as the user left it, a word typed and undone, the hot key's capture, then in the
// application Ctrl+Shift+Z (the word comes back, not the capture's marker) and Ctrl+Z (it goes
// again).
// Not yet exact: a browser's partial copies read a line break as a space, and gedit's own undo
// after a redo over a selection differs from what the expectations below assume.
TEST_P(X11CaptureRedo, DISABLED_RedoAndUndoAfterACaptureDoWhatTheyWouldHaveDone) {
  const Field& field = GetParam();
  const char* program = field.application->program;
  if (QStandardPaths::findExecutable(QString::fromUtf8(program)).isEmpty()) {
    FAIL() << program << " is not installed (scripts/install-deps installs it)";
  }
  auto app = field.application->start(folder_);
  ASSERT_TRUE(app->startAndWaitUntilActive());
  for (const test::FieldPreparation& preparation : kPreparations) {
    SCOPED_TRACE(preparation.name);
    const auto failed = preparer_.prepare(*app, test::FieldRoad::copy, kDocument, preparation);
    ASSERT_FALSE(failed) << failed->toStdString();
    const test::ExpectedField before = test::expectedField(kDocument, preparation);
    QString redone = before.text;
    if (before.selection) {
      redone.replace(before.selection->location, before.selection->length, kWord);
    } else {
      redone.insert(before.caret, kWord);
    }
    test::typeText(kWord);
    test::typeChord({XK_Control_L}, XK_z);

    storedFocus_.storeFocusedElement();
    const auto captured = test::await(target_.capture());
    ASSERT_TRUE(captured) << captured.error().description().toStdString();
    EXPECT_EQ(captured->text.value_or(AttributedText()).text(), before.text);

    test::typeChord({XK_Control_L, XK_Shift_L}, XK_z);
    QString shown;
    EXPECT_TRUE(test::waitUntil([&] { return (shown = preparer_.copiedText()) == redone; }, 5s))
        << "after Ctrl+Shift+Z the field holds " << quoted(shown);
    test::typeChord({XK_Control_L}, XK_End);
    test::typeChord({XK_Control_L}, XK_z);
    // An emptied rich field keeps a line break of its own (Firefox's <br>).
    const auto same = [&](const QString& text) {
      return text == before.text || (before.text.isEmpty() && text == u"\n"_s);
    };
    EXPECT_TRUE(test::waitUntil([&] { return same(shown = preparer_.copiedText()); }, 5s))
        << "after Ctrl+Z the field holds " << quoted(shown);
  }
}

namespace fields = test::fields;

INSTANTIATE_TEST_SUITE_P(Applications, X11CaptureRedo,
                         testing::Values(Field{"GeditOffTheBus", &fields::geditWithoutTheBus},
                                         Field{"MousepadOffTheBus", &fields::mousepadWithoutTheBus},
                                         Field{"ChromiumRichField", &fields::chromiumRichField},
                                         Field{"FirefoxRichField", &fields::firefoxRichField}),
                         [](const testing::TestParamInfo<Field>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velto
