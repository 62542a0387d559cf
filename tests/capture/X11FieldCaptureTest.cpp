// The capture as the hot key runs it (the stored focus, then TargetWindow::capture() over the X11
// ports and the accessibility bus) against the applications people write in, each started once
// and then left as a user leaves it: fresh, after typing (a word, a space, punctuation, Return),
// with a selection, and empty. Each case checks the captured text, caret and selection, the field
// afterwards (its text, caret and selection, read through the accessibility bus, or by a probe key
// where the application does not expose the field) and the user's clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>
#include <memory>
#include <span>

#include "BusyLoops.h"
#include "TestSupport.h"
#include "X11FieldPreparation.h"
#include "capture/AccessibilityManager.h"
#include "capture/FieldText.h"
#include "capture/LogLines.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "chat_model/AttributedTextClipboard.h"
#include "core/AttributedTextFormats.h"
#include "core/Log.h"
#include "core/Rtf.h"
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

using test::kUserClipboard;

// The document every case starts from; the caret goes to the end of its first line.
const QString& kDocument = test::kPlainText;

using test::ExpectedField;
using test::FieldPreparation;
using test::kFieldPreparations;

// A text as a JSON string, its line breaks and other invisible characters shown.
std::string quoted(const QString& text) {
  return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).toStdString();
}

ExpectedField expectedFor(const FieldPreparation& preparation) {
  return test::expectedField(kDocument, preparation);
}

// One application under test.
struct Application {
  const char* name;
  const test::FieldApplication& field;
  bool rich = false;  // its field keeps formatting: the write-back's bold must show
  // Read on the bus though prepared and checked by its copy (Firefox's rich field, which shows
  // a space the user typed last as a no-break space there).
  bool readOnBus = false;
  bool exposed() const { return field.road == test::FieldRoad::bus; }
};

class X11FieldCapture : public testing::Test {
 protected:
  void run(const Application& application,
           std::span<const FieldPreparation> preparations = kFieldPreparations) {
    const char* program = application.field.program;
    if (QStandardPaths::findExecutable(QString::fromUtf8(program)).isEmpty()) {
      FAIL() << program << " is not installed (scripts/install-deps installs it)";
    }
    ASSERT_NO_FATAL_FAILURE(start(application));
    for (const FieldPreparation& preparation : preparations) {
      SCOPED_TRACE(preparation.name);
      ASSERT_NO_FATAL_FAILURE(prepare(application, preparation));
      ASSERT_NO_FATAL_FAILURE(captureAndCheck(application, preparation));
    }
    writesBack(application);
  }

  // The capture of the field as `preparation` left it: the text, caret and selection read, the
  // user's clipboard back, the field as it was.
  void captureAndCheck(const Application& application, const FieldPreparation& preparation) {
    const bool failedBefore = HasFailure();
    const ExpectedField expected = expectedFor(preparation);

    test::ClipboardOwnerApp owner(folder_, kUserClipboard);
    ASSERT_TRUE(owner.takesClipboard());
    storedFocus_.storeFocusedElement();
    QElapsedTimer timer;
    timer.start();
    const auto captured = test::await(target_.capture());
    std::cout << "[ MEASURED ] " << application.name << ", " << preparation.name << ": "
              << timer.elapsed() << " ms" << std::endl;
    ASSERT_TRUE(captured) << captured.error().description().toStdString();
    ASSERT_TRUE(captured->text);
    // A line break inside a paragraph (a rich field's <br>) is the plain text's line feed.
    const QString text = formats::toPlainText(*captured->text);
    EXPECT_EQ(text, expected.text.isEmpty() ? QString() : expected.text);
    // Off the bus a selection's direction is not known: the caret is told at its start.
    EXPECT_EQ(captured->caretOffset, expected.selection && !application.exposed()
                                         ? expected.selection->location
                                         : expected.caret);
    EXPECT_EQ(captured->selection, expected.selection);
    EXPECT_EQ(log_.contains(capture_log::onBus()), application.exposed() || application.readOnBus);

    // Whoever serves it now (the user's application, or Velto after putting it back).
    for (const auto& [type, bytes] : kUserClipboard) {
      EXPECT_EQ(test::readClipboardOutside(type), bytes) << type.toStdString();
    }
    owner.stop();
    if (application.exposed()) {
      EXPECT_EQ(preparer_.stateOf(app_->pid()), stateFrom(expected)) << "the field as it was left";
    } else {
      expectProbeKeyLandsAtTheCaret(expected);
    }
    if (HasFailure() && !failedBefore) printLog();
    log_.clear();
  }

  void start(const Application& application) {
    app_ = application.field.start(folder_);
    ASSERT_TRUE(app_->startAndWaitUntilActive());
    if (application.exposed()) {
      const qint64 pid = app_->pid();
      ASSERT_TRUE(test::waitUntil([&] { return preparer_.fieldOf(pid).has_value(); }, 20s))
          << "the field never showed on the accessibility bus";
    }
  }

