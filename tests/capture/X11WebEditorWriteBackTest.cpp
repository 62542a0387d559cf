// Apply into a web editor's rich field, as Chromium and Firefox take it: the field's own document
// (paragraphs, a bulleted list, a link, bold and italic) captured, one word changed, written back.
// The page must keep everything else as it was: its elements, where they lie, their formatting,
// and nothing of Velto's own styling. The page reports itself in its title (its blocks with their
// offsets and heights, and the field's HTML), read through the window manager.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>

#include "TestSupport.h"
#include "X11FieldPreparation.h"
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

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// As a web editor holds a document; single quotes only, as it goes into the page's script.
const QString kEditorHtml =
    u"<p>First <b>bold</b> and <i>italic</i> words.</p>"
    "<ul><li>one item</li><li>two with <a href=\"https://example.com/\">a link</a></li></ul>"
    "<p>Second paragraph here.</p>"_s;

// The page: the field with the document and the caret in it, and, ten times a second, its title
// set to "report|<blocks>|<the field's HTML>|end", each block "TAG@top+height".
QString editorPage(const QTemporaryDir& folder) {
  return test::page(folder,
                    test::kRichField +
                        u"<script>"
                        "const field = document.getElementById('field');"
                        "field.innerHTML = '"_s +
                        kEditorHtml +
                        u"';"
                        "const range = document.createRange();"
                        "range.setStart(field.lastChild.firstChild, 7);"
                        "getSelection().removeAllRanges();"
                        "getSelection().addRange(range);"
                        "field.focus();"
                        "setInterval(() => {"
                        "  const blocks = [...field.querySelectorAll('*')]"
                        "    .filter((e) => getComputedStyle(e).display !== 'inline')"
                        "    .map((e) => e.tagName + '@' + e.offsetTop + '+' + e.offsetHeight);"
                        "  document.title = 'report|' + blocks.join(',') + '|' + field.innerHTML + "
                        "'|end';"
                        "}, 100);"
                        "</script>"_s);
}

struct Report {
  QString blocks;
  QString html;
};

// The page's report in the active window's title.
std::optional<Report> pageReport() {
  QProcess xdotool;
  QSignalSpy finished(&xdotool, &QProcess::finished);
  xdotool.start(u"xdotool"_s, {u"getactivewindow"_s, u"getwindowname"_s});
  if (!finished.wait(10'000) || xdotool.exitCode() != 0) return std::nullopt;
  const QString title = QString::fromUtf8(xdotool.readAllStandardOutput());
  const qsizetype start = title.indexOf(u"report|"_s);
  const qsizetype end = title.lastIndexOf(u"|end"_s);
  if (start < 0 || end < start) return std::nullopt;
  const QStringList parts = title.mid(start, end - start).split(u'|');
  if (parts.size() < 3) return std::nullopt;
  return Report{parts[1], parts.mid(2).join(u'|')};
}

struct Browser {
  const char* name;
  const char* program;
  std::unique_ptr<test::DesktopApp> (*start)(const QString& page, const QString& profile);
  const char* profile;
};

void PrintTo(const Browser& browser, std::ostream* out) {
  *out << browser.name;
}

class X11WebEditorWriteBack : public testing::TestWithParam<Browser> {
 protected:
  void printLog() {
    for (const QString& line : log_.lines())
      std::cout << "  | " << line.toStdString() << '\n';
    std::cout << std::flush;
  }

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
  Log::Capture log_;
};

// The hot key's capture, "paragraph" changed to "page", Apply: the page's blocks lie where they
// were, and its HTML is as it was but for that word.
TEST_P(X11WebEditorWriteBack, OneChangedWordLeavesTheRestOfThePageAsItWas) {
  const Browser& browser = GetParam();
  if (QStandardPaths::findExecutable(QString::fromUtf8(browser.program)).isEmpty()) {
    FAIL() << browser.program << " is not installed (scripts/install-deps installs it)";
  }
  auto app = browser.start(editorPage(folder_),
                           test::profile(folder_, QString::fromUtf8(browser.profile)));
  ASSERT_TRUE(app->startAndWaitUntilActive());
  std::optional<Report> before;
  ASSERT_TRUE(test::waitUntil([&] { return (before = pageReport()).has_value(); }, 20s))
      << "the page never reported";
  ASSERT_TRUE(before->html.contains(u"<ul><li>"_s)) << before->html.toStdString();

  storedFocus_.storeFocusedElement();
  const auto captured = test::await(target_.capture());
  ASSERT_TRUE(captured) << captured.error().description().toStdString();
  ASSERT_TRUE(captured->text);
  EXPECT_FALSE(captured->formattingNotRead);
  AttributedText edited = *captured->text;
  const qsizetype at = edited.text().indexOf(u"paragraph"_s);
  ASSERT_GE(at, 0) << edited.text().toStdString();
  edited.replace(at, 9, AttributedText(u"page"_s, edited.attributesAt(at)));

  log_.clear();
  const auto written = test::await(target_.writeBack(pasteboardItem(edited), at + 4));
  ASSERT_TRUE(written) << written.error().description().toStdString();
  const QString expected = QString(before->html).replace(u"paragraph"_s, u"page"_s);
  std::optional<Report> after;
  EXPECT_TRUE(test::waitUntil([&] {
    after = pageReport();
    return after && after->html == expected && after->blocks == before->blocks;
  })) << "before: "
      << before->blocks.toStdString() << "\n  " << before->html.toStdString() << "\nafter: "
      << (after ? after->blocks.toStdString() + "\n  " + after->html.toStdString()
                : std::string("no report"));
  ASSERT_TRUE(after);
  for (const QString& ours : {u"-qt-"_s, u"white-space"_s, u"margin"_s}) {
    EXPECT_FALSE(after->html.contains(ours)) << ours.toStdString();
  }
  if (HasFailure()) printLog();
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, X11WebEditorWriteBack,
    testing::Values(Browser{"Chromium", "chromium", &test::chromium, "chromium"},
                    Browser{"Firefox", "firefox-esr", &test::firefox, "firefox"}),
    [](const testing::TestParamInfo<Browser>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velto
