#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11KeySender.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Representations = QList<ClipboardRepresentation>;

constexpr int kWaitMs = 10'000;

// Reads the clipboard as another application does, from an xclip process. The event loop
// turns meanwhile: when this process owns the clipboard, it is the one that answers. Nothing
// when xclip fails, as it does when nobody owns the clipboard.
std::optional<QByteArray> readOutside(const QString& target) {
  QProcess xclip;
  QSignalSpy finished(&xclip, &QProcess::finished);
  xclip.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-o"_s, u"-t"_s, target});
  if (!finished.wait(kWaitMs) || xclip.exitStatus() != QProcess::NormalExit ||
      xclip.exitCode() != 0) {
    return std::nullopt;
  }
  return xclip.readAllStandardOutput();
}

QStringList targetsOutside() {
  return QString::fromLatin1(readOutside(u"TARGETS"_s).value_or(QByteArray()))
      .split(u'\n', Qt::SkipEmptyParts);
}

QStringList typesOf(const Representations& representations) {
  QStringList types;
  for (const auto& [type, bytes] : representations) {
    types.append(type);
  }
  return types;
}

// A process that takes the clipboard and serves it until it is stopped.
class OtherApplication {
 public:
  OtherApplication(QString program, QStringList arguments)
      : program_(std::move(program)), arguments_(std::move(arguments)) {}
  ~OtherApplication() { stop(); }

  // Starts it and waits until this process has heard that it owns the clipboard: Qt learns
  // of another owner from an event.
  testing::AssertionResult takesClipboard() {
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
    start();
    if (!changed.wait(kWaitMs)) {
      return testing::AssertionFailure()
             << program_.toStdString()
             << " did not take the clipboard: " << process_.errorString().toStdString() << " "
             << process_.readAllStandardError().toStdString();
    }
    return testing::AssertionSuccess();
  }

  // Ends it while it owns the clipboard and waits until this process has heard that nobody
  // owns it any more.
  testing::AssertionResult letsGo() {
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
    stop();
    if (!changed.wait(kWaitMs)) {
      return testing::AssertionFailure() << "the clipboard still seems owned";
    }
    return testing::AssertionSuccess();
  }

  // Starts it; nothing waits for its ownership.
  void start() { process_.start(program_, arguments_); }

  void stop() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }

 private:
  QString program_;
  QStringList arguments_;
  QProcess process_;
};

// xclip offers one target, with the bytes of a file.
class Xclip : public OtherApplication {
 public:
  Xclip(const QTemporaryDir& folder, const QString& target, const QByteArray& bytes)
      : OtherApplication(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s, target,
                                      u"-i"_s, write(folder, u"xclip-input"_s, bytes)}) {}

  static QString write(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    return file.fileName();
  }
};

// Our own Qt program offers several types at once as one item, as applications do.
class QtOwner : public OtherApplication {
 public:
  QtOwner(const QTemporaryDir& folder, const Representations& representations)
      : OtherApplication(QStringLiteral(VELTO_CLIPBOARD_OWNER),
                         arguments(folder, representations)) {}

 private:
  static QStringList arguments(const QTemporaryDir& folder,
                               const Representations& representations) {
    QStringList arguments;
    for (qsizetype i = 0; i < representations.size(); ++i) {
      const auto& [type, bytes] = representations[i];
      arguments << type << Xclip::write(folder, u"format-%1"_s.arg(i), bytes);
    }
    return arguments;
  }
};

// One of our helper programs, spoken to in lines on its standard input and output.
class Helper {
 public:
  Helper(QString program, QStringList arguments)
      : program_(std::move(program)), arguments_(std::move(arguments)) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  }
  ~Helper() { stop(); }

  // Starts it and waits until it says it is ready.
  testing::AssertionResult start() {
    process_.start(program_, arguments_);
    const QByteArray answer = line();
    if (answer != "ready") {
      return testing::AssertionFailure()
             << program_.toStdString() << " is not ready: " << process_.errorString().toStdString()
             << " " << answer.toStdString();
    }
    return testing::AssertionSuccess();
  }

  // Starts it and waits until this process has heard that it owns the clipboard.
  testing::AssertionResult takesClipboard() {
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
    if (auto started = start(); !started) return started;
    if (!changed.count() && !changed.wait(kWaitMs)) {
      return testing::AssertionFailure() << "this process did not hear of the new owner";
    }
    return testing::AssertionSuccess();
  }

  void send(const QByteArray& line) { process_.write(line + '\n'); }

  // The next line it prints; empty when none comes.
  QByteArray line() {
    test::waitUntil([this] { return process_.canReadLine(); });
    return process_.readLine().trimmed();
  }

  // Closes its standard input, which ends it; whether it ended well.
  bool finish() {
    process_.closeWriteChannel();
    return test::waitUntil([this] { return process_.state() == QProcess::NotRunning; }) &&
           process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
  }

  void stop() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }

 private:
  QString program_;
  QStringList arguments_;
  QProcess process_;
};