  // The field left as the case says; under load checked by its copy (an arrow may be handled as
  // fewer). An application that ends on its own while the test prepares its field (LibreOffice's
  // X11 clipboard code has aborted on a corrupted heap of its own there, in about one run of a
  // hundred, with no capture or write-back going on) is started again, once: a second end fails
  // the test.
  void prepare(const Application& application, const FieldPreparation& preparation,
               bool underLoad = false) {
    const auto prepared = [&] {
      const test::FieldRoad road = application.field.road;
      return underLoad ? preparer_.prepareCheckedByCopy(*app_, road, kDocument, preparation)
                       : preparer_.prepare(*app_, road, kDocument, preparation);
    };
    auto failed = prepared();
    if (const auto ended = app_->howItEnded(); failed && ended && !restarted_) {
      std::cout << "[ NOTE ] " << application.name << " ended (" << *ended << ")"
                << " while its field was prepared (" << failed->toStdString() << "); started again"
                << std::endl;
      restarted_ = true;
      ASSERT_NO_FATAL_FAILURE(start(application));
      failed = prepared();
    }
    ASSERT_FALSE(failed) << failed->toStdString();
  }

  // An edited document pasted over the field, the caret put where the edit ended: the field
  // holds exactly the document and the outcome says so.
  void writesBack(const Application& application) {
    SCOPED_TRACE("write-back");
    const bool failedBefore = HasFailure();
    ASSERT_NO_FATAL_FAILURE(prepare(application, kFieldPreparations[0]));
    const qint64 pid = app_->pid();
    storedFocus_.storeFocusedElement();
    log_.clear();
    const AttributedText edited = test::editedDocument();
    const qsizetype caret = edited.text().indexOf(u" line"_s);
    const auto written = test::await(target_.writeBack(clipboardItem(edited), caret));
    const auto printed = qScopeGuard([&] {
      if (HasFailure() && !failedBefore) printLog();
    });
    ASSERT_TRUE(written) << written.error().description().toStdString();
    if (application.exposed()) {
      EXPECT_EQ(preparer_.stateOf(pid), (AccessibleFieldState{edited.text(), caret, std::nullopt}));
      EXPECT_TRUE(log_.contains(capture_log::fieldHoldsDocument()));
    } else {
      // A browser's copy may land after a later one of its: copied again until it shows. The
      // paragraphs copy out as the user's own do, one line feed apart.
      QString shown;
      EXPECT_TRUE(test::waitUntil([&] {
        return (shown = preparer_.copiedText()) == edited.text();
      })) << quoted(shown);
    }
    if (application.rich) {
      // The field's own copy shows the document's characters, and the edited word, and only it,
      // in bold.
      std::optional<AttributedText> html;
      EXPECT_TRUE(test::waitUntil([&] {
        html = preparer_.copiedHtml();
        return html && html->text() == edited.text();
      })) << (html ? html->text().toStdString() : "the field's copy offered no HTML");
      ASSERT_TRUE(html);
      const qsizetype at = edited.text().indexOf(u"edited"_s);
      EXPECT_TRUE(html->attributesAt(at).value(attr::bold).toBool()) << "the bold did not land";
      EXPECT_FALSE(html->attributesAt(0).value(attr::bold).toBool());
    }
  }

