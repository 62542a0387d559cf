// The write-back into LibreOffice Writer on an X display (Xvfb with openbox under .ci/run), through
// the real clipboard, XTest keys and the window manager. Writer runs with its own X11 clipboard
// (the "gen" plugin), which answers a paste from the list of formats it read up to two seconds
// before, whoever owns the clipboard since: the capture's marker has only plain text.
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "capture/AccessibilityManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "chat_model/AttributedTextPasteboard.h"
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

class X11WriteBackTest : public testing::Test {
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

  // The whole document as Writer copies it in RTF.
  std::optional<AttributedText> writerContent() {
    const quint64 owners = clipboard_.ownerChanges();
    for (const Shortcut shortcut : {Shortcut::selectAll, Shortcut::copy}) {
      const auto pressed = test::await(keys_.press(shortcut));
      EXPECT_TRUE(pressed);
      keys_.release(shortcut);
    }
    EXPECT_TRUE(test::await(clipboard_.awaitOwnerChange(owners, 10s))) << "Writer did not copy";
    const auto rtf = clipboard_.read(u"text/rtf"_s);
    if (!rtf) return std::nullopt;
    auto text = rtf::read(*rtf);
    if (!text) return std::nullopt;
    return *text;
  }

  static inline QTemporaryDir* profile_ = nullptr;
  static inline QProcess* writer_ = nullptr;
  X11Clipboard clipboard_;
  X11KeySender keys_;
  X11FocusProbe probe_;
  X11PermissionProbe permissions_;
  AccessibilityManager capture_{clipboard_, keys_, probe_, {}};
  StoredFocusManager storedFocus_{probe_, permissions_, {}};
  TargetWindow target_{{clipboard_, keys_, probe_, storedFocus_, capture_}};
  Log::Capture log_;
};

// As the user applies an edit right after the prompt window read the field: the marker was
// Writer's last paste, in plain text.
TEST_F(X11WriteBackTest, ADocumentWrittenBackRightAfterACaptureKeepsItsFormatting) {
  const auto captured = test::await(target_.capture());
  ASSERT_TRUE(captured) << captured.error().description().toStdString();

  const AttributedText written = document();
  const auto pasted = test::await(target_.writeBack(pasteboardItem(written)));
  ASSERT_TRUE(pasted) << pasted.error().description().toStdString();

  const auto content = writerContent();
  ASSERT_TRUE(content) << "no RTF from Writer's copy";
  EXPECT_EQ(content->text(), written.text());
  EXPECT_EQ(piecesWith(*content, attr::bold), (QStringList{u"bold words"_s, u"both"_s}));
  EXPECT_EQ(piecesWith(*content, attr::italic), (QStringList{u"italic ones 😀"_s, u"both"_s}));

  // A second write-back replaces the first.
  AttributedText shorter(u"Only "_s);
  shorter.append(AttributedText(u"this"_s, {{attr::italic, true}}));
  const auto replaced = test::await(target_.writeBack(pasteboardItem(shorter)));
  ASSERT_TRUE(replaced) << replaced.error().description().toStdString();
  const auto after = writerContent();
  ASSERT_TRUE(after) << "no RTF from Writer's copy";
  EXPECT_EQ(after->text(), shorter.text());
  EXPECT_EQ(piecesWith(*after, attr::italic), QStringList{u"this"_s});
  EXPECT_TRUE(piecesWith(*after, attr::bold).isEmpty());
}

}  // namespace
}  // namespace velto