// Our clipboard manager: it owns CLIPBOARD_MANAGER, keeps the clipboard of an application that
// quits, and reads the clipboard when told.
class ClipboardManager : public Helper {
 public:
  ClipboardManager() : Helper(QStringLiteral(VELTO_CLIPBOARD_MANAGER), {}) {}

  std::optional<QByteArray> read(const QByteArray& target) {
    send("read " + target);
    const QByteArray answer = line();
    if (!answer.startsWith("read ") || answer == "read none") return std::nullopt;
    return QByteArray::fromBase64(answer.mid(5));
  }

  // What it saved of the clipboard of an application that quit, by target.
  QMap<QByteArray, QByteArray> saved() {
    QMap<QByteArray, QByteArray> saved;
    for (QByteArray answer = line(); answer.startsWith("saved "); answer = line()) {
      const QList<QByteArray> parts = answer.split(' ');
      saved.insert(parts.value(1), QByteArray::fromBase64(parts.value(2)));
    }
    return saved;
  }
};

// Files for a helper's arguments: each type followed by a file with its bytes.
QStringList typesAndFiles(const QTemporaryDir& folder, const Representations& representations) {
  QStringList arguments;
  for (qsizetype i = 0; i < representations.size(); ++i) {
    const auto& [type, bytes] = representations[i];
    QFile file(folder.filePath(u"representation-%1"_s.arg(i)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    arguments << type << file.fileName();
  }
  return arguments;
}

Display* qtDisplay() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// Asks the X server for the clipboard from a window of this process's own connection, as code of
// Velto that went past Qt would; the bytes once Qt has answered.
std::optional<QByteArray> readAsThisProcess(const char* target) {
  Display* display = qtDisplay();
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom property = XInternAtom(display, "VELTO_OWN_READ", False);
  XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False),
                    XInternAtom(display, target, False), property, window, CurrentTime);
  XFlush(display);
  std::optional<QByteArray> bytes;
  test::waitUntil([&] {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format,
                       &items, &left, &data);
    if (type != 0) bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(items));
    if (data) XFree(data);
    return bytes.has_value();
  });
  XDestroyWindow(display, window);
  return bytes;
}

