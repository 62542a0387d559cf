#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/FocusProbe.h"

class QTemporaryDir;

namespace velto {
class X11Clipboard;
}

// Other applications on the test's X display (Xvfb with openbox), for the x11 tests.
namespace velto::test {

using namespace std::chrono_literals;

// Turns the event loop until the condition holds; false when the time is up first.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);

// Reads the clipboard as another application does, through xclip; nothing when xclip fails (as
// it does when nobody owns the clipboard). The event loop turns meanwhile, so that this process
// can answer when it owns the clipboard.
std::optional<QByteArray> readClipboardOutside(const QString& target);

// A key pressed or released as a hand on the keyboard would (XTest), and whether it is down.
void fakeKey(unsigned long keysym, bool down);
bool isKeyDown(unsigned long keysym);
// A left click of the pointer at a point of the screen (XTest), as a hand on the mouse would.
void clickAt(int x, int y);
// Waits until this process has handled the events the X server sent it so far (keys, focus) and
// run what they queued: a message sent to a window of its own comes to it after them. For a check
// that a key did nothing; false when the message did not come.
bool handledXEventsSoFar();

// An application with a window, started for a test and killed with it.
class DesktopApp {
 public:
  DesktopApp(QString program, QStringList arguments);
  virtual ~DesktopApp();
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  // An environment variable of the application, set before it starts.
  void setEnvironment(const QString& name, const QString& value);
  QProcessEnvironment environment() const;
  // Starts it and waits until its window is the active one (for up to `timeout`, 20 s when not
  // given) and has the input focus; an application whose start takes more says so itself.
  virtual testing::AssertionResult startAndWaitUntilActive(
      std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // Whether its window is the active one.
  bool isActive();
  void stop();
  // How it ended on its own while the test drove it (a crash in its own code, say), or nothing
  // while it runs.
  std::optional<std::string> howItEnded();

  qint64 pid() const { return process_.processId(); }
  quint64 window() const { return window_; }
  // The program's file name.
  QString name() const;

 protected:
  QProcess process_;

 private:
  QString program_;
  QStringList arguments_;
  quint64 window_ = 0;
};

// Our rich-text editor (a QTextEdit), which tells its text, HTML and caret when asked.
class TestEditor : public DesktopApp {
 public:
  struct State {
    QString text;
    QString html;
    qsizetype caret = 0;
    qsizetype anchor = 0;
  };

  explicit TestEditor(const QString& html, qsizetype caret = 0,
                      const QString& title = QStringLiteral("Velto test editor"));
  std::optional<State> state();
};

// Mousepad (GTK) with a file, the caret at a line (from 1) and column (characters from 0).
std::unique_ptr<DesktopApp> mousepad(const QString& file, int line, int column);
// FeatherPad (Qt 5) with a file, the caret at a line (from 1) and position (from 0).
std::unique_ptr<DesktopApp> featherPad(const QString& file, int line, int position);

// gedit (GTK 3) with a file; GTK applications always expose their fields on the accessibility bus.
std::unique_ptr<DesktopApp> gedit(const QString& file);
// KWrite (Qt 5) with a file, its fields exposed on the accessibility bus.
std::unique_ptr<DesktopApp> kwrite(const QString& file);
// Chromium and Firefox with a page, each with a profile of its own in the folder, accessibility
// on (as when the desktop's accessibility bus is enabled).
std::unique_ptr<DesktopApp> chromium(const QString& page, const QString& profile);
// With further options before the page (--class=...).
std::unique_ptr<DesktopApp> chromium(const QString& page, const QString& profile,
                                     const QStringList& more);
std::unique_ptr<DesktopApp> firefox(const QString& page, const QString& profile);

// Types text (ASCII letters, digits, space, "." and "," and a line feed as Return) with XTest, as
// a hand would.
void typeText(const QString& text);
// The focused field's whole text as its copy gives it, through the clipboard (the field is left
// all selected); UTF8_STRING keeps the field's line ends (GTK's text/plain has CR LF).
QString copiedFieldText(X11Clipboard& clipboard);
// What the focused field's Ctrl+C copies of its selection; nothing when no copy came in 2 s.
QString copiedSelection(X11Clipboard& clipboard);
// A key with modifiers held (XTest), e.g. typeChord({XK_Control_L}, XK_a).
void typeChord(const QList<unsigned long>& modifiers, unsigned long keysym);
// The chord `times` over, as a hand presses it, 30 ms apart (AbiWord drops arrows that come at
// once).
void pressOneByOne(const QList<unsigned long>& modifiers, unsigned long keysym, int times = 1);

// A session bus of the test's own (a dbus-daemon with a home, settings kept in memory, in the
// folder), on which services such as the accessibility bus's launcher start on demand as on a
// desktop; its settings never reach the machine's. Stopped with the object.
class PrivateSessionBus {
 public:
  explicit PrivateSessionBus(const QTemporaryDir& folder);
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // Empty when the daemon did not start.
  QString address() const { return address_; }
  // The environment an application on this bus starts with.
  QProcessEnvironment environment() const { return environment_; }

