// The write-back into LibreOffice Writer on an X display (Xvfb with openbox under .ci/run), through
// the real clipboard, XTest keys and the window manager. Writer runs with its own X11 clipboard
// (the "gen" plugin), which answers a paste from the list of formats it read up to two seconds
// before, whoever owns the clipboard since: the capture's marker has only plain text. A document
// with a heading, read from Writer and AbiWord and written back with one word changed, keeps each
// paragraph's style.
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <iostream>
#include <memory>

#include "TestSupport.h"
#include "X11FieldPreparation.h"
#include "X11TestDesktop.h"
#include "capture/AccessibilityManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "chat_model/AttributedTextClipboard.h"
#include "chat_model/RedlineDocument.h"
#include "core/BlockAttributes.h"
#include "core/Log.h"
#include "core/Rtf.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11PermissionProbe.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Writer's first start in a new profile takes a while, longer under the sanitizers.
constexpr auto kWriterStart = 90s;
// The exit code with which Writer asks its launcher to start it again.
constexpr int kRestart = 81;

// The document Velto writes back: paragraphs with bold, italic, both, an emoji and a line break.
AttributedText document() {
  AttributedText text(u"Plain start, "_s);
  text.append(AttributedText(u"bold words"_s, {{attr::bold, true}}));
  text.append(AttributedText(u" then "_s));
  text.append(AttributedText(u"italic ones 😀"_s, {{attr::italic, true}}));
  text.append(AttributedText(u"\nSecond paragraph, "_s));
  text.append(AttributedText(u"both"_s, {{attr::bold, true}, {attr::italic, true}}));
  text.append(AttributedText(u"\u2028after a line break."_s));
  return text;
}

// The stretches of `text` whose characters carry `key`.
QStringList piecesWith(const AttributedText& text, const QString& key) {
  QStringList pieces;
  qsizetype lastEnd = -1;
  for (const auto& run : text.runs()) {
    if (!run.attributes.value(key).toBool()) continue;
    const QString piece = text.text().mid(run.start, run.length);
    if (run.start == lastEnd) {
      pieces.last() += piece;
    } else {
      pieces.append(piece);
    }
    lastEnd = run.start + run.length;
  }
  return pieces;
}

// The ports on the X display, and the target they drive.
class WriteBackDesktop : public testing::Test {
 protected:
  // The whole document as the application copies it in RTF.
  std::optional<AttributedText> copiedContent() {
    const quint64 owners = clipboard_.ownerChanges();
    for (const Shortcut shortcut : {Shortcut::selectAll, Shortcut::copy}) {
      const auto pressed = test::await(keys_.press(shortcut));
      EXPECT_TRUE(pressed);
      keys_.release(shortcut);
    }
    EXPECT_TRUE(test::await(clipboard_.awaitOwnerChange(owners, 10s))) << "no copy came";
    const auto rtf = clipboard_.read(u"text/rtf"_s);
    if (!rtf) return std::nullopt;
    auto text = rtf::read(*rtf);
    if (!text) return std::nullopt;
    return *text;
  }

  X11Clipboard clipboard_;
  X11KeySender keys_;
  X11FocusProbe probe_;
  X11PermissionProbe permissions_;
  AccessibilityManager capture_{clipboard_, keys_, probe_, {}};
  StoredFocusManager storedFocus_{probe_, permissions_, {}};
  TargetWindow target_{{clipboard_, keys_, probe_, storedFocus_, capture_}};
  Log::Capture log_;
};

class X11WriteBackTest : public WriteBackDesktop {
 protected:
  static void SetUpTestSuite() {
    profile_ = new QTemporaryDir;
    writer_ = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"SAL_USE_VCLPLUGIN"_s, u"gen"_s);
    writer_->setProcessEnvironment(environment);
    writer_->setProgram(u"/usr/lib/libreoffice/program/soffice.bin"_s);
    writer_->setArguments(
        {u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile_->path()).toString(),
         u"--norestore"_s, u"--nologo"_s, u"--writer"_s});
    writer_->start();
  }
  static void TearDownTestSuite() {
    writer_->kill();
    writer_->waitForFinished();
    delete writer_;
    delete profile_;
  }

  void SetUp() override {
    ASSERT_TRUE(writer_->waitForStarted()) << "no LibreOffice Writer";
    ASSERT_TRUE(test::waitUntil(
        [this] {
          // Its first start in a new profile ends asking to be started again (the launcher's
          // task, which would hide the process behind the window).
          if (writer_->state() == QProcess::NotRunning && writer_->exitCode() == kRestart) {
            writer_->start();
            writer_->waitForStarted();
          }
          const auto focused = probe_.focusedElement();
          return focused && focused->pid == writer_->processId();
        },
        kWriterStart))
        << "Writer's window did not become active";
    storedFocus_.storeFocusedElement();
  }

  static inline QTemporaryDir* profile_ = nullptr;
  static inline QProcess* writer_ = nullptr;
};