QByteArray png() {
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixel(0, 0, qRgba(200, 10, 30, 255));
  image.setPixel(2, 1, qRgba(10, 200, 30, 128));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class X11ClipboardTest : public testing::Test {
 protected:
  QTemporaryDir folder_;
  X11Clipboard clipboard_;
};

TEST_F(X11ClipboardTest, PutsBackEveryFormatOfAnotherApplicationByteForByte) {
  const Representations offered = {
      {u"text/plain"_s, "Grüße ✓"},
      {u"text/html"_s, "<p>Grüße <b>✓</b></p>"},
      {u"image/png"_s, png()},
      {u"application/x-velto-test"_s, QByteArray("\x00\x01\xfe\xff\r\n end", 10)},
  };
  // Targets an owner may list that are no content, or whose read changes the owner's document
  // (LibreOffice's link form): they must be neither shown nor read.
  const QStringList notContent = {u"DELETE"_s, u"INSERT_PROPERTY"_s, u"LENGTH"_s,
                                  u"application/x-openoffice-link;windows_formatname=\"Link\""_s};
  Representations offeredWithNotContent = offered;
  for (const QString& target : notContent) {
    offeredWithNotContent.append({target, "x"});
  }
  QtOwner owner(folder_, offeredWithNotContent);
  ASSERT_TRUE(owner.takesClipboard());
  const QStringList targets = targetsOutside();
  for (const QString& target :
       notContent + QStringList{u"TARGETS"_s, u"MULTIPLE"_s, u"TIMESTAMP"_s, u"SAVE_TARGETS"_s}) {
    ASSERT_TRUE(targets.contains(target))
        << "the other application offers " << target.toStdString();
  }

  EXPECT_EQ(clipboard_.formats(), typesOf(offered));
  EXPECT_EQ(clipboard_.readText(), u"Grüße ✓"_s);
  EXPECT_EQ(clipboard_.readTextBytes(), QByteArray("Grüße ✓"));
  const ClipboardContents saved = clipboard_.save();
  EXPECT_EQ(saved.representations, offered);

  clipboard_.writeText(u"⟦marker⟧"_s);
  EXPECT_EQ(readOutside(u"UTF8_STRING"_s), u"⟦marker⟧"_s.toUtf8());
  EXPECT_EQ(targetsOutside().filter(u"/"_s), QStringList{u"text/plain"_s});
  owner.stop();  // what comes back is served by us alone

  clipboard_.restore(saved);
  EXPECT_EQ(clipboard_.formats(), typesOf(offered));
  for (const auto& [type, bytes] : offered) {
    EXPECT_EQ(readOutside(type), bytes) << type.toStdString();
  }
  EXPECT_EQ(readOutside(u"UTF8_STRING"_s), "Grüße ✓");
  QStringList restoredTypes = targetsOutside();
  restoredTypes.removeIf([&](const QString& target) { return !typesOf(offered).contains(target); });
  EXPECT_EQ(restoredTypes, typesOf(offered)) << "in their order";
  for (const QString& target : notContent) {
    EXPECT_FALSE(targetsOutside().contains(target)) << target.toStdString();
  }
}

// Each target as xclip offers it alone: what the port shows and reads of it, and that a save,
// a write and a restore give the same bytes back under the same target.
TEST_F(X11ClipboardTest, ReadsAndPutsBackWhatAnotherApplicationOffers) {
  struct Case {
    const char* name;
    QString target;
    QByteArray bytes;
    QString format;  // as formats() lists it
    QString readAs;
    QByteArray read;
    std::optional<QString> text;
  };
  const Case cases[] = {
      {"UTF-8 text", u"UTF8_STRING"_s, "Grüße ✓", u"text/plain"_s, u"text/plain"_s, "Grüße ✓",
       u"Grüße ✓"_s},
      {"Latin-1 text is read as UTF-8", u"STRING"_s, "caf\xe9", u"text/plain"_s, u"text/plain"_s,
       "café", u"café"_s},
      {"text with a charset", u"text/plain;charset=utf-8"_s, "ünï", u"text/plain;charset=utf-8"_s,
       u"text/plain;charset=utf-8"_s, "ünï", u"ünï"_s},
      {"html is no plain text", u"text/html"_s, "<p>Hi <b>there</b></p>", u"text/html"_s,
       u"text/html"_s, "<p>Hi <b>there</b></p>", std::nullopt},
      {"rtf under its other name", u"application/rtf"_s, "{\\rtf1\\ansi Hi}", u"application/rtf"_s,
       u"text/rtf"_s, "{\\rtf1\\ansi Hi}", std::nullopt},
      {"a uri list as it was, not as Qt would write it", u"text/uri-list"_s,
       "file:///tmp/a b\nfile:///tmp/c", u"text/uri-list"_s, u"text/uri-list"_s,
       "file:///tmp/a b\nfile:///tmp/c", std::nullopt},
  };
  for (const Case& c : cases) {
    Xclip owner(folder_, c.target, c.bytes);
    ASSERT_TRUE(owner.takesClipboard()) << c.name;
    EXPECT_EQ(clipboard_.formats(), QStringList{c.format}) << c.name;
    EXPECT_EQ(clipboard_.read(c.readAs), c.read) << c.name;
    EXPECT_EQ(clipboard_.read(u"image/png"_s), std::nullopt) << c.name;
    EXPECT_EQ(clipboard_.readText(), c.text) << c.name;

    const ClipboardContents saved = clipboard_.save();
    clipboard_.writeText(u"marker"_s);
    owner.stop();
    clipboard_.restore(saved);
    EXPECT_EQ(readOutside(c.target), c.bytes) << c.name;
  }
}

TEST_F(X11ClipboardTest, RestoringAClipboardNobodyOwnedLeavesItWithoutOwner) {
  Xclip first(folder_, u"UTF8_STRING"_s, "before");
  ASSERT_TRUE(first.takesClipboard());
  ASSERT_TRUE(first.letsGo());
  EXPECT_TRUE(clipboard_.formats().isEmpty());
  EXPECT_EQ(clipboard_.readText(), std::nullopt);
  const ClipboardContents saved = clipboard_.save();
  EXPECT_TRUE(saved.isEmpty());

  // Over our own write.
  clipboard_.writeText(u"marker"_s);
  ASSERT_EQ(readOutside(u"UTF8_STRING"_s), "marker");
  clipboard_.restore(saved);
  EXPECT_TRUE(clipboard_.formats().isEmpty());
  EXPECT_EQ(readOutside(u"TARGETS"_s), std::nullopt);

  // Over what an application copied after our write, as in a capture.
  clipboard_.writeText(u"marker"_s);
  Xclip copied(folder_, u"UTF8_STRING"_s, "copied");
  ASSERT_TRUE(copied.takesClipboard());
  EXPECT_EQ(clipboard_.readText(), u"copied"_s);
  clipboard_.restore(saved);
  EXPECT_TRUE(clipboard_.formats().isEmpty());
  EXPECT_EQ(readOutside(u"TARGETS"_s), std::nullopt);
}

// Only another application's request for the bytes counts as a fetch: not the list of
// formats, not this process's own reads, and not once the clipboard changed hands.
TEST_F(X11ClipboardTest, TellsWhenAnotherApplicationFetchedItsWrite) {
  clipboard_.writeText(u"marker"_s);
  EXPECT_FALSE(clipboard_.wasFetched());
  EXPECT_EQ(clipboard_.readText(), u"marker"_s);
  EXPECT_EQ(clipboard_.save().representations.size(), 1);
  ASSERT_FALSE(targetsOutside().isEmpty());
  EXPECT_FALSE(clipboard_.wasFetched());

  ASSERT_EQ(readOutside(u"UTF8_STRING"_s), "marker");
  EXPECT_TRUE(clipboard_.wasFetched());

  clipboard_.writeText(u"next"_s);
  EXPECT_FALSE(clipboard_.wasFetched()) << "a new write starts unfetched";
  ASSERT_EQ(readOutside(u"UTF8_STRING"_s), "next");
  Xclip other(folder_, u"UTF8_STRING"_s, "theirs");
  ASSERT_TRUE(other.takesClipboard());
  EXPECT_FALSE(clipboard_.wasFetched()) << "another application owns the clipboard";
}

// A fetch is another application's paste: this process's own reads and the clipboard manager's
// copy tell nothing about a paste.
TEST_F(X11ClipboardTest, AwaitsThePasteOfAnotherApplicationAlone) {
  ClipboardManager manager;
  ASSERT_TRUE(manager.start());
  ASSERT_TRUE(clipboard_.writeText(u"marker"_s));
  EXPECT_FALSE(test::await(clipboard_.awaitFetch(50ms, 50ms))) << "nobody pasted";
  QCoro::Task<bool> fetch = clipboard_.awaitFetch(10s, 10s);

  EXPECT_EQ(clipboard_.readText(), u"marker"_s);
  EXPECT_EQ(readAsThisProcess("UTF8_STRING"), "marker");
  EXPECT_EQ(manager.read("UTF8_STRING"), "marker");
  EXPECT_FALSE(clipboard_.wasFetched());
  EXPECT_FALSE(fetch.isReady());

  QProcess paste;
  paste.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-o"_s});
  EXPECT_TRUE(test::await(std::move(fetch)));
  EXPECT_TRUE(clipboard_.wasFetched());
  EXPECT_TRUE(test::waitUntil([&] { return paste.state() == QProcess::NotRunning; }));
  EXPECT_EQ(paste.readAllStandardOutput(), "marker");
  EXPECT_TRUE(clipboard_.awaitFetch(0ms, 0ms).isReady()) << "already fetched";

  // Once another application owns the clipboard no paste can fetch from us: the wait ends then.
  ASSERT_TRUE(clipboard_.writeText(u"next"_s));
  QCoro::Task<bool> abandoned = clipboard_.awaitFetch(60s, 60s);
  Xclip other(folder_, u"UTF8_STRING"_s, "theirs");
  ASSERT_TRUE(other.takesClipboard());
  // (test::await gives up long before the wait's own bound.)
  EXPECT_FALSE(test::await(std::move(abandoned)));
}

// A paste asks for each format it takes, one by one, before it reads one (AbiWord's for
// twenty-odd): the wait for its fetch goes on while each request comes within the quiet of the one
// before, and ends at the quiet once nothing more is asked.
TEST_F(X11ClipboardTest, AwaitsAPasteWhileItKeepsAskingForFormats) {
  ASSERT_TRUE(clipboard_.writeText(u"marker"_s));
  QCoro::Task<bool> fetch = clipboard_.awaitFetch(500ms, 10s);
  for (int request = 0; request < 4; ++request) {
    QTest::qWait(300);
    readOutside(u"text/rtf"_s);  // not on offer
    EXPECT_FALSE(fetch.isReady()) << "the paste is still asking, after " << request + 1;
  }
  EXPECT_EQ(readOutside(u"UTF8_STRING"_s), "marker");
  EXPECT_TRUE(test::await(std::move(fetch)));

  // (Ended at its quiet: test::await would stop the test long before the limit.)
  ASSERT_TRUE(clipboard_.writeText(u"next"_s));
  QCoro::Task<bool> unread = clipboard_.awaitFetch(500ms, 60s);
  readOutside(u"text/rtf"_s);
  EXPECT_FALSE(test::await(std::move(unread), 10s)) << "asked, and then nothing read";
}

// LibreOffice pastes from the list of formats it read from us, up to two seconds later: a write
// waits for that only when the application written into read our clipboard, from any of its
// connections (LibreOffice's clipboard has one of its own), never after another one's read.
TEST_F(X11ClipboardTest, TellsWhetherTheApplicationOfAWindowReadItsFormatsLately) {
  ClipboardManager other;
  ASSERT_TRUE(other.start());
  ASSERT_TRUE(clipboard_.writeText(u"ours"_s));
  // An application of this process: its window on one connection, its clipboard on another.
  Display* windows = XOpenDisplay(nullptr);
  Display* reader = XOpenDisplay(nullptr);
  ASSERT_TRUE(windows && reader);
  const Window window =
      XCreateSimpleWindow(windows, DefaultRootWindow(windows), 0, 0, 1, 1, 0, 0, 0);
  const Window readerWindow =
      XCreateSimpleWindow(reader, DefaultRootWindow(reader), 0, 0, 1, 1, 0, 0, 0);
  // Another application's window: the clipboard manager's.
  const Window otherWindow =
      XGetSelectionOwner(windows, XInternAtom(windows, "CLIPBOARD_MANAGER", False));
  XFlush(windows);
  XFlush(reader);
  EXPECT_FALSE(clipboard_.readOurFormatsLately(window)) << "nobody read";

  ASSERT_TRUE(targetsOutside().contains(u"UTF8_STRING"_s)) << "xclip, another program, reads";
  EXPECT_FALSE(clipboard_.readOurFormatsLately(window));
  EXPECT_FALSE(clipboard_.readOurFormatsLately(otherWindow));

  XConvertSelection(reader, XInternAtom(reader, "CLIPBOARD", False),
                    XInternAtom(reader, "TARGETS", False), XInternAtom(reader, "VELTO_READ", False),
                    readerWindow, CurrentTime);
  XFlush(reader);
  ASSERT_TRUE(test::waitUntil([&] {
    XEvent answer;
    return XCheckTypedWindowEvent(reader, readerWindow, SelectionNotify, &answer) == True;
  }));
  EXPECT_TRUE(clipboard_.readOurFormatsLately(readerWindow)) << "the reader's own window";
  EXPECT_TRUE(clipboard_.readOurFormatsLately(window)) << "its window on another connection";
  EXPECT_FALSE(clipboard_.readOurFormatsLately(otherWindow)) << "another application";
  EXPECT_FALSE(clipboard_.readOurFormatsLately(0));
  EXPECT_TRUE(clipboard_.awaitFreshFormatLists(otherWindow).isReady());
  test::await(clipboard_.awaitFreshFormatLists(window));
  EXPECT_FALSE(clipboard_.readOurFormatsLately(window)) << "waited until its list went stale";

  XCloseDisplay(reader);
  XCloseDisplay(windows);
}

// Each copy in another application takes the clipboard anew, also in the one that owns it; our
// own writes and an owner that goes away are no copies. Qt's signal for an event comes after the
// port has seen it.
TEST_F(X11ClipboardTest, CountsEveryCopyInAnotherApplication) {
  const quint64 start = clipboard_.ownerChanges();
  ASSERT_TRUE(clipboard_.writeText(u"ours"_s));
  for (quint64 copy = 1; copy <= 2; ++copy) {
    QCoro::Task<bool> changed = clipboard_.awaitOwnerChange(start + copy - 1, 10s);
    Xclip xclip(folder_, u"UTF8_STRING"_s, "xclip");
    ASSERT_TRUE(xclip.takesClipboard());
    EXPECT_EQ(clipboard_.ownerChanges(), start + copy);
    EXPECT_TRUE(test::await(std::move(changed)));
    ASSERT_TRUE(xclip.letsGo());
    EXPECT_EQ(clipboard_.ownerChanges(), start + copy) << "it went";
  }

  Helper owner(
      QStringLiteral(VELTO_CLIPBOARD_OWNER),
      QStringList{u"--x11"_s} + typesAndFiles(folder_, {{u"UTF8_STRING"_s, "copied twice"}}));
  ASSERT_TRUE(owner.takesClipboard());
  EXPECT_EQ(clipboard_.ownerChanges(), start + 3);
  QCoro::Task<bool> again = clipboard_.awaitOwnerChange(start + 3, 10s);
  owner.send("copy");
  ASSERT_EQ(owner.line(), "copied");
  EXPECT_TRUE(test::await(std::move(again)));
  EXPECT_EQ(clipboard_.ownerChanges(), start + 4);
  EXPECT_FALSE(test::await(clipboard_.awaitOwnerChange(start + 4, 50ms)));
}

// The user's clipboard put back after a capture is kept over a copy the application still makes;
// a document written over that keep takes its place, and a plain write of ours ends it.
TEST_F(X11ClipboardTest, ADocumentWrittenOverAKeepIsPutBackOverTheLateCopy) {
  const QList<ClipboardRepresentation> document{{u"text/plain"_s, "the document"}};
  struct Case {
    const char* name;
    bool overTheKeep;
  };
  for (const Case c : {Case{"written over the keep", true}, Case{"a plain write", false}}) {
    SCOPED_TRACE(c.name);
    clipboard_.keepAgainstLateCopy(ClipboardContents{{{u"text/plain"_s, "the user's"}}}, 0, 1, 10s);
    ASSERT_TRUE(c.overTheKeep ? clipboard_.writeOverLateCopies(document)
                              : clipboard_.write(document));
    const quint64 owners = clipboard_.ownerChanges();
    Xclip late(folder_, u"UTF8_STRING"_s, "the field's copy");
    ASSERT_TRUE(late.takesClipboard());
    EXPECT_TRUE(test::await(clipboard_.awaitOwnerChange(owners, 10s)));
    const QByteArray expected = c.overTheKeep ? "the document" : "the field's copy";
    EXPECT_TRUE(test::waitUntil([&] {
      return test::readClipboardOutside(u"UTF8_STRING"_s) == expected;
    })) << test::readClipboardOutside(u"UTF8_STRING"_s).value_or("nothing").toStdString();
  }
}

// PRIMARY is only read: each take by another application counts, apart from the clipboard's
// owners, and its text reads back.
TEST_F(X11ClipboardTest, CountsAndReadsAnotherApplicationsPrimarySelection) {
  const quint64 start = clipboard_.primaryTakes();
  const quint64 owners = clipboard_.ownerChanges();
  QCoro::Task<bool> taken = clipboard_.awaitPrimaryTake(start, 10s);
  QProcess xclip;
  const QString input = Xclip::write(folder_, u"primary"_s, "selected text");
  xclip.start(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, u"primary"_s, u"-i"_s, input});
  EXPECT_TRUE(test::await(std::move(taken)));
  EXPECT_EQ(clipboard_.primaryTakes(), start + 1);
  EXPECT_EQ(clipboard_.readPrimaryText(), u"selected text"_s);
  EXPECT_EQ(clipboard_.ownerChanges(), owners) << "PRIMARY is not the clipboard";
  xclip.kill();
  xclip.waitForFinished();
}

