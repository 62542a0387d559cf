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
#include "X11TestDesktop.h"
#include "capture/AccessibilityManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "chat_model/AttributedTextPasteboard.h"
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

const QString kDocument = u"Grüße 😀 first line\nsecond line, the caret mid-text"_s;

std::string quoted(const QString& text) {
  return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).toStdString();
}

// The edited document, with a bold word where the field keeps formatting.
AttributedText edited() {
  AttributedText text(u"Grüße 😀 the "_s);
  text.append(AttributedText(u"edited"_s, {{attr::bold, true}}));
  text.append(AttributedText(u" line\nsecond line, the caret mid-text"_s));
  return text;
}

const test::FieldPreparation kPreparations[] = {
    test::kFieldPreparations[0],  // fresh
    test::kFieldPreparations[1],  // after a word
    test::kFieldPreparations[5],  // with a selection
    test::kFieldPreparations[6],  // empty
};

struct Field {
  const char* name;
  const char* program;
  std::function<std::unique_ptr<test::DesktopApp>(const QTemporaryDir&)> start;
};

void PrintTo(const Field& field, std::ostream* out) {
  *out << field.name;
}

class X11WriteBackUndo : public testing::TestWithParam<Field> {
 protected:
  QString copiedText() { return test::copiedFieldText(clipboard_); }

  // The user's text in the field, put there as a paste, the caret at its end.
  void fill() {
    QString shown;
    bool filled = false;
    for (int attempt = 0; attempt < 10 && !filled; ++attempt) {
      ASSERT_TRUE(clipboard_.writeText(kDocument));
      test::typeChord({XK_Control_L}, XK_a);
      test::typeChord({XK_Control_L}, XK_v);
      if (test::await(clipboard_.awaitFetch(2s)))
        test::await(clipboard_.awaitRequestsEnd(80ms, 1s));
      filled = (shown = copiedText()) == kDocument;
    }
    ASSERT_TRUE(filled) << "the field never showed the document: " << quoted(shown);
  }

  // Then as the user leaves it, from the caret at the end of the first line.
  static void prepare(const test::FieldPreparation& preparation) {
    test::typeChord({XK_Control_L}, XK_Home);
    test::typeChord({}, XK_End);
    test::typeText(preparation.typed);
    for (int i = 0; i < preparation.selectedLeft; ++i)
      test::typeChord({XK_Shift_L}, XK_Left);
    if (preparation.empty) {
      test::typeChord({XK_Control_L}, XK_a);
      test::typeChord({}, XK_Delete);
    }
  }

  QTemporaryDir folder_;
  X11Clipboard clipboard_;
  X11KeySender keys_;
  X11FocusProbe probe_;
  X11PermissionProbe permissions_;
  AtSpiBus bus_;
  AccessibilityManager capture_{clipboard_, keys_, probe_, {u"xterm"_s}, &bus_};
  StoredFocusManager storedFocus_{probe_, permissions_, {u"xterm"_s}};
  TargetWindow target_{TargetDesktop{clipboard_, keys_, probe_, storedFocus_, capture_, &bus_}};
  Log::Capture log_;
};

// As the user meets it: the field fresh, after typing, with a selection or empty; the hot key's
// capture, the write-back of the edited document, then, in the application, Ctrl+Z once.
TEST_P(X11WriteBackUndo, OneCtrlZGivesTheTextBack) {
  const Field& field = GetParam();
  if (QStandardPaths::findExecutable(QString::fromUtf8(field.program)).isEmpty()) {
    FAIL() << field.program << " is not installed (scripts/install-deps installs it)";
  }
  auto app = field.start(folder_);
  ASSERT_TRUE(app->startAndWaitUntilActive());
  const AttributedText document = edited();
  for (const test::FieldPreparation& preparation : kPreparations) {
    SCOPED_TRACE(preparation.name);
    fill();
    prepare(preparation);
    const QString before = test::expectedField(kDocument, preparation).text;
    storedFocus_.storeFocusedElement();
    const auto captured = test::await(target_.capture());
    ASSERT_TRUE(captured) << captured.error().description().toStdString();

    const auto written = test::await(target_.writeBack(pasteboardItem(document)));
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

using test::emptyFile;
using test::kRichField;
using test::kTextArea;
using test::page;
using test::profile;
using test::withoutTheBus;

INSTANTIATE_TEST_SUITE_P(
    Applications, X11WriteBackUndo,
    testing::Values(
        Field{"Mousepad", "mousepad",
              [](const QTemporaryDir& f) { return test::mousepad(emptyFile(f), 1, 0); }},
        Field{"MousepadWithTheMarker", "mousepad",
              [](const QTemporaryDir& f) {
                return withoutTheBus(test::mousepad(emptyFile(f), 1, 0));
              }},
        Field{"Gedit", "gedit", [](const QTemporaryDir& f) { return test::gedit(emptyFile(f)); }},
        Field{"ChromiumTextArea", "chromium",
              [](const QTemporaryDir& f) {
                return test::chromium(page(f, kTextArea), profile(f, u"chromium"_s));
              }},
        Field{"ChromiumRichField", "chromium",
              [](const QTemporaryDir& f) {
                return test::chromium(page(f, kRichField), profile(f, u"chromium"_s));
              }},
        Field{"FirefoxTextArea", "firefox-esr",
              [](const QTemporaryDir& f) {
                return test::firefox(page(f, kTextArea), profile(f, u"firefox"_s));
              }},
        Field{"FirefoxRichField", "firefox-esr",
              [](const QTemporaryDir& f) {
                return test::firefox(page(f, kRichField), profile(f, u"firefox"_s));
              }}),
    [](const testing::TestParamInfo<Field>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velto
