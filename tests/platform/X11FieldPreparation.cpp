/*
 * Starts the editors and browsers the field tests use, and leaves each one's focused field in a
 * known state before the hot key. Each FieldApplication pairs a program with a FieldRoad and a
 * start function that builds its DesktopApp in the test's temporary folder, after writing an empty
 * document, a page or a profile there. FieldPreparer pastes the document through the X11 clipboard
 * with Ctrl+A and Ctrl+V, puts the caret at the end of the first line and types the preparation's
 * keys. It then checks the result by the road: the accessibility bus, the test editor's own state,
 * or a copy read back from the clipboard. expectedField computes the text, caret and selection
 * those checks compare against.
 */
#include "X11FieldPreparation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "TestSupport.h"
#include "core/AttributedTextFormats.h"
#include "platform/x11/AtSpiBus.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/keysym.h>

namespace velto::test {

using namespace Qt::StringLiterals;

namespace {

// LibreOffice Writer in a profile of its own, with the plain X11 toolkit. A new profile's first
// start ends asking to be started again, so the profile is made by a start that ends once it is
// ready.
class WriterApp final : public DesktopApp {
 public:
  // A new document, or `document` opened.
  explicit WriterApp(const QString& profile, const QString& document = {})
      : DesktopApp(kProgram, arguments(profile) << (document.isEmpty() ? u"--writer"_s : document)),
        profile_(profile) {
    // Selects LibreOffice's plain X11 backend, the "gen" plugin, for the preparing starts and for
    // the start that opens the window.
    setEnvironment(u"SAL_USE_VCLPLUGIN"_s, u"gen"_s);
  }

  // The caller's timeout is ignored. Writer gets kWindowWait per window start instead, and first
  // runs preparing starts with --terminate_after_init until its profile exists.
  testing::AssertionResult startAndWaitUntilActive(
      std::optional<std::chrono::milliseconds> /*timeout*/) override {
    // Up to three preparing starts. One that exits with kRestart is run again, any other exit code
    // ends the loop, and after the third the window start goes ahead either way.
    for (int attempt = 0; attempt < 3; ++attempt) {
      QProcess prepare;
      prepare.setProcessEnvironment(environment());
      prepare.start(kProgram, arguments(profile_) << u"--terminate_after_init"_s);
      if (!prepare.waitForFinished(90'000)) {
        prepare.kill();
        // Waits again after the kill, so the QProcess object is not destroyed while its process
        // still runs.
        prepare.waitForFinished();
        return testing::AssertionFailure() << "Writer did not make its profile";
      }
      if (prepare.exitCode() != kRestart) break;
    }
    // On a busy machine its window takes longer than the 20 s other applications get (17 s at a
    // load of 17, 7 s idle); a start that ends asking to be started again is started again.
    for (int attempt = 0;; ++attempt) {
      // Uses the 90 s kWindowWait and not the shorter wait the base class would use.
      auto started = DesktopApp::startAndWaitUntilActive(kWindowWait);
      if (started) return started;
      // Only attempts 0 and 1 may continue, so there are at most three window starts, and only a
      // process that has exited with kRestart is started again.
      if (process_.state() == QProcess::NotRunning && process_.exitCode() == kRestart &&
          attempt < 2) {
        continue;
      }
      if (process_.state() == QProcess::NotRunning) {
        return testing::AssertionFailure()
               << "Writer ended with exit code " << process_.exitCode() << " before its window "
               << "became active";
      }
      // When Writer still runs, the message names the window that has the focus instead, to show
      // what took it.
      X11FocusProbe probe;
      const auto focused = probe.focusedElement();
      return testing::AssertionFailure()
             << "Writer runs, but its window did not become active in "
             << std::chrono::duration_cast<std::chrono::seconds>(kWindowWait).count()
             << " s; the active window is "
             << (focused
                     ? u"%1's (pid %2)"_s.arg(focused->windowClass).arg(focused->pid).toStdString()
                     : std::string("none"));
    }
  }

 private:
  // The exit code by which a start asks to be started again. It is compared for both the preparing
  // starts and the window starts.
  static constexpr int kRestart = 81;
  static constexpr auto kWindowWait = 90s;
  static inline const QString kProgram = u"/usr/lib/libreoffice/program/soffice.bin"_s;

  // The profile folder is passed as a file URL in -env:UserInstallation, so every start of this
  // object uses the same profile.
  static QStringList arguments(const QString& profile) {
    return {u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile).toString(), u"--norestore"_s,
            u"--nologo"_s};
  }