 private:
  QProcess daemon_;
  QProcessEnvironment environment_;
  QString address_;
};

// The title of the active window (_NET_WM_NAME); empty when there is none.
QString activeWindowTitle();

// The window manager's stacking of its clients, bottom to top (_NET_CLIENT_LIST_STACKING).
QList<quint64> stackedWindows();
// Where a window is on the screen, as the X server has it; nothing while it is not viewable.
std::optional<QRect> viewableGeometry(quint64 window);

// A string property of the X root window (nothing when unset), and setting or removing it.
std::optional<QByteArray> rootProperty(const char* name);
void setRootProperty(const char* name, const std::optional<QByteArray>& value);

// Another process that owns the clipboard with the representations, as one item.
class ClipboardOwnerApp {
 public:
  ClipboardOwnerApp(const QTemporaryDir& folder, const QList<std::pair<QString, QByteArray>>& data);
  ~ClipboardOwnerApp();
  // Starts it and waits until this process has heard that it owns the clipboard.
  testing::AssertionResult takesClipboard();
  void stop();

 private:
  QStringList arguments_;
  QProcess process_;
};

// What the user had copied, in another application, before the hot key: text, HTML and bytes
// of a type of its own.
inline const QList<std::pair<QString, QByteArray>> kUserClipboard{
    {QStringLiteral("text/plain"), "the user's own text"},
    {QStringLiteral("text/html"), "<b>the user's own</b> text"},
    {QStringLiteral("application/x-velto-test"), QByteArray("\x00\x01\xfe\xff", 4)}};

// The documents the capture tests and the capture benchmark put in the editors. The plain text
// editors hold plain text with an emoji before the caret (two UTF-16 units); our editor holds
// rich text with the caret after the emoji.
inline const QString kPlainText =
    QStringLiteral("Grüße 😀 first line\nsecond line, the caret mid-text");
inline constexpr int kPlainCaretLine = 2;    // from 1
inline constexpr int kPlainCaretColumn = 7;  // characters from the start of the line
inline const qsizetype kPlainCaret = kPlainText.indexOf(u'\n') + 1 + kPlainCaretColumn;
inline const QString kRichHtml =
    QStringLiteral("<p>Grüße <b>bold</b> 😀 and <i>italic</i> text</p><p>second paragraph</p>");
inline const QString kRichText = QStringLiteral("Grüße bold 😀 and italic text\nsecond paragraph");
// The same first paragraph before a bulleted list, as web editors make one.
inline const QString kListHtml = QStringLiteral(
    "<p>Grüße <b>bold</b> 😀 and <i>italic</i> text</p><ul><li>first item</li><li>second "
    "item</li></ul>");
inline const QString kListText =
    QStringLiteral("Grüße bold 😀 and italic text\nfirst item\nsecond item");
inline const qsizetype kRichCaret = kRichText.indexOf(QStringLiteral("😀")) + 3;

}  // namespace velto::test
