#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "X11TestDesktop.h"
#include "core/AttributedText.h"
#include "platform/AccessibilityBus.h"

namespace velto {
class AtSpiBus;
class X11Clipboard;
}  // namespace velto

// The applications people write in, started and left as a user leaves their field before the hot
// key: shared by the x11 field tests and the capture benchmark.
namespace velto::test {

// What the applications are started with: a profile folder made in `folder`, an empty
// document.txt there, and a page.html with one field (id "field") that has the focus as the page
// loads — a text area, or a rich field as web mail and editors make them.
QString profile(const QTemporaryDir& folder, const QString& name);
QString emptyFile(const QTemporaryDir& folder);
QString page(const QTemporaryDir& folder, const QString& field);
inline const QString kTextArea =
    QStringLiteral("<textarea id=\"field\" rows=\"8\" cols=\"60\"></textarea>");
// A text area whose page takes each paste and sets the field's value itself, as web applications
// that tidy what is pasted (or restore a draft) do.
inline const QString kScriptedTextArea =
    kTextArea +
    QStringLiteral(
        "<script>"
        "const area = document.getElementById('field');"
        "area.addEventListener('paste', (event) => {"
        "  event.preventDefault();"
        "  const text = event.clipboardData.getData('text/plain');"
        "  const start = area.selectionStart;"
        "  area.value = area.value.slice(0, start) + text + area.value.slice(area.selectionEnd);"
        "  area.setSelectionRange(start + text.length, start + text.length);"
        "});"
        "</script>");
inline const QString kRichField =
    QStringLiteral("<div id=\"field\" contenteditable=\"true\" style=\"min-height: 8em\"></div>");
// A page whose rich field of <p> paragraphs (kRichHtml, or `html`), as most web editors make
// them, the page sets up with the caret placed by the script (`range` is the field's selection)
// and puts back as it loaded on Escape. Its title is pageTitle() of the edits in the field since
// it loaded (typing and pastes count one, an undo takes one back) and the field's HTML.
QString paragraphPage(const QTemporaryDir& folder, const QString& placeCaret,
                      const QString& html = kRichHtml);
QString pageTitle(int edits, const QString& html);
inline const QString kCaretAtFirstParagraphEnd = QStringLiteral(
    "range.selectNodeContents(field.firstChild);"
    "range.collapse(false);");
inline const QString kCaretAfterSecondWord =
    QStringLiteral("range.setStart(field.lastChild.firstChild, 7);");

// A GTK application that loads no bridge to the accessibility bus, as where the desktop's bus is
// off: its fields are read with the marker.
std::unique_ptr<DesktopApp> withoutTheBus(std::unique_ptr<DesktopApp> app);

// Where a field is read back while it is prepared.
enum class FieldRoad {
  bus,        // the accessibility bus shows it
  editor,     // our test editor, which tells its state; it takes the document as rich text
  copy,       // only its copy tells it
  paragraphs  // a paragraph page's field, which holds the page's own document
};

// An application with a field, as the tests and the benchmark start it in their folder.
struct FieldApplication {
  const char* program;  // checked to be installed; empty for our editor
  FieldRoad road;
  std::function<std::unique_ptr<DesktopApp>(const QTemporaryDir&)> start;
};

namespace fields {
extern const FieldApplication gedit, mousepad, kwrite, featherPad, geany, abiword;
extern const FieldApplication chromiumTextArea, firefoxTextArea, chromiumRichField,
    firefoxRichField;
// The text areas of kScriptedTextArea.
extern const FieldApplication chromiumScriptedTextArea, firefoxScriptedTextArea;
// GTK applications where the desktop's bus is off; KWrite off the bus also where another
// application's bus left its address on the root window (taken off while KWrite runs).
extern const FieldApplication geditWithoutTheBus, mousepadWithoutTheBus, kwriteOffTheBus;
// Applications no row of the capture's table names by class: FeatherPad off the bus (a Qt
// application started before the bus was enabled), Chromium's rich field under the window class
// another build of it gives ("Google-chrome").
extern const FieldApplication featherPadOffTheBus, chromiumRichFieldAsChrome;
// LibreOffice Writer with a new document, with its own X11 clipboard (the "gen" plugin), which
// exposes no field on the accessibility bus.
extern const FieldApplication writer;
// Writer with `document` opened.
std::unique_ptr<DesktopApp> writerWith(const QTemporaryDir& folder, const QString& document);
// Our rich QTextEdit with kRichHtml, the caret at kRichCaret.
extern const FieldApplication testEditor;
}  // namespace fields

// How the tests and the benchmark leave a field before the hot key: the document in it, the
// caret at the end of its first line, then as below.
struct FieldPreparation {
  const char* name;
  QString typed;          // typed at the caret
  int selectedLeft = 0;   // then characters selected leftwards with Shift+Left
  bool empty = false;     // everything deleted
  int movedLeft = 0;      // after the typing, the caret moved leftwards with Left (inside the line)
  int selectedRight = 0;  // then characters selected rightwards with Shift+Right
};
inline void PrintTo(const FieldPreparation& preparation, std::ostream* out) {
  *out << preparation.name;
}

inline const FieldPreparation kFieldPreparations[] = {
    {"fresh", {}},
    {"after a word", QStringLiteral(" words")},
    {"after a space", QStringLiteral(" ")},
    {"after punctuation", QStringLiteral(" words.")},
    {"after Return", QStringLiteral("\n")},
    {"with a selection", {}, 4},
    {"empty", {}, 0, true},
};

// The field as the user left it: what the capture must read, and find again afterwards.
struct ExpectedField {
  QString text;
  qsizetype caret = 0;
  std::optional<TextRange> selection;
  // The text once a key is typed: at the caret, or in place of the selection.
  QString withKeyTyped(QChar key) const {
    QString typed = text;
    if (selection) typed.remove(selection->location, selection->length);
    typed.insert(selection ? selection->location : caret, key);
    return typed;
  }
};
ExpectedField expectedField(const QString& document, const FieldPreparation& preparation);

// What a write-back writes: kPlainText with its first line edited, the edited word in bold.
AttributedText editedDocument();

// A text with its line ends shown, and a field's state, for messages.
QString shown(const QString& text);
QString shown(const std::optional<TextRange>& range);
QString shown(const std::optional<AccessibleFieldState>& state);

// Prepares an application's focused field through the real clipboard, keys and bus.
class FieldPreparer {
 public:
  FieldPreparer(X11Clipboard& clipboard, AtSpiBus& bus) : clipboard_(clipboard), bus_(bus) {}