// As the user applies an edit right after the prompt window read the field: the marker was
// Writer's last paste, in plain text.
TEST_F(X11WriteBackTest, ADocumentWrittenBackRightAfterACaptureKeepsItsFormatting) {
  const auto captured = test::await(target_.capture());
  ASSERT_TRUE(captured) << captured.error().description().toStdString();

  const AttributedText written = document();
  const auto pasted = test::await(target_.writeBack(clipboardItem(written)));
  ASSERT_TRUE(pasted) << pasted.error().description().toStdString();

  const auto content = copiedContent();
  ASSERT_TRUE(content) << "no RTF from Writer's copy";
  EXPECT_EQ(content->text(), written.text());
  EXPECT_EQ(piecesWith(*content, attr::bold), (QStringList{u"bold words"_s, u"both"_s}));
  EXPECT_EQ(piecesWith(*content, attr::italic), (QStringList{u"italic ones 😀"_s, u"both"_s}));

  // A second write-back replaces the first.
  AttributedText shorter(u"Only "_s);
  shorter.append(AttributedText(u"this"_s, {{attr::italic, true}}));
  const auto replaced = test::await(target_.writeBack(clipboardItem(shorter)));
  ASSERT_TRUE(replaced) << replaced.error().description().toStdString();
  const auto after = copiedContent();
  ASSERT_TRUE(after) << "no RTF from Writer's copy";
  EXPECT_EQ(after->text(), shorter.text());
  EXPECT_EQ(piecesWith(*after, attr::italic), QStringList{u"this"_s});
  EXPECT_TRUE(piecesWith(*after, attr::bold).isEmpty());
}

// A document as a word processor saves it: a "heading 1" paragraph, then body paragraphs with bold,
// italic and underlined words.
const QByteArray kStyledDocument =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\n"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs36 heading 1;}}\n"
    "\\pard\\plain\\s1\\b\\fs36 Project notes\\par\n"
    "\\pard\\plain\\s0 We will recieve the {\\b new desks} on {\\i Monday} and {\\ul all} of "
    "it.\\par\n"
    "\\pard\\plain\\s0 Second body line here.\\par\n}\n";

struct WordProcessor {
  const char* name;
  const char* program;
  const char* heading;  // the heading's style, as the application names it
  std::function<std::unique_ptr<test::DesktopApp>(const QTemporaryDir&, const QString&)> open;
};

void PrintTo(const WordProcessor& processor, std::ostream* out) {
  *out << processor.name;
}

const WordProcessor kWordProcessors[] = {
    {"Writer", "/usr/lib/libreoffice/program/soffice.bin", "Heading 1", test::fields::writerWith},
    {"AbiWord", "abiword", "heading 1",
     [](const QTemporaryDir&, const QString& document) {
       return std::make_unique<test::DesktopApp>(u"abiword"_s, QStringList{document});
     }},
};

// Each paragraph's style, in order.
QStringList paragraphStyles(const AttributedText& text) {
  QStringList styles;
  for (qsizetype at = 0; at < text.length(); at = text.text().indexOf(u'\n', at) + 1) {
    styles.append(text.attributesAt(at).value(attr::paragraphStyle).toString());
    if (text.text().indexOf(u'\n', at) < 0) break;
  }
  return styles;
}

class X11WordProcessorStyles : public WriteBackDesktop,
                               public testing::WithParamInterface<WordProcessor> {
 protected:
  QTemporaryDir folder_;
};

// The document read, its second line rewritten through the review with one word changed, accepted
// and written back: every paragraph keeps its style (the heading stays the only heading), and
// every word its bold, italic and underline.
TEST_P(X11WordProcessorStyles, OneChangedWordKeepsEveryParagraphsStyle) {
  const WordProcessor& processor = GetParam();
  if (QStandardPaths::findExecutable(QString::fromUtf8(processor.program)).isEmpty()) {
    FAIL() << processor.program << " is not installed (scripts/install-deps installs it)";
  }
  const QString path = folder_.filePath(u"notes.rtf"_s);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(kStyledDocument) > 0);
  file.close();
  auto app = processor.open(folder_, path);
  ASSERT_TRUE(app->startAndWaitUntilActive());

  storedFocus_.storeFocusedElement();
  const auto captured = test::await(target_.capture());
  ASSERT_TRUE(captured) << captured.error().description().toStdString();
  ASSERT_TRUE(captured->text);
  const QString heading = QString::fromUtf8(processor.heading);
  const QStringList styles{heading, u"Normal"_s, u"Normal"_s};
  ASSERT_EQ(paragraphStyles(*captured->text).mid(0, 3), styles);

  const QString text = captured->text->text();
  const qsizetype lineStart = text.indexOf(u'\n') + 1;
  const qsizetype lineEnd = text.indexOf(u'\n', lineStart);
  const QString line = text.mid(lineStart, lineEnd - lineStart);
  TextEdit edit;
  edit.type = EditType::replace;
  edit.range = {lineStart, lineEnd - lineStart};
  edit.originalText = line;
  edit.replacementText = QString(line).replace(u"recieve"_s, u"receive"_s);
  edit.isAccepted = true;
  const AttributedText edited = RedlineDocument(*captured->text, {edit}, {}).finalAttributedText();
  const auto written = test::await(target_.writeBack(clipboardItem(edited)));
  ASSERT_TRUE(written) << written.error().description().toStdString();

  const auto after = copiedContent();
  ASSERT_TRUE(after) << "no RTF from the application's copy";
  // (AbiWord's copy ends with the paragraph break its field does not hold.)
  QString copied = after->text();
  if (copied.endsWith(u'\n') && !edited.text().endsWith(u'\n')) copied.chop(1);
  EXPECT_EQ(copied, edited.text());
  EXPECT_EQ(paragraphStyles(*after).mid(0, 3), styles);
  for (const QString& key : {attr::bold, attr::italic, attr::underline}) {
    EXPECT_EQ(piecesWith(*after, key), piecesWith(*captured->text, key)) << key.toStdString();
  }
  if (HasFailure()) {
    std::cout << "  pasted: " << rtf::write(edited).toStdString() << '\n';
    for (const QString& line : log_.lines())
      std::cout << line.toStdString() << '\n';
  }
}

INSTANTIATE_TEST_SUITE_P(WordProcessors, X11WordProcessorStyles, testing::ValuesIn(kWordProcessors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velto