  // A web editor's rich field of <p> paragraphs (test::kRichHtml), with bold and italic, the
  // caret after "second " (the page puts both back on Escape), then as the case says: the capture
  // reads the field's text with its formatting, one line feed a paragraph break (the browser's
  // plain text has a blank line there), its caret and selection counted in that text, and leaves
  // the field and the user's clipboard as they were; the write-back of the read document gives
  // the field its two paragraphs back, bold and italic kept.
  // Firefox's field is read on the accessibility bus but where the selection crosses a paragraph
  // break (`readOnBus`); Chromium's by copies.
  void runParagraphField(const std::function<std::unique_ptr<test::DesktopApp>()>& start,
                         bool readOnBus) {
    auto app = start();
    ASSERT_TRUE(app->startAndWaitUntilActive());
    ASSERT_TRUE(preparer_.waitForParagraphPage()) << "the page never showed its field";
    const FieldPreparation cases[] = {
        {"fresh", {}},
        {"after a word", u"new "_s},
        {"after Return", u"\n"_s},
        {"with a selection", {}, 4},
        {"with a selection across a paragraph break", {}, 10},
    };
    const qsizetype caret = test::kRichText.indexOf(u"second "_s) + 7;
    for (const FieldPreparation& c : cases) {
      SCOPED_TRACE(c.name);
      const bool failedBefore = HasFailure();
      const auto failed = preparer_.prepare(*app, test::FieldRoad::paragraphs, test::kRichText, c);
      ASSERT_FALSE(failed) << failed->toStdString();
      ExpectedField expected{test::kRichText, caret + c.typed.size(), std::nullopt};
      expected.text.insert(caret, c.typed);
      if (c.selectedLeft > 0) {
        expected.caret -= c.selectedLeft;
        expected.selection = TextRange{expected.caret, c.selectedLeft};
      }

      test::ClipboardOwnerApp owner(folder_, kUserClipboard);
      ASSERT_TRUE(owner.takesClipboard());
      storedFocus_.storeFocusedElement();
      const auto captured = test::await(target_.capture());
      ASSERT_TRUE(captured) << captured.error().description().toStdString();
      ASSERT_TRUE(captured->text);
      EXPECT_EQ(formats::toPlainText(*captured->text), expected.text)
          << quoted(captured->text->text());
      EXPECT_EQ(captured->caretOffset, expected.caret);
      EXPECT_EQ(captured->selection, expected.selection);
      const bool acrossABreak =
          expected.selection && expected.selection->location <= test::kRichText.indexOf(u'\n');
      EXPECT_EQ(log_.contains(capture_log::onBus()), readOnBus && !acrossABreak);
      const QString text = captured->text->text();
      EXPECT_TRUE(captured->text->attributesAt(text.indexOf(u"bold"_s)).value(attr::bold).toBool());
      EXPECT_TRUE(
          captured->text->attributesAt(text.indexOf(u"italic"_s)).value(attr::italic).toBool());
      EXPECT_FALSE(captured->text->attributesAt(0).value(attr::bold).toBool());
      for (const auto& [type, bytes] : kUserClipboard) {
        EXPECT_EQ(test::readClipboardOutside(type), bytes) << type.toStdString();
      }
      owner.stop();
      // A key typed next goes in at the caret, or replaces the selection.
      test::typeText(u"x"_s);
      const QString typed = expected.withKeyTyped(u'x');
      std::optional<AttributedText> after;
      EXPECT_TRUE(test::waitUntil([&] {
        after = preparer_.copiedHtml();
        return after && formats::toPlainText(*after) == typed;
      })) << (after ? quoted(after->text()) : "the field's copy offered no HTML");
      if (HasFailure() && !failedBefore) printLog();
      log_.clear();
    }

    SCOPED_TRACE("write-back");
    const bool failedBefore = HasFailure();
    ASSERT_EQ(preparer_.resetParagraphField(), test::kRichText);
    storedFocus_.storeFocusedElement();
    const auto captured = test::await(target_.capture());
    ASSERT_TRUE(captured && captured->text);
    AttributedText edited = *captured->text;
    const qsizetype at = edited.text().indexOf(u"paragraph"_s);
    ASSERT_GE(at, 0);
    edited.remove(at, 9);
    edited.insert(at, AttributedText(u"page"_s));
    log_.clear();
    const auto written = test::await(target_.writeBack(clipboardItem(edited), at + 4));
    const auto printed = qScopeGuard([&] {
      if (HasFailure() && !failedBefore) printLog();
    });
    ASSERT_TRUE(written) << written.error().description().toStdString();
    std::optional<AttributedText> html;
    EXPECT_TRUE(test::waitUntil([&] {
      html = preparer_.copiedHtml();
      return html && html->text() == edited.text();
    })) << (html ? quoted(html->text()) : "the field's copy offered no HTML");
    ASSERT_TRUE(html);
    EXPECT_EQ(html->text(), u"Grüße bold 😀 and italic text\nsecond page"_s)
        << "two paragraphs, none added";
    EXPECT_TRUE(html->attributesAt(html->text().indexOf(u"bold"_s)).value(attr::bold).toBool());
    EXPECT_TRUE(html->attributesAt(html->text().indexOf(u"italic"_s)).value(attr::italic).toBool());
    EXPECT_FALSE(html->attributesAt(0).value(attr::bold).toBool());
  }

  // Chromium's rich field of `html` (the field's `text`) with "text¶sec" selected across the
  // paragraph break after "text" (into a list item there), several times. The capture reads the
  // selection and leaves it selected, the page's HTML as it was (no space turned into a no-break
  // space, no list item split) and no edit on the page's undo stack (the page's title counts
  // them).
  void runSelectionAcrossABreak(const QString& html, const QString& text) {
    auto app = test::chromium(test::paragraphPage(folder_, test::kCaretAtFirstParagraphEnd, html),
                              test::profile(folder_, u"chromium"_s));
    ASSERT_TRUE(app->startAndWaitUntilActive());
    const QString loaded = u" "_s + html + u" - Chromium"_s;
    ASSERT_TRUE(test::waitUntil([&] { return test::activeWindowTitle().endsWith(loaded); }, 20s))
        << test::activeWindowTitle().toStdString();
    const TextRange selection{text.indexOf(u"text"_s), 8};
    const QString selected = text.mid(selection.location, selection.length);
    for (int run = 1; run <= 4; ++run) {
      SCOPED_TRACE(run);
      const bool failedBefore = HasFailure();
      // Arrows sent under load may be taken for fewer: the selection is made again until its
      // copy shows it.
      QString copied;
      for (int attempt = 0; attempt < 3 && !copiesAs(copied, selected); ++attempt) {
        test::typeChord({}, XK_Escape);
        selectAcrossTheFirstBreak();
        test::typeChord({XK_Control_L}, XK_c);
        test::waitUntil([&] {
          copied =
              QString::fromUtf8(test::readClipboardOutside(u"text/plain"_s).value_or(QByteArray()));
          return copiesAs(copied, selected);
        });
      }
      ASSERT_TRUE(copiesAs(copied, selected)) << quoted(copied);
      QString before;
      ASSERT_TRUE(test::waitUntil([&] {
        return (before = test::activeWindowTitle()).endsWith(loaded);
      })) << before.toStdString();

      test::ClipboardOwnerApp owner(folder_, kUserClipboard);
      ASSERT_TRUE(owner.takesClipboard());
      storedFocus_.storeFocusedElement();
      const auto captured = test::await(target_.capture());
      ASSERT_TRUE(captured) << captured.error().description().toStdString();
      ASSERT_TRUE(captured->text);
      EXPECT_EQ(formats::toPlainText(*captured->text), text) << quoted(captured->text->text());
      EXPECT_EQ(captured->caretOffset, selection.location);
      EXPECT_EQ(captured->selection, selection);
      // The browser retitles its window a moment after the page.
      QString title;
      EXPECT_TRUE(
          test::waitUntil([&] { return (title = test::activeWindowTitle()) == before; }, 2s))
          << "the page's edits and HTML: " << title.toStdString()
          << "\n   before the capture: " << before.toStdString();
      for (const auto& [type, bytes] : kUserClipboard) {
        EXPECT_EQ(test::readClipboardOutside(type), bytes) << type.toStdString();
      }
      owner.stop();
      // A key typed next replaces the selection.
      test::typeText(u"x"_s);
      const QString typed = QString(text).replace(selection.location, selection.length, u"x"_s);
      std::optional<AttributedText> after;
      EXPECT_TRUE(test::waitUntil([&] {
        after = preparer_.copiedHtml();
        return after && formats::toPlainText(*after) == typed;
      })) << (after ? quoted(after->text()) : "the field's copy offered no HTML");
      if (HasFailure() && !failedBefore) printLog();
      log_.clear();
    }
  }