// GTK writes CR LF into text/plain and text/plain;charset=utf-8 and keeps the document's own line
// endings in UTF8_STRING.
TEST_F(X11ClipboardTest, ReadsTextWithTheLineEndingsOfTheDocument) {
  struct Case {
    const char* name;
    QByteArray document;  // UTF8_STRING
    QByteArray crlf;      // text/plain and text/plain;charset=utf-8
  };
  const Case cases[] = {
      {"line feeds", "one\ntwo ✓\n", "one\r\ntwo ✓\r\n"},
      {"a document that has CR LF keeps them", "one\r\ntwo ✓\r\n", "one\r\ntwo ✓\r\n"},
  };
  for (const Case& c : cases) {
    Helper owner(QStringLiteral(VELTO_CLIPBOARD_OWNER),
                 QStringList{u"--x11"_s} +
                     typesAndFiles(folder_, {
                                                {u"UTF8_STRING"_s, c.document},
                                                {u"text/plain;charset=utf-8"_s, c.crlf},
                                                {u"text/plain"_s, c.crlf},
                                            }));
    ASSERT_TRUE(owner.takesClipboard()) << c.name;
    EXPECT_EQ(clipboard_.readText(), QString::fromUtf8(c.document)) << c.name;
    EXPECT_EQ(clipboard_.read(u"text/plain"_s), c.document) << c.name;
  }
}

