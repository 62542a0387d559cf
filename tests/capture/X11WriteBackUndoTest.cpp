// What the user's own undo does after a write-back, in the applications people write in: the
// prompt window's line under an applied response says "undo in <app> with Ctrl Z", so one Ctrl+Z
// must give back the field as it was before the write-back, not an empty field or half of it.
// Each field is read by its copy (the field is left all selected, as a user's select-all leaves
// it), through the real clipboard, XTest keys and the window manager.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "TestSupport.h"
#include "X11FieldPreparation.h"
#include "capture/AccessibilityManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "chat_model/AttributedTextClipboard.h"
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

class X11WriteBackUndo : public testing::TestWithParam<Field> {
 protected:
  QString copiedText() { return preparer_.copiedText(); }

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

// As the user meets it: the field fresh, after typing, with a selection or empty; the hot key's
// capture, the write-back of the edited document, then, in the application, Ctrl+Z once.
TEST_P(X11WriteBackUndo, OneCtrlZGivesTheTextBack) {
  const Field& field = GetParam();
  const char* program = field.application->program;
  if (QStandardPaths::findExecutable(QString::fromUtf8(program)).isEmpty()) {
    FAIL() << program << " is not installed (scripts/install-deps installs it)";
  }
  auto app = field.application->start(folder_);
  ASSERT_TRUE(app->startAndWaitUntilActive());
  const AttributedText document = test::editedDocument();
  for (const test::FieldPreparation& preparation : kPreparations) {
    SCOPED_TRACE(preparation.name);
    // Read back by its copy, as the user's undo is.
    const auto failed = preparer_.prepare(*app, test::FieldRoad::copy, kDocument, preparation);
    ASSERT_FALSE(failed) << failed->toStdString();
    const QString before = test::expectedField(kDocument, preparation).text;
    storedFocus_.storeFocusedElement();
    const auto captured = test::await(target_.capture());
    ASSERT_TRUE(captured) << captured.error().description().toStdString();

    const auto written = test::await(target_.writeBack(clipboardItem(document)));
    ASSERT_TRUE(written) << written.error().description().toStdString();
    QString shown;
    ASSERT_TRUE(test::waitUntil([&] { return (shown = copiedText()) == document.text(); }))
        << quoted(shown);

    test::typeChord({XK_Control_L}, XK_End);
    test::typeChord({XK_Control_L}, XK_z);
    // An emptied rich field keeps a line break of its own (Firefox's <br>).
    const auto same = [&](const QString& text) {
      return text == before || (before.isEmpty() && text == u"\n"_s);
    };
    EXPECT_TRUE(test::waitUntil([&] { return same(shown = copiedText()); }, 5s))
        << "after one Ctrl+Z the field holds " << quoted(shown);
  }
}

namespace fields = test::fields;

INSTANTIATE_TEST_SUITE_P(Applications, X11WriteBackUndo,
                         testing::Values(Field{"Mousepad", &fields::mousepad},
                                         Field{"MousepadOffTheBus", &fields::mousepadWithoutTheBus},
                                         Field{"Gedit", &fields::gedit},
                                         Field{"ChromiumTextArea", &fields::chromiumTextArea},
                                         Field{"ChromiumRichField", &fields::chromiumRichField},
                                         Field{"FirefoxTextArea", &fields::firefoxTextArea},
                                         Field{"FirefoxRichField", &fields::firefoxRichField}),
                         [](const testing::TestParamInfo<Field>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velto