  // A text area whose text ends with line feeds (or is one), the caret placed from the text's
  // end by the user's keys: Backspace, Left, then Shift+Left (less than 0: Shift+Right). The
  // capture reads the field's own text, caret and selection, leaves the field so, and a write-back
  // of what it read leaves the field holding exactly that text, the caret where it was read. The
  // field is prepared and checked by its copy, not by the bus the capture reads. Without
  // `leftwards` the cases with a selection made leftwards are left out.
  void runEndingWithLineFeeds(const Application& application, bool leftwards = true) {
    struct Case {
      const char* name;
      const char16_t* document;
      const char16_t* typed;
      int backspaces;
      int lefts;
      int shifts;
      ExpectedField expected;
    };
    const Case cases[] = {
        {"a line feed, caret at the end", u"ab\n", u"", 0, 0, 0, {u"ab\n"_s, 3, std::nullopt}},
        {"a line feed, caret before it", u"ab\n", u"", 0, 1, 0, {u"ab\n"_s, 2, std::nullopt}},
        {"a line feed, caret at the start", u"ab\n", u"", 0, 3, 0, {u"ab\n"_s, 0, std::nullopt}},
        {"a line feed selected leftwards", u"ab\n", u"", 0, 0, 1, {u"ab\n"_s, 2, TextRange{2, 1}}},
        {"a line feed selected rightwards",
         u"ab\n",
         u"",
         0,
         1,
         -1,
         {u"ab\n"_s, 3, TextRange{2, 1}}},
        {"all selected from the end", u"ab\n", u"", 0, 0, 3, {u"ab\n"_s, 0, TextRange{0, 3}}},
        {"up to the line feed", u"ab\n", u"", 0, 3, -2, {u"ab\n"_s, 2, TextRange{0, 2}}},
        {"an emoji, caret at the end", u"😀 b\n", u"", 0, 0, 0, {u"😀 b\n"_s, 5, std::nullopt}},
        {"two line feeds, caret at the end",
         u"ab\n\n",
         u"",
         0,
         0,
         0,
         {u"ab\n\n"_s, 4, std::nullopt}},
        {"two line feeds, caret between", u"ab\n\n", u"", 0, 1, 0, {u"ab\n\n"_s, 3, std::nullopt}},
        {"two line feeds, the last selected",
         u"ab\n\n",
         u"",
         0,
         1,
         -1,
         {u"ab\n\n"_s, 4, TextRange{3, 1}}},
        {"two line feeds, one taken back", u"ab\n\n", u"", 1, 0, 0, {u"ab\n"_s, 3, std::nullopt}},
        {"a line feed alone, caret at the end", u"\n", u"", 0, 0, 0, {u"\n"_s, 1, std::nullopt}},
        {"a line feed alone, caret at the start", u"\n", u"", 0, 1, 0, {u"\n"_s, 0, std::nullopt}},
        {"a line feed alone, selected", u"\n", u"", 0, 0, 1, {u"\n"_s, 0, TextRange{0, 1}}},
        {"Return typed at the end", u"ab", u"\n", 0, 0, 0, {u"ab\n"_s, 3, std::nullopt}},
        {"Return typed twice at the end", u"ab", u"\n\n", 0, 0, 0, {u"ab\n\n"_s, 4, std::nullopt}},
        {"Return typed, caret before it", u"ab", u"\n", 0, 1, 0, {u"ab\n"_s, 2, std::nullopt}},
        {"Return typed, selected", u"ab", u"\n", 0, 0, 1, {u"ab\n"_s, 2, TextRange{2, 1}}},
        {"Return typed into an empty line", u"\n", u"\n", 0, 0, 0, {u"\n\n"_s, 2, std::nullopt}},
        {"a line feed alone, taken back", u"\n", u"", 1, 0, 0, {QString(), 0, std::nullopt}},
    };
    ASSERT_NO_FATAL_FAILURE(start(application));
    const qint64 pid = app_->pid();
    for (const Case& c : cases) {
      if (!leftwards && c.shifts > 0) continue;
      SCOPED_TRACE(c.name);
      const bool failedBefore = HasFailure();
      const auto failed = preparer_.prepare(*app_, test::FieldRoad::copy,
                                            QString::fromUtf16(c.document), kFieldPreparations[0]);
      ASSERT_FALSE(failed) << failed->toStdString();
      test::typeChord({XK_Control_L}, XK_End);
      test::typeText(QString::fromUtf16(c.typed));
      test::pressOneByOne({}, XK_BackSpace, c.backspaces);
      test::pressOneByOne({}, XK_Left, c.lefts);
      test::pressOneByOne({XK_Shift_L}, c.shifts > 0 ? XK_Left : XK_Right, std::abs(c.shifts));
      // A hot key comes well after the page took the keys.
      QTest::qWait(200);

      storedFocus_.storeFocusedElement();
      const auto captured = test::await(target_.capture());
      ASSERT_TRUE(captured) << captured.error().description().toStdString();
      ASSERT_TRUE(captured->text);
      EXPECT_EQ(captured->text->text(), c.expected.text) << quoted(captured->text->text());
      EXPECT_EQ(captured->caretOffset, c.expected.caret);
      EXPECT_EQ(captured->selection, c.expected.selection);
      EXPECT_TRUE(log_.contains(capture_log::onBus()));
      EXPECT_EQ(preparer_.stateOf(pid), stateFrom(c.expected)) << "the field as it was left";

      log_.clear();
      storedFocus_.storeFocusedElement();
      const auto written =
          test::await(target_.writeBack(clipboardItem(*captured->text), captured->caretOffset));
      ASSERT_TRUE(written) << written.error().description().toStdString();
      EXPECT_EQ(preparer_.stateOf(pid),
                (AccessibleFieldState{c.expected.text, c.expected.caret, std::nullopt}))
          << "the field after the write-back";
      EXPECT_EQ(preparer_.copiedText(), c.expected.text) << "the field's copy after the write-back";
      if (HasFailure() && !failedBefore) printLog();
      log_.clear();
    }
  }

