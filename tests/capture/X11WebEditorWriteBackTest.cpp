// Apply into a web editor's rich field, as Chromium and Firefox take it: the field's own document
// (paragraphs, a bulleted list, a link, bold and italic) captured, one word changed, written back,
// also where a line an answer rewrote whole comes back through the review, and where the document
// begins with a heading or a list or the page's style sheet sets the field's font (then one undo
// gives the page back).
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
#include "chat/DocumentWriteBack.h"
#include "chat_model/AttributedTextClipboard.h"
#include "chat_model/RedlineDocument.h"
#include "core/AttributedTextFormats.h"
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

// As a web editor holds a document; single quotes only, as it goes into the page's script.
const QString kEditorHtml =
    u"<p>First <b>bold</b> and <i>italic</i> words.</p>"
    "<ul><li>one item</li><li>two with <a href=\"https://example.com/\">a link</a></li></ul>"
    "<p>Second paragraph here.</p>"_s;

// The page: the field with the document (kEditorHtml unless given) and the caret in it, and, ten
// times a second, its title set to "report|<blocks>|<the field's HTML>|end", each block
// "TAG@top+height". `style` goes before the field, for a style sheet of the page's own.
QString editorPage(const QTemporaryDir& folder, const QString& html = kEditorHtml,
                   const QString& style = {}) {
  return test::page(folder,
                    style + test::kRichField +
                        u"<script>"
                        "const field = document.getElementById('field');"
                        "field.innerHTML = '"_s +
                        html +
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

// The desktop's ports, the capture and the target window, as Velto drives a browser's field.
class WebEditorDesktop : public testing::Test {
 protected:
  // The page's report once its HTML is `expected` and its blocks lie as `before` had them.
  std::optional<Report> pageBecomes(const Report& before, const QString& expected) {
    std::optional<Report> after;
    EXPECT_TRUE(test::waitUntil([&] {
      after = pageReport();
      return after && after->html == expected && after->blocks == before.blocks;
    })) << "before: "
        << before.blocks.toStdString() << "\n  " << before.html.toStdString() << "\nafter: "
        << (after ? after->blocks.toStdString() + "\n  " + after->html.toStdString()
                  : std::string("no report"));
    return after;
  }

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

class X11WebEditorWriteBack : public WebEditorDesktop,
                              public testing::WithParamInterface<Browser> {};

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
  const auto written = test::await(target_.writeBack(clipboardItem(edited), at + 4));
  ASSERT_TRUE(written) << written.error().description().toStdString();
  const QString expected = QString(before->html).replace(u"paragraph"_s, u"page"_s);
  const std::optional<Report> after = pageBecomes(*before, expected);
  ASSERT_TRUE(after);
  for (const QString& ours : {u"-qt-"_s, u"white-space"_s, u"margin"_s}) {
    EXPECT_FALSE(after->html.contains(ours)) << ours.toStdString();
  }
  if (HasFailure()) printLog();
}

const Browser kBrowsers[] = {Browser{"Chromium", "chromium", &test::chromium, "chromium"},
                             Browser{"Firefox", "firefox-esr", &test::firefox, "firefox"}};

INSTANTIATE_TEST_SUITE_P(Browsers, X11WebEditorWriteBack, testing::ValuesIn(kBrowsers),
                         [](const testing::TestParamInfo<Browser>& info) {
                           return std::string(info.param.name);
                         });

// A web editor's document and the line an answer rewrites in it, with one word changed.
struct EditorDocument {
  const char* name;
  const char* html;   // the field's innerHTML; single quotes only
  const char* style;  // the page's own style sheet, before the field
  const char* word;   // in the line rewritten
  const char* replacement;
};

// Short enough for the report to fit in Firefox's window title (about 250 characters).
const EditorDocument kDocuments[] = {
    {"BeginningWithAHeading",
     "<h2>Notes</h2><p>We will recieve <b>new</b> <i>desks</i>, see "
     "<a href=\"https://example.com/\">this</a>.</p><ul><li>one</li><li>two</li></ul>"
     "<p>Last one.</p>",
     "", "recieve", "receive"},
    {"BeginningWithAList",
     "<ul><li>We will recieve <b>new</b> <i>desks</i>, see "
     "<a href=\"https://example.com/\">this</a>.</li><li>two</li></ul><p>One.</p><p>Last one.</p>",
     "", "recieve", "receive"},
    {"ChangedInTwoParagraphs",
     "<h2>Notes</h2><p>We will recieve <b>new</b> desks.</p><ul><li>one</li></ul>"
     "<p>They recieve <i>it</i>.</p>",
     "", "recieve", "receive"},
    {"WithTheFontOfItsStyleSheet",
     "<p>We will recieve <b>new</b> <i>desks</i>, see "
     "<a href=\"https://example.com/\">this</a>.</p><ul><li>one</li><li>two</li></ul>"
     "<p>Last one.</p>",
     "<style>#field { font-family: sans-serif; font-size: 18px; color: #333333; }</style>",
     "recieve", "receive"},
};

void PrintTo(const EditorDocument& document, std::ostream* out) {
  *out << document.name;
}

class X11WebEditorLineWriteBack
    : public WebEditorDesktop,
      public testing::WithParamInterface<std::tuple<Browser, EditorDocument>> {};

// The document captured, each line holding the word replaced through the review by the same line
// with that word changed, accepted, Apply: the field's HTML is as it was but for that word, its
// blocks as they were, the formatting the lines kept (bold, italic, the link) still there, and
// nothing of the page's own style written into it; one undo gives the page back.
TEST_P(X11WebEditorLineWriteBack, ARewrittenLineLeavesTheRestOfThePageAsItWas) {
  const auto& [browser, document] = GetParam();
  if (QStandardPaths::findExecutable(QString::fromUtf8(browser.program)).isEmpty()) {
    FAIL() << browser.program << " is not installed (scripts/install-deps installs it)";
  }
  const QString html = QString::fromUtf8(document.html);
  auto app = browser.start(editorPage(folder_, html, QString::fromUtf8(document.style)),
                           test::profile(folder_, QString::fromUtf8(browser.profile)));
  ASSERT_TRUE(app->startAndWaitUntilActive());
  std::optional<Report> before;
  ASSERT_TRUE(test::waitUntil([&] { return (before = pageReport()).has_value(); }, 20s))
      << "the page never reported";
  ASSERT_EQ(before->html, html);

  storedFocus_.storeFocusedElement();
  const auto captured = test::await(target_.capture());
  if (!captured) printLog();
  ASSERT_TRUE(captured) << captured.error().description().toStdString();
  ASSERT_TRUE(captured->text);
  const QString text = captured->text->text();
  const QString word = QString::fromUtf8(document.word);
  ASSERT_TRUE(text.contains(word)) << text.toStdString();
  // Each line holding the word, rewritten.
  QList<TextEdit> edits;
  for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
    const qsizetype lineStart = text.lastIndexOf(u'\n', at) + 1;
    const qsizetype lineEnd = text.indexOf(u'\n', at) < 0 ? text.size() : text.indexOf(u'\n', at);
    const QString line = text.mid(lineStart, lineEnd - lineStart);
    TextEdit edit;
    edit.type = EditType::replace;
    edit.range = {lineStart, lineEnd - lineStart};
    edit.originalText = line;
    edit.replacementText = QString(line).replace(word, QString::fromUtf8(document.replacement));
    edit.isAccepted = true;
    edits.append(edit);
    at = lineEnd;
  }
  const AttributedText edited = RedlineDocument(*captured->text, edits, {}).finalAttributedText();
  ASSERT_EQ(edited.text(), QString(text).replace(word, QString::fromUtf8(document.replacement)));

  // As Apply writes it back: from the document the field holds.
  DocumentWriteBack writeBack(ChatDesktop{target_, {}});
  ASSERT_TRUE(test::await(writeBack.write(edited, std::nullopt, *captured->text)));
  const QString expected = QString(html).replace(word, QString::fromUtf8(document.replacement));
  const std::optional<Report> after = pageBecomes(*before, expected);
  // One undo gives the page back as it was.
  test::typeChord({XK_Control_L}, XK_z);
  pageBecomes(*before, html);
  if (HasFailure()) {
    std::cout << "  pasted: " << formats::toHtml(edited).toStdString() << '\n';
    printLog();
  }
}

const auto kLineWriteBackName =
    [](const testing::TestParamInfo<std::tuple<Browser, EditorDocument>>& info) {
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    };

INSTANTIATE_TEST_SUITE_P(Firefox, X11WebEditorLineWriteBack,
                         testing::Combine(testing::Values(kBrowsers[1]),
                                          testing::ValuesIn(kDocuments)),
                         kLineWriteBackName);
INSTANTIATE_TEST_SUITE_P(Chromium, X11WebEditorLineWriteBack,
                         testing::Combine(testing::Values(kBrowsers[0]),
                                          testing::ValuesIn(kDocuments)),
                         kLineWriteBackName);

}  // namespace
}  // namespace velto