TEST_F(X11ClipboardTest, ReadsMousepadsCopyWithTheLineEndingsOfTheDocument) {
  if (QStandardPaths::findExecutable(u"mousepad"_s).isEmpty()) GTEST_SKIP() << "no mousepad";
  QFile file(folder_.filePath(u"lines.txt"_s));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("one\ntwo\n") == 8);
  file.close();
  const auto editor = test::mousepad(file.fileName(), 1, 0);
  ASSERT_TRUE(editor->startAndWaitUntilActive());
  X11KeySender keys;
  const quint64 before = clipboard_.ownerChanges();
  for (const Shortcut shortcut : {Shortcut::selectAll, Shortcut::copy}) {
    ASSERT_TRUE(test::await(keys.press(shortcut)));
    keys.release(shortcut);
  }
  ASSERT_TRUE(test::await(clipboard_.awaitOwnerChange(before, 10s)));
  EXPECT_EQ(clipboard_.readText(), u"one\ntwo\n"_s);
}

// Qt hands what this process owns to the clipboard manager when the application object goes; the
// port must leave it the clipboard until then.
TEST_F(X11ClipboardTest, AClipboardManagerKeepsTheContentWhenVeltoQuits) {
  ClipboardManager manager;
  ASSERT_TRUE(manager.start());
  Helper velto(
      QStringLiteral(VELTO_CLIPBOARD_OWNER),
      QStringList{u"--velto"_s} + typesAndFiles(folder_, {
                                                             {u"text/plain"_s, "kept ✓"},
                                                             {u"text/html"_s, "<b>kept</b>"},
                                                         }));
  ASSERT_TRUE(velto.takesClipboard());
  ASSERT_TRUE(velto.finish());
  const QMap<QByteArray, QByteArray> saved = manager.saved();
  EXPECT_EQ(saved.value("UTF8_STRING"), "kept ✓");
  EXPECT_EQ(saved.value("text/plain"), "kept ✓");
  EXPECT_EQ(saved.value("text/html"), "<b>kept</b>");
}