  // Keys as a hand presses them, one after another (AbiWord drops arrows that come at once).
  // The caret to the end of the first paragraph, four characters back, and eight selected
  // rightwards: "text¶sec".
  static void selectAcrossTheFirstBreak() {
    test::pressOneByOne({XK_Control_L}, XK_Home);
    test::pressOneByOne({}, XK_End);
    test::pressOneByOne({}, XK_Left, 4);
    test::pressOneByOne({XK_Shift_L}, XK_Right, 8);
  }

  // What the capture or the write-back said, for a case that failed.
  void printLog() {
    for (const QString& line : log_.lines())
      std::cout << "  | " << line.toStdString() << '\n';
    std::cout << std::flush;
  }

  static std::optional<AccessibleFieldState> stateFrom(const ExpectedField& expected) {
    return AccessibleFieldState{expected.text, expected.caret, expected.selection};
  }

  // Where the field is not exposed, a key typed next shows where the caret is and whether a
  // selection was kept: it replaces the selection or goes in at the caret.
  void expectProbeKeyLandsAtTheCaret(const ExpectedField& expected) {
    test::typeText(u"x"_s);
    EXPECT_EQ(preparer_.copiedText(), expected.withKeyTyped(u'x'));
  }

  QTemporaryDir folder_;
  std::unique_ptr<test::DesktopApp> app_;  // the application of run()
  bool restarted_ = false;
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

namespace fields = test::fields;

TEST_F(X11FieldCapture, Gedit) {
  run({"gedit", fields::gedit});
}

TEST_F(X11FieldCapture, Mousepad) {
  run({"Mousepad", fields::mousepad});
}

TEST_F(X11FieldCapture, KWrite) {
  run({"KWrite", fields::kwrite});
}

TEST_F(X11FieldCapture, FeatherPad) {
  run({"FeatherPad", fields::featherPad});
}

TEST_F(X11FieldCapture, ChromiumTextArea) {
  run({"Chromium text area", fields::chromiumTextArea});
}

TEST_F(X11FieldCapture, FirefoxTextArea) {
  run({"Firefox text area", fields::firefoxTextArea});
}

TEST_F(X11FieldCapture, ChromiumTextAreaEndingWithLineFeeds) {
  runEndingWithLineFeeds({"Chromium text area", fields::chromiumTextArea});
}

TEST_F(X11FieldCapture, FirefoxTextAreaEndingWithLineFeeds) {
  runEndingWithLineFeeds({"Firefox text area", fields::firefoxTextArea});
}

// A value the page sets that ends with a line feed is shown with the line break Chromium lays out
// for the empty last line after it, which the bus gives as one line feed more. A selection made
// leftwards there is read as shown: the bus cannot put it back as it was after asking.
TEST_F(X11FieldCapture, ChromiumScriptedTextAreaEndingWithLineFeeds) {
  runEndingWithLineFeeds({"Chromium scripted text area", fields::chromiumScriptedTextArea}, false);
}

TEST_F(X11FieldCapture, ChromiumRichField) {
  run({"Chromium rich field", fields::chromiumRichField, true});
}

TEST_F(X11FieldCapture, FirefoxRichField) {
  run({"Firefox rich field", fields::firefoxRichField, true, true});
}

TEST_F(X11FieldCapture, ChromiumParagraphField) {
  runParagraphField(
      [&] {
        return test::chromium(test::paragraphPage(folder_, test::kCaretAfterSecondWord),
                              test::profile(folder_, u"chromium"_s));
      },
      false);
}

TEST_F(X11FieldCapture, FirefoxParagraphField) {
  runParagraphField(
      [&] {
        return test::firefox(test::paragraphPage(folder_, test::kCaretAfterSecondWord),
                             test::profile(folder_, u"firefox"_s));
      },
      true);
}

TEST_F(X11FieldCapture, ChromiumParagraphsWithASelectionAcrossTheBreak) {
  runSelectionAcrossABreak(test::kRichHtml, test::kRichText);
}

TEST_F(X11FieldCapture, ChromiumListWithASelectionAcrossTheBreak) {
  runSelectionAcrossABreak(test::kListHtml, test::kListText);
}

// A paragraph that begins with a space, which AbiWord's HTML of it hides (its RTF is passed over,
// as it moves the space beside the document's emoji): read with its space, the caret after it.
TEST_F(X11FieldCapture, AbiWordParagraphsThatBeginWithASpace) {
  const FieldPreparation preparations[] = {
      {"a space on a line of its own", u"\n "_s},
      {"a line that begins with a space and a word", u"\n two"_s},
  };
  run({"AbiWord", fields::abiword}, preparations);
}

// AbiWord's undo of the marker's paste over a selection gives its text back unselected, the caret
// after it, or, across a paragraph break, at the end of its first paragraph. A selection made
// either way over the break is read and left selected, and what the user does next (a key, Undo,
// Undo once more) does what it does without the capture.
TEST_F(X11FieldCapture, AbiWordWithASelectionAcrossAParagraphBreak) {
  if (QStandardPaths::findExecutable(u"abiword"_s).isEmpty()) FAIL() << "no abiword";
  auto app = test::fields::abiword.start(folder_);
  ASSERT_TRUE(app->startAndWaitUntilActive());
  const QString& text = test::kRichText;
  // The document pasted as RTF (AbiWord's paste of plain text drops its line feeds), then
  // selected.
  const auto prepare = [&](const std::function<void()>& select) {
    QList<ClipboardRepresentation> forms;
    forms.append({u"text/rtf"_s, rtf::write(formats::fromHtml(test::kRichHtml))});
    forms.append({u"text/plain"_s, text.toUtf8()});
    ASSERT_TRUE(clipboard_.write(forms));
    test::typeChord({XK_Control_L}, XK_a);
    test::typeChord({XK_Control_L}, XK_v);
    if (test::await(clipboard_.awaitFetch(2s, 2s)))
      test::await(clipboard_.awaitRequestsEnd(80ms, 1s));
    QString shown;
    ASSERT_TRUE(test::waitUntil([&] { return (shown = preparer_.copiedText()) == text; }))
        << quoted(shown);
    select();
  };
  // A key typed, undone, and Undo once more: the field after each.
  const auto next = [&] {
    QStringList seen;
    test::typeText(u"x"_s);
    seen << preparer_.copiedText();
    test::typeChord({XK_Control_L}, XK_z);
    seen << preparer_.copiedText();
    test::typeChord({XK_Control_L}, XK_z);
    seen << preparer_.copiedText();
    return seen;
  };
  struct Case {
    const char* name;
    std::function<void()> select;
    TextRange selection;
  };
  const Case cases[] = {
      {"rightwards", selectAcrossTheFirstBreak, {text.indexOf(u"text"_s), 8}},
      {"leftwards",
       [] {
         test::pressOneByOne({XK_Control_L}, XK_Home);
         test::pressOneByOne({}, XK_Down);
         test::pressOneByOne({}, XK_Home);
         test::pressOneByOne({}, XK_Right, 6);
         test::pressOneByOne({XK_Shift_L}, XK_Left, 10);
       },
       {text.indexOf(u"ext"_s), 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool failedBefore = HasFailure();
    ASSERT_NO_FATAL_FAILURE(prepare(c.select));
    const QStringList without = next();
    ASSERT_EQ(without.value(0),
              QString(text).replace(c.selection.location, c.selection.length, u"x"_s));
    ASSERT_NO_FATAL_FAILURE(prepare(c.select));

    test::ClipboardOwnerApp owner(folder_, kUserClipboard);
    ASSERT_TRUE(owner.takesClipboard());
    storedFocus_.storeFocusedElement();
    const auto captured = test::await(target_.capture());
    ASSERT_TRUE(captured) << captured.error().description().toStdString();
    ASSERT_TRUE(captured->text);
    EXPECT_EQ(captured->text->text(), text) << quoted(captured->text->text());
    EXPECT_EQ(captured->caretOffset, c.selection.location);
    EXPECT_EQ(captured->selection, c.selection);
    for (const auto& [type, bytes] : kUserClipboard) {
      EXPECT_EQ(test::readClipboardOutside(type), bytes) << type.toStdString();
    }
    owner.stop();
    EXPECT_EQ(next(), without);
    if (HasFailure() && !failedBefore) printLog();
    log_.clear();
  }
}

// Where the desktop's accessibility bus is off, GTK applications load no bridge to it and their
// fields are read by their copies, with no edit.

TEST_F(X11FieldCapture, GeditOffTheBusByItsCopies) {
  run({"gedit off the bus, by its copies", fields::geditWithoutTheBus});
}

TEST_F(X11FieldCapture, MousepadOffTheBusByItsCopies) {
  run({"Mousepad off the bus, by its copies", fields::mousepadWithoutTheBus});
}

// A Qt application is on the accessibility bus only once the desktop's setting (or its
// environment) says so, or the bus's address is on the X root window as it starts (another test's
// bus may have put it there): until then KWrite is read by moves with Shift and the selection
// each gives in PRIMARY (with nothing selected its copy takes the caret's line and the caret to
// the line's start).
TEST_F(X11FieldCapture, KWriteOffTheBus) {
  run({"KWrite off the bus", fields::kwriteOffTheBus});
}

// Off the bus KWrite's Shift+Left moves nothing at the text's start, so a caret there and one a
// character further end alike: the selection KWrite's PRIMARY held as the user left it tells
// them apart. Each case is placed from the start by the user's arrows, then read and probed.
TEST_F(X11FieldCapture, KWriteOffTheBusAtTheTextsStart) {
  struct Case {
    const char* name;
    const char16_t* document;
    int rights;  // Right from the start
    int shifts;  // then Shift+Right (less than 0: Shift+Left)
    ExpectedField expected;
  };
  const Case cases[] = {
      {"caret at 0", u"ab\ncd", 0, 0, {u"ab\ncd"_s, 0, std::nullopt}},
      {"caret at 1", u"ab\ncd", 1, 0, {u"ab\ncd"_s, 1, std::nullopt}},
      {"first character rightwards", u"ab\ncd", 0, 1, {u"ab\ncd"_s, 0, TextRange{0, 1}}},
      {"first character leftwards", u"ab\ncd", 1, -1, {u"ab\ncd"_s, 0, TextRange{0, 1}}},
      {"leftwards to 0", u"ab\ncd", 2, -2, {u"ab\ncd"_s, 0, TextRange{0, 2}}},
      {"leftwards to 1", u"ab\ncd", 2, -1, {u"ab\ncd"_s, 1, TextRange{1, 1}}},
      {"one character, caret at 0", u"x", 0, 0, {u"x"_s, 0, std::nullopt}},
      {"one character, caret at 1", u"x", 1, 0, {u"x"_s, 1, std::nullopt}},
      {"one character rightwards", u"x", 0, 1, {u"x"_s, 0, TextRange{0, 1}}},
      {"one character leftwards", u"x", 1, -1, {u"x"_s, 0, TextRange{0, 1}}},
      {"after a first emoji", u"😀b", 1, 0, {u"😀b"_s, 2, std::nullopt}},
      {"a first emoji rightwards", u"😀b", 0, 1, {u"😀b"_s, 0, TextRange{0, 2}}},
      {"a first emoji leftwards", u"😀b", 1, -1, {u"😀b"_s, 0, TextRange{0, 2}}},
  };
  const Application application{"KWrite off the bus", fields::kwriteOffTheBus};
  ASSERT_NO_FATAL_FAILURE(start(application));
  // With no bus: a KWrite started off the display's bus may still find the test's own.
  AccessibilityManager offTheBus{clipboard_, keys_,
                                 probe_,     {u"xterm"_s},
                                 nullptr,    AccessibilityManager::editFreeRoadClasses()};
  TargetWindow target{TargetDesktop{clipboard_, keys_, probe_, storedFocus_, offTheBus}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool failedBefore = HasFailure();
    const auto failed = preparer_.prepare(*app_, application.field.road,
                                          QString::fromUtf16(c.document), kFieldPreparations[0]);
    ASSERT_FALSE(failed) << failed->toStdString();
    // PRIMARY last taken elsewhere: the preparation's select all left the whole text in KWrite's
    // PRIMARY, which a one-character document's selection would match (a selection gone whose
    // text PRIMARY still holds is taken for the user's).
    QGuiApplication::clipboard()->setText(u"elsewhere"_s, QClipboard::Selection);
    test::typeChord({XK_Control_L}, XK_Home);
    for (int i = 0; i < c.rights; ++i)
      test::typeChord({}, XK_Right);
    for (int i = 0; i < std::abs(c.shifts); ++i)
      test::typeChord({XK_Shift_L}, c.shifts > 0 ? XK_Right : XK_Left);
    // A hot key comes well after KWrite took PRIMARY for the user's selection (within 20 ms).
    QTest::qWait(100);
    storedFocus_.storeFocusedElement();
    const auto captured = test::await(target.capture());
    if (!captured) printLog();
    ASSERT_TRUE(captured) << captured.error().description().toStdString();
    ASSERT_TRUE(captured->text);
    EXPECT_EQ(captured->text->text(), c.expected.text);
    EXPECT_EQ(captured->caretOffset, c.expected.caret);
    EXPECT_EQ(captured->selection, c.expected.selection);
    EXPECT_FALSE(log_.contains(capture_log::insertingMarker()));
    expectProbeKeyLandsAtTheCaret(c.expected);
    if (HasFailure() && !failedBefore) printLog();
    log_.clear();
  }
}

TEST_F(X11FieldCapture, LibreOfficeWriter) {
  run({"LibreOffice Writer", fields::writer});
}

// With the marker, which leaves AbiWord's own copy of the characters beside the caret (or of the
// selection) on its redo stack in place of the marker's paste.
TEST_F(X11FieldCapture, AbiWord) {
  run({"AbiWord", fields::abiword});
}

// AbiWord on a machine whose every core is busy, where its answers come late and out of step with
// the capture's keys: a caret between two words, and a selection inside a line made either way,
// several times over. The capture reads them, and a key typed next lands at the caret or replaces
// exactly the selection, every time: no character beside the caret is left selected, no marker
// left in the text.
TEST_F(X11FieldCapture, AbiWordUnderLoad) {
  if (QStandardPaths::findExecutable(u"abiword"_s).isEmpty()) FAIL() << "no abiword";
  const Application abiword{"AbiWord", fields::abiword};
  ASSERT_NO_FATAL_FAILURE(start(abiword));
  // From the end of "Grüße 😀 first line": before " line", or "first" selected.
  const FieldPreparation cases[] = {
      {.name = "a caret between two words", .movedLeft = 5},
      {.name = "a selection inside a line, leftwards", .selectedLeft = 5, .movedLeft = 5},
      {.name = "a selection inside a line, rightwards", .movedLeft = 10, .selectedRight = 5},
  };
  const test::BusyLoops busy;
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE(round);
    for (const FieldPreparation& preparation : cases) {
      SCOPED_TRACE(preparation.name);
      ASSERT_NO_FATAL_FAILURE(prepare(abiword, preparation, true));
      ASSERT_NO_FATAL_FAILURE(captureAndCheck(abiword, preparation));
    }
  }
}

// A Qt 5 application finds the accessibility bus as it starts, by the address the bus's launcher
// puts on the X root window once the bus runs. One started before is read with the marker, and
// stays so when the bus is enabled, until it restarts; one started after is read through the bus.
// On a session bus of the test's own, so that enabling never reaches the machine's settings.
TEST_F(X11FieldCapture, AnApplicationRunningWhenTheBusIsEnabledTakesTheMarkerUntilItRestarts) {
  if (QStandardPaths::findExecutable(u"featherpad"_s).isEmpty()) FAIL() << "no featherpad";
  // The address of a bus that ran on the display before (another test's) is taken off it, and put
  // back once the test's own bus has ended (its launcher takes its own address off as it ends).
  const auto displayBus = test::rootProperty("AT_SPI_BUS");
  test::setRootProperty("AT_SPI_BUS", std::nullopt);
  std::optional<test::PrivateSessionBus> session(std::in_place, folder_);
  const auto putBack = qScopeGuard([&] {
    session.reset();
    test::waitUntil([] { return !test::rootProperty("AT_SPI_BUS"); }, 5s);
    test::setRootProperty("AT_SPI_BUS", displayBus);
  });
  ASSERT_FALSE(session->address().isEmpty()) << "no dbus-daemon";

  AtSpiBus bus(QDBusConnection::connectToBus(session->address(), u"velto-test-session"_s));
  AccessibilityManager capture{clipboard_,   keys_, probe_,
                               {u"xterm"_s}, &bus,  AccessibilityManager::editFreeRoadClasses()};
  TargetWindow target{TargetDesktop{clipboard_, keys_, probe_, storedFocus_, capture, &bus}};
  const QString path = folder_.filePath(u"document.txt"_s);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(kDocument.toUtf8()) > 0);
  file.close();
  const auto start = [&] {
    auto app = test::featherPad(path, 1, 0);
    app->setEnvironment(u"DBUS_SESSION_BUS_ADDRESS"_s, session->address());
    return app;
  };
  // The capture reads the document, through the bus or with the marker.
  const auto captures = [&](bool throughBus) {
    storedFocus_.storeFocusedElement();
    log_.clear();
    const auto captured = test::await(target.capture());
    ASSERT_TRUE(captured && captured->text);
    EXPECT_EQ(captured->text->text(), kDocument);
    EXPECT_EQ(log_.contains(capture_log::onBus()), throughBus);
    EXPECT_NE(log_.contains(capture_log::insertingMarker()), throughBus);
  };

  auto before = start();
  ASSERT_TRUE(before->startAndWaitUntilActive());
  ASSERT_EQ(test::await(bus.isEnabled()), false);
  {
    SCOPED_TRACE("started before the bus ran");
    captures(false);
  }
  ASSERT_TRUE(test::await(bus.enable()));
  ASSERT_EQ(test::await(bus.isEnabled()), true);
  {
    SCOPED_TRACE("running when the bus was enabled");
    captures(false);
  }
  before->stop();

  auto after = start();
  ASSERT_TRUE(after->startAndWaitUntilActive());
  ASSERT_TRUE(
      test::waitUntil([&] { return test::await(bus.focusedField(after->pid())).has_value(); }, 20s))
      << "the restarted application never showed its field on the bus";
  SCOPED_TRACE("started after the bus was enabled");
  captures(true);
}

// A read-only field fetches the document on Ctrl+V and inserts nothing: the write-back says so.
TEST_F(X11FieldCapture, AWriteBackIntoAReadOnlyFieldFails) {
  auto app =
      test::firefox(test::page(folder_, u"<textarea id=\"field\" readonly>fixed text</textarea>"_s),
                    test::profile(folder_, u"firefox"_s));
  ASSERT_TRUE(app->startAndWaitUntilActive());
  ASSERT_TRUE(test::waitUntil([&] { return preparer_.fieldOf(app->pid()).has_value(); }, 20s));
  storedFocus_.storeFocusedElement();
  const auto written = test::await(target_.writeBack(clipboardItem(AttributedText(u"new text"_s))));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), Error(CaptureError{CaptureError::Kind::notPasted}));
  EXPECT_EQ(preparer_.stateOf(app->pid())->text, u"fixed text"_s);
  EXPECT_EQ(test::readClipboardOutside(u"text/plain"_s), QByteArray("new text"))
      << "the document stays on the clipboard";
}

}  // namespace
}  // namespace velto