  // The document in the field (pasted over everything), the caret at the end of its first line,
  // then as the preparation says, checked where the field tells its state; a reason when the field
  // did not take it. A paragraph page's field is put back as it loaded instead of pasted.
  std::optional<QString> prepare(DesktopApp& app, FieldRoad road, const QString& document,
                                 const FieldPreparation& preparation);
  // As prepare(), then checked by the field's copy (Shift+Left, copied, Shift+Right where nothing
  // is selected), for fields that tell their state no other way: under load an arrow may be
  // handled as fewer, and the field is then prepared again, up to three times.
  std::optional<QString> prepareCheckedByCopy(DesktopApp& app, FieldRoad road,
                                              const QString& document,
                                              const FieldPreparation& preparation);
  // The typing, selection or deletion of the preparation, at the caret.
  static void leaveAs(const FieldPreparation& preparation);

  // Until a paragraph page shows its field (Escape before would stop its loading).
  bool waitForParagraphPage();
  // The page's field as it loaded (Escape), read by its copy (its text; empty without HTML), and
  // put back once more: the copy selected all of it.
  QString resetParagraphField();

  std::optional<AccessibleField> fieldOf(qint64 pid);
  std::optional<AccessibleFieldState> stateOf(qint64 pid);
  // The field's whole text, or content as its copy's HTML gives it (the field is left all
  // selected).
  QString copiedText();
  std::optional<AttributedText> copiedHtml();
  // What the field's Ctrl+C copies of its selection (nothing when there is none).
  QString copiedSelection();

 private:
  std::optional<QString> paste(DesktopApp& app, FieldRoad road, const QString& document,
                               const std::optional<AccessibleField>& field);

  X11Clipboard& clipboard_;
  AtSpiBus& bus_;
};

}  // namespace velto::test