// The server ignores a new owner whose time is older than the current owner's: an application
// that took the clipboard before Qt handled its event keeps it, and the write says so.
TEST_F(X11ClipboardTest, AWriteTheServerRefusesReportsIt) {
  ASSERT_TRUE(clipboard_.writeText(u"ours"_s));
  Display* display = XOpenDisplay(nullptr);
  ASSERT_TRUE(display);
  const Atom selection = XInternAtom(display, "CLIPBOARD", False);
  const Window ours = XGetSelectionOwner(display, selection);

  // Waits on a connection of its own, without turning the event loop: Qt does not hear of it.
  Xclip theirs(folder_, u"UTF8_STRING"_s, "theirs");
  theirs.start();
  QElapsedTimer waited;
  waited.start();
  while (XGetSelectionOwner(display, selection) == ours && waited.elapsed() < kWaitMs) {
    std::this_thread::sleep_for(10ms);
  }
  XCloseDisplay(display);

  QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
  EXPECT_FALSE(clipboard_.writeText(u"refused"_s));
  EXPECT_EQ(readOutside(u"UTF8_STRING"_s), "theirs");

  // Once Qt has heard of the new owner, writing works again.
  ASSERT_TRUE(changed.count() > 0 || changed.wait(kWaitMs));
  EXPECT_TRUE(clipboard_.writeText(u"ours again"_s));
  EXPECT_EQ(readOutside(u"UTF8_STRING"_s), "ours again");
}

}  // namespace
}  // namespace velto