  // Kept so the preparing starts can be given the same profile as the window start.
  QString profile_;
};

// An application started without the accessibility bus's address on the X root window, where a
// Qt application would find it; the address goes back when the application is gone.
class OffTheDisplayBus final : public DesktopApp {
 public:
  // Reads the root window's AT_SPI_BUS before removing it, so the destructor can put back the
  // exact bytes.
  OffTheDisplayBus(QString program, QStringList arguments)
      : DesktopApp(std::move(program), std::move(arguments)),
        displayBus_(rootProperty("AT_SPI_BUS")) {
    setRootProperty("AT_SPI_BUS", std::nullopt);
    // Qt also asks the session bus for the accessibility bus once that bus's service appears
    // there, which the test's own capture may start: a session bus of nobody keeps it off.
    setEnvironment(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent"_s);
  }
  // Stops the application first, so the address only returns once the application is gone. If the
  // root window had no address at construction, none is written back.
  ~OffTheDisplayBus() override {
    stop();
    if (displayBus_) setRootProperty("AT_SPI_BUS", displayBus_);
  }

 private:
  // nullopt when the root window had no AT_SPI_BUS property.
  std::optional<QByteArray> displayBus_;
};

using Start = std::function<std::unique_ptr<DesktopApp>(const QTemporaryDir&)>;

// A browser with a page of the field, a profile of its own in the folder.
Start browser(const char* name, const QString& field) {
  // Converted once and captured by value in the lambda. Only the name "chromium" picks Chromium;
  // any other name starts Firefox.
  const QString profileName = QString::fromUtf8(name);
  // Each call writes page.html and makes the profile folder in the folder it is given, so every
  // test folder gets its own page and profile.
  return [=](const QTemporaryDir& folder) {
    const QString file = page(folder, field);
    const QString folderOfProfile = profile(folder, profileName);
    return profileName == u"chromium"_s ? chromium(file, folderOfProfile)
                                        : firefox(file, folderOfProfile);
  };
}

}  // namespace

// mkpath also makes missing parent folders, and a folder that already exists is kept. Two calls
// with the same name therefore share one profile folder.
QString profile(const QTemporaryDir& folder, const QString& name) {
  const QString path = folder.filePath(name);
  QDir().mkpath(path);
  return path;
}

// Opening for writing creates document.txt or cuts it to zero bytes. The file closes when `file`
// goes out of scope, so the path names an empty file.
QString emptyFile(const QTemporaryDir& folder) {
  const QString path = folder.filePath(u"document.txt"_s);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  return path;
}

// The focusing script looks up id "field", so `field` must carry that id. Each call overwrites the
// folder's page.html.
QString page(const QTemporaryDir& folder, const QString& field) {
  const QString path = folder.filePath(u"page.html"_s);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write((u"<!doctype html><meta charset=\"utf-8\"><title>Velto test page</title>"_s + field +
              u"<script>document.getElementById('field').focus()</script>"_s)
                 .toUtf8());
  return path;
}

// `html` is spliced into a single-quoted JavaScript string, so it must hold no single quote and no
// line break. `placeCaret` runs inside reset(), with `field` and `range` in scope. Escape calls
// reset(), which puts the HTML and caret back but keeps the edit count.
QString paragraphPage(const QTemporaryDir& folder, const QString& placeCaret, const QString& html) {
  return page(folder, kRichField +
                          u"<script>"
                          "const field = document.getElementById('field');"
                          "let edits = 0;"
                          "function show() { document.title = edits + ' ' + field.innerHTML; }"
                          "function reset() {"
                          "  field.innerHTML = '"_s +
                          html +
                          u"';"
                          "  const range = document.createRange();"_s +
                          placeCaret +
                          u"  getSelection().removeAllRanges();"
                          "  getSelection().addRange(range);"
                          "  show();"
                          "}"
                          "field.addEventListener('input', (event) => {"
                          "  edits += event.inputType === 'historyUndo' ? -1 : 1;"
                          "  show();"
                          "});"
                          "document.addEventListener('keydown', (event) => {"
                          "  if (event.key === 'Escape') { event.preventDefault(); reset(); }"
                          "});"
                          "field.focus();"
                          "reset();"
                          "</script>"_s);
}

// Builds the same string as the page's show(): for example pageTitle(2, "<p>a</p>") gives "2
// <p>a</p>".
QString pageTitle(int edits, const QString& html) {
  return QString::number(edits) + u' ' + html;
}

// Sets NO_AT_BRIDGE=1 in the application's environment and hands back the same object.
std::unique_ptr<DesktopApp> withoutTheBus(std::unique_ptr<DesktopApp> app) {
  app->setEnvironment(u"NO_AT_BRIDGE"_s, u"1"_s);
  return app;
}

namespace fields {

// Each lambda writes an empty document.txt into the test's folder and opens that file.
const FieldApplication gedit{"gedit", FieldRoad::bus,
                             [](const QTemporaryDir& f) { return test::gedit(emptyFile(f)); }};
const FieldApplication mousepad{"mousepad", FieldRoad::bus, [](const QTemporaryDir& f) {
                                  return test::mousepad(emptyFile(f), 1, 0);
                                }};
const FieldApplication kwrite{"kwrite", FieldRoad::bus,
                              [](const QTemporaryDir& f) { return test::kwrite(emptyFile(f)); }};
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON makes Qt turn its accessibility on, so this FeatherPad's field
// can be read on the bus.
const FieldApplication featherPad{"featherpad", FieldRoad::bus, [](const QTemporaryDir& f) {
                                    auto app = test::featherPad(emptyFile(f), 1, 0);
                                    app->setEnvironment(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s,
                                                        u"1"_s);
                                    return app;
                                  }};
// --new-instance makes Geany start a process of its own rather than hand the file to a Geany that
// is already running.
const FieldApplication geany{"geany", FieldRoad::bus, [](const QTemporaryDir& f) {
                               return std::make_unique<DesktopApp>(
                                   u"geany"_s, QStringList{u"--new-instance"_s, emptyFile(f)});
                             }};
const FieldApplication abiword{"abiword", FieldRoad::copy, [](const QTemporaryDir& f) {
                                 return std::make_unique<DesktopApp>(u"abiword"_s,
                                                                     QStringList{emptyFile(f)});
                               }};

// Text areas are read back on the bus, while the rich fields below are checked by their copy.
const FieldApplication chromiumTextArea{"chromium", FieldRoad::bus, browser("chromium", kTextArea)};
const FieldApplication firefoxTextArea{"firefox-esr", FieldRoad::bus,
                                       browser("firefox", kTextArea)};
const FieldApplication chromiumScriptedTextArea{"chromium", FieldRoad::bus,
                                                browser("chromium", kScriptedTextArea)};
const FieldApplication firefoxScriptedTextArea{"firefox-esr", FieldRoad::bus,
                                               browser("firefox", kScriptedTextArea)};
const FieldApplication chromiumRichField{"chromium", FieldRoad::copy,
                                         browser("chromium", kRichField)};
const FieldApplication firefoxRichField{"firefox-esr", FieldRoad::copy,
                                        browser("firefox", kRichField)};

// With the bridge off the field cannot be read on the bus, so these applications use the copy
// road.
const FieldApplication geditWithoutTheBus{"gedit", FieldRoad::copy, [](const QTemporaryDir& f) {
                                            return withoutTheBus(test::gedit(emptyFile(f)));
                                          }};
const FieldApplication mousepadWithoutTheBus{
    "mousepad", FieldRoad::copy,
    [](const QTemporaryDir& f) { return withoutTheBus(test::mousepad(emptyFile(f), 1, 0)); }};
// OffTheDisplayBus hides the root window's bus address while the application runs, so it too is
// checked by copy.
const FieldApplication kwriteOffTheBus{"kwrite", FieldRoad::copy, [](const QTemporaryDir& f) {
                                         return std::make_unique<OffTheDisplayBus>(
                                             u"kwrite"_s, QStringList{emptyFile(f)});
                                       }};

const FieldApplication featherPadOffTheBus{
    "featherpad", FieldRoad::copy, [](const QTemporaryDir& f) {
      return std::make_unique<OffTheDisplayBus>(
          u"featherpad"_s, QStringList{u"--standalone"_s, u"+1,0"_s, emptyFile(f)});
    }};
// Same page and profile as chromiumRichField, but the window class is set to Google-chrome.
const FieldApplication chromiumRichFieldAsChrome{
    "chromium", FieldRoad::copy, [](const QTemporaryDir& f) {
      return chromium(page(f, kRichField), profile(f, u"chromium"_s),
                      QStringList{u"--class=Google-chrome"_s});
    }};

// The full program path, unlike the other entries, is what is checked to be installed.
const FieldApplication writer{
    "/usr/lib/libreoffice/program/soffice.bin", FieldRoad::copy,
    [](const QTemporaryDir& f) { return std::make_unique<WriterApp>(profile(f, u"writer"_s)); }};

// Shares the "writer" profile folder with fields::writer in the same test folder.
std::unique_ptr<DesktopApp> writerWith(const QTemporaryDir& folder, const QString& document) {
  return std::make_unique<WriterApp>(profile(folder, u"writer"_s), document);
}

// The folder is unused. The editor starts with kRichHtml, and the editor road pastes it as rich
// text.
const FieldApplication testEditor{"", FieldRoad::editor, [](const QTemporaryDir&) {
                                    return std::make_unique<TestEditor>(kRichHtml, kRichCaret);
                                  }};

}  // namespace fields

// The document must hold a line break: the caret goes to the first '\n'. For document "ab\ncd"
// with typed " x", lineEnd is 2, the text becomes "ab x\ncd" and the caret 2+2-0 = 4. An empty
// preparation gives an empty text, caret 0 and no selection.
ExpectedField expectedField(const QString& document, const FieldPreparation& preparation) {
  if (preparation.empty) return {};
  const qsizetype lineEnd = document.indexOf(u'\n');
  ExpectedField expected;
  expected.text = document;
  expected.text.insert(lineEnd, preparation.typed);
  expected.caret = lineEnd + preparation.typed.size() - preparation.movedLeft;
  // selectedLeft takes precedence over selectedRight. For "abcde\nf" with selectedLeft 4, the
  // caret moves from 5 to 1 and the selection is 1+4, "bcde". For selectedRight the selection
  // starts at the caret and the caret moves to its right end.
  if (preparation.selectedLeft > 0) {
    expected.caret -= preparation.selectedLeft;
    expected.selection = TextRange{expected.caret, preparation.selectedLeft};
  } else if (preparation.selectedRight > 0) {
    expected.selection = TextRange{expected.caret, preparation.selectedRight};
    expected.caret += preparation.selectedRight;
  }
  return expected;
}

// Three parts appended in order, of which only "edited" carries attr::bold.
AttributedText editedDocument() {
  AttributedText edited(u"Grüße 😀 the "_s);
  edited.append(AttributedText(u"edited"_s, {{attr::bold, true}}));
  edited.append(AttributedText(u" line\nsecond line, the caret mid-text"_s));
  return edited;
}

// Turns CR and LF into the visible \r and \n and adds quotes, so line ends show in failure
// messages.
QString shown(const QString& text) {
  QString escaped = text;
  escaped.replace(u"\r"_s, u"\\r"_s).replace(u"\n"_s, u"\\n"_s);
  return u"\""_s + escaped + u"\""_s;
}

// Gives "location+length", for example "3+4", or "none".
QString shown(const std::optional<TextRange>& range) {
  return range ? u"%1+%2"_s.arg(range->location).arg(range->length) : u"none"_s;
}

// Combines the text, caret and selection above; no state gives "nothing".
QString shown(const std::optional<AccessibleFieldState>& state) {
  if (!state) return u"nothing"_s;
  return u"%1 caret %2 selection %3"_s.arg(shown(state->text))
      .arg(state->caret)
      .arg(shown(state->selection));
}

// Only the bus and editor roads are checked here. The copy road returns once the keys are sent,
// and prepareCheckedByCopy checks it.
std::optional<QString> FieldPreparer::prepare(DesktopApp& app, FieldRoad road,
                                              const QString& document,
                                              const FieldPreparation& preparation) {
  // A paragraph page is never pasted into: Escape puts its own document back, and the text it then
  // copies must equal kRichText.
  if (road == FieldRoad::paragraphs) {
    const QString loaded = resetParagraphField();
    if (loaded != kRichText) return u"the page did not put its field back: "_s + shown(loaded);
    leaveAs(preparation);
    return std::nullopt;
  }
  // The field is looked up only on the bus road. For every other road it stays nullopt, which
  // sends them down the key and copy paths below.
  const auto field = road == FieldRoad::bus ? fieldOf(app.pid()) : std::nullopt;
  if (road == FieldRoad::bus && !field) return u"the field is not on the accessibility bus"_s;
  if (auto failed = paste(app, road, document, field)) return failed;
  if (field) {
    // Puts the caret at the index of the first line break, which is the end of the first line.
    if (!await(bus_.select(*field, document.indexOf(u'\n'), std::nullopt))) {
      return u"the caret could not be put at the end of the first line"_s;
    }
  } else {
    // Ctrl+Home goes to the start of the document, then End goes to the end of its first line.
    typeChord({XK_Control_L}, XK_Home);
    typeChord({}, XK_End);
  }
  leaveAs(preparation);

  const ExpectedField expected = expectedField(document, preparation);
  if (field) {
    const AccessibleFieldState wanted{expected.text, expected.caret, expected.selection};
    std::optional<AccessibleFieldState> state;
    // `state` is assigned inside the predicate, so after a timeout the message shows the last
    // state read.
    if (!waitUntil([&] { return (state = stateOf(app.pid())) == wanted; })) {
      return u"the field did not take the preparation: "_s + shown(state);
    }
  } else if (road == FieldRoad::editor) {
    // With a selection the anchor is taken as the caret plus the selection's length, which for a
    // leftward selection is where Shift+Left started.
    const qsizetype anchor =
        expected.selection ? expected.caret + expected.selection->length : expected.caret;
    std::optional<TestEditor::State> state;
    const bool taken = waitUntil([&] {
      // The cast relies on the editor road's start function having built a TestEditor.
      state = static_cast<TestEditor&>(app).state();
      return state && state->text == expected.text && state->caret == expected.caret &&
             state->anchor == anchor;
    });
    if (!taken) {
      return u"the editor did not take the preparation: "_s +
             (state ? u"%1 caret %2 anchor %3"_s.arg(shown(state->text))
                          .arg(state->caret)
                          .arg(state->anchor)
                    : u"no answer"_s);
    }
  }
  return std::nullopt;
}

// The check copies the selection, or the character just before the caret. For document "ab\ncd"
// with typed " x", the caret is 4, so Shift+Left must copy "x", which is text.mid(3, 1).
std::optional<QString> FieldPreparer::prepareCheckedByCopy(DesktopApp& app, FieldRoad road,
                                                           const QString& document,
                                                           const FieldPreparation& preparation) {
  const ExpectedField expected = expectedField(document, preparation);
  const QString wanted = expected.selection ? expected.text.mid(expected.selection->location,
                                                                expected.selection->length)
                                            : expected.text.mid(expected.caret - 1, 1);
  QString copied;
  // Each of the three attempts runs the whole prepare() again, paste included, because an arrow
  // handled as fewer keys under load leaves the field wrong.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (auto failed = prepare(app, road, document, preparation)) return failed;
    // Shift+Right afterwards collapses the selection back to the prepared caret, so the field
    // stays as prepared.
    if (!expected.selection) typeChord({XK_Shift_L}, XK_Left);
    copied = copiedSelection();
    if (!expected.selection) typeChord({XK_Shift_L}, XK_Right);
    if (copied == wanted) return std::nullopt;
  }
  return u"the field was not left as the case says: %1 selected, not %2"_s.arg(shown(copied),
                                                                               shown(wanted));
}

// A browser's page may not have the keys yet right after it starts: pasted again until the field
// shows the document, the caret after it.
std::optional<QString> FieldPreparer::paste(DesktopApp& app, FieldRoad road,
                                            const QString& document,
                                            const std::optional<AccessibleField>& field) {
  // Kept outside the loop so the final message can show the last copy on the copy road.
  QString copied;
  for (int attempt = 0; attempt < 10; ++attempt) {
    // LibreOffice pastes from the list of formats it read last for up to two seconds, whoever
    // offers them now (the user's clipboard put back, an image say): it would ask for a format
    // the document does not have, and say so in a dialog.
    await(clipboard_.awaitFreshFormatLists(app.window()));
    // The editor road offers kRichHtml as text/html next to the document as plain text. Every
    // other road gets plain text only.
    const bool written = road == FieldRoad::editor
                             ? clipboard_.write({{u"text/html"_s, kRichHtml.toUtf8()},
                                                 {u"text/plain"_s, document.toUtf8()}})
                             : clipboard_.writeText(document);
    if (!written) return u"the clipboard refused the document"_s;
    // Ctrl+A before Ctrl+V makes the paste replace everything already in the field.
    typeChord({XK_Control_L}, XK_a);
    typeChord({XK_Control_L}, XK_v);
    // A browser's paste reads the clipboard more than once: it stays until the reads end.
    if (await(clipboard_.awaitFetch(2s, 2s))) await(clipboard_.awaitRequestsEnd(80ms, 1s));
    bool pasted = false;
    if (field) {
      // On the bus the paste counts only when the text equals the document and the caret is at its
      // end, at document.size().
      pasted = waitUntil(
          [&] {
            const auto state = await(bus_.read(*field));
            return state && state->text == document && state->caret == document.size();
          },
          2s);
    } else if (road == FieldRoad::editor) {
      pasted = waitUntil(
          [&] {
            const auto state = static_cast<TestEditor&>(app).state();
            return state && state->text == document;
          },
          2s);
    } else {
      // The copy road reads the field by selecting all and copying. The next attempt selects all
      // anyway before it pastes.
      pasted = (copied = copiedText()) == document;
    }
    if (pasted) return std::nullopt;
  }
  // Only on the copy road does the message add the last copied text.
  return u"the field never showed the document"_s +
         (road == FieldRoad::copy ? u": "_s + shown(copied) : QString());
}

// The order matters: typing, then Left moves, then the Shift selections, and finally Ctrl+A and
// Delete for an empty field. It uses keys only, so it is static.
void FieldPreparer::leaveAs(const FieldPreparation& preparation) {
  typeText(preparation.typed);
  pressOneByOne({}, XK_Left, preparation.movedLeft);
  pressOneByOne({XK_Shift_L}, XK_Left, preparation.selectedLeft);
  pressOneByOne({XK_Shift_L}, XK_Right, preparation.selectedRight);
  if (preparation.empty) {
    typeChord({XK_Control_L}, XK_a);
    typeChord({}, XK_Delete);
  }
}

// Polls the copied HTML for up to 20 s until its text equals kRichText. Each poll selects all of
// the field to copy it.
bool FieldPreparer::waitForParagraphPage() {
  return waitUntil(
      [&] {
        const auto html = copiedHtml();
        return html && html->text() == kRichText;
      },
      20s);
}

// The first Escape puts the field back, and the copy then selects all of it. The second Escape
// restores the caret that the page's script places.
QString FieldPreparer::resetParagraphField() {
  typeChord({}, XK_Escape);
  const auto html = copiedHtml();
  typeChord({}, XK_Escape);
  return html ? html->text() : QString();
}

// Asks the bus for the focused field of process `pid`, and waits for the answer.
std::optional<AccessibleField> FieldPreparer::fieldOf(qint64 pid) {
  return await(bus_.focusedField(pid));
}

// Looks the focused field up again on every call, then reads its text, caret and selection;
// nullopt if no field is focused.
std::optional<AccessibleFieldState> FieldPreparer::stateOf(qint64 pid) {
  const auto field = fieldOf(pid);
  return field ? await(bus_.read(*field)) : std::nullopt;
}

QString FieldPreparer::copiedText() {
  return copiedFieldText(clipboard_);
}

QString FieldPreparer::copiedSelection() {
  return test::copiedSelection(clipboard_);
}

// copiedText() is called for its effect: it selects all and copies. The clipboard's text/html is
// then decoded; nullopt when no HTML is offered.
std::optional<AttributedText> FieldPreparer::copiedHtml() {
  copiedText();
  const auto html = clipboard_.read(u"text/html"_s);
  if (!html) return std::nullopt;
  return formats::fromHtml(formats::decodeHtml(*html));
}

}  // namespace velto::test
