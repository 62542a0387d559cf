#include "CaptureCheck.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <map>

#include "TestSupport.h"
#include "capture/FieldText.h"
#include "capture/LogLines.h"
#include "chat_model/AttributedTextClipboard.h"
#include "core/AttributedTextFormats.h"
#include "core/Log.h"
#include "core/Rtf.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/keysym.h>

namespace velto::bench {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using test::shown;

namespace {

// Typed into a field the bus does not show, after the capture, to find its caret: the documents
// hold no digit.
constexpr unsigned long kProbeKey = XK_0;
const QChar kProbe = u'0';

QString shown(const std::optional<qsizetype>& offset) {
  return offset ? QString::number(*offset) : u"none"_s;
}

// The user's clipboard, owned by another process: a small image, or text with HTML and private
// bytes.
QByteArray tinyPng() {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixelColor(1, 2, QColor(200, 30, 90));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// xclip in the foreground: it serves the file until another application takes the clipboard, and
// then exits.
class XclipOwner {
 public:
  XclipOwner(const QString& file, const QString& type) {
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    arguments_ =
        QStringList{u"-quiet"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s, type, u"-i"_s, file};
  }
  ~XclipOwner() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  bool takesClipboard() {
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
    process_.start(u"xclip"_s, arguments_);
    return changed.wait(10'000);
  }

 private:
  QStringList arguments_;
  QProcess process_;
};

}  // namespace

CaptureCheck::CaptureCheck() : png_(tinyPng()) {
  QFile png(folder_.filePath(u"clipboard.png"_s));
  if (png.open(QIODevice::WriteOnly)) png.write(png_);
}

std::optional<QString> CaptureCheck::start(const Application& application) {
  application_ = &application;
  pageShown_ = false;
  app_ = application.field->start(folder_);
  const auto started = app_->startAndWaitUntilActive();
  if (!started) return QString::fromStdString(started.message());
  if (application.exposed() &&
      !test::waitUntil([&] { return preparer_.fieldOf(app_->pid()).has_value(); }, 20s)) {
    return u"the field never showed on the accessibility bus"_s;
  }
  return std::nullopt;
}

void CaptureCheck::stop() {
  if (app_) app_->stop();
  app_.reset();
}

// Our editor holds rich text: its preparation pastes it as HTML. A browser's rich field holds it
// in <p> paragraphs.
const QString& CaptureCheck::document() const {
  return application_->ours() || application_->paragraphPage() ? test::kRichText : test::kPlainText;
}

// A paragraph page is put back as it loaded (once it shows its field: Escape would stop its
// loading), the other fields are pasted the document.
std::optional<QString> CaptureCheck::prepare(const test::FieldPreparation& preparation) {
  if (application_->paragraphPage() && !pageShown_) {
    pageShown_ = preparer_.waitForParagraphPage();
    if (!pageShown_) return u"the page never showed its field"_s;
  }
  return preparer_.prepare(*app_, application_->field->road, document(), preparation);
}

std::optional<Outcome> CaptureCheck::run(const test::FieldPreparation& which, int index,
                                         QString& setupError) {
  const Application& application = *application_;
  const test::ExpectedField expected = test::expectedField(document(), which);
  if (const auto failed = prepare(which)) {
    setupError = u"%1: %2"_s.arg(QString::fromUtf8(which.name), *failed);
    return std::nullopt;
  }
  std::optional<test::TestEditor::State> editorBefore;
  if (application.ours()) editorBefore = editor().state();

  // The user's clipboard, served by another process (once an application's late copy, which
  // would take it over again, has come and gone).
  const bool image = index % 2 == 1;
  std::unique_ptr<XclipOwner> xclip;
  std::unique_ptr<test::ClipboardOwnerApp> owner;
  std::map<QString, QByteArray> before;
  if (image) {
    before[u"image/png"_s] = png_;
    xclip = std::make_unique<XclipOwner>(folder_.filePath(u"clipboard.png"_s), u"image/png"_s);
    if (!xclip->takesClipboard()) {
      setupError = u"xclip did not take the clipboard"_s;
      return std::nullopt;
    }
  } else {
    for (const auto& [type, bytes] : test::kUserClipboard)
      before[type] = bytes;
    owner = std::make_unique<test::ClipboardOwnerApp>(folder_, test::kUserClipboard);
    const auto taken = owner->takesClipboard();
    if (!taken) {
      setupError = QString::fromStdString(taken.message());
      return std::nullopt;
    }
  }
  for (const auto& [type, bytes] : before) {
    if (!test::waitUntil([&] { return test::readClipboardOutside(type) == bytes; }, 5s)) {
      setupError = u"the clipboard does not serve the user's "_s + type;
      return std::nullopt;
    }
  }

  Outcome outcome{.group = groupOf(which), .image = image};
  Log::Capture log;
  storedFocus_.storeFocusedElement();
  timeline_.begin();
  const auto start = Clock::now();
  const auto captured = test::await(target_.capture());
  outcome.ms = msSince(start);
  outcome.viaBus = log.contains(capture_log::onBus());
  if (outcome.viaBus) {
    outcome.breakdown = Breakdown::of(timeline_.events(), outcome.ms);
  } else {
    outcome.busCheckMs = busCheckOf(timeline_.events());
  }

  if (!captured || !captured->text) {
    outcome.lost = true;
    outcome.note(u"lost"_s, captured ? u"no text"_s : captured.error().description());
  } else {
    const QString text = captured->text->text();
    if (text != expected.text) {
      outcome.textWrong = true;
      outcome.note(u"text wrong"_s, u"%1, not %2"_s.arg(shown(text), shown(expected.text)));
    }
    if (captured->caretOffset != expected.caret) {
      outcome.caretWrong = true;
      outcome.note(u"caret wrong"_s,
                   u"%1, not %2"_s.arg(shown(captured->caretOffset)).arg(expected.caret));
    }
    if (captured->selection != expected.selection) {
      outcome.selectionWrong = true;
      outcome.note(u"selection wrong"_s,
                   u"%1, not %2"_s.arg(shown(captured->selection), shown(expected.selection)));
    }
  }
  if (application.exposed() && !outcome.viaBus) {
    outcome.note(u"marker road"_s, u"the field was not read on the accessibility bus"_s);
  }

  // Whoever serves it now (the other process, or Velto after putting it back).
  for (const auto& [type, bytes] : before) {
    const auto after = test::readClipboardOutside(type);
    if (after != bytes) {
      outcome.clipboardChanged = true;
      outcome.note(u"clipboard changed"_s,
                   u"%1: %2 bytes, were %3"_s.arg(type)
                       .arg(after ? QString::number(after->size()) : u"none"_s)
                       .arg(bytes.size()));
    }
  }
  owner.reset();
  xclip.reset();

  if (application.exposed()) {
    checkFieldOnBus(expected, outcome);
  } else if (editorBefore) {
    checkEditor(*editorBefore, outcome);
  } else {
    probeField(expected, outcome);
  }
  outcome.log = log.lines();
  return outcome;
}

std::optional<WriteBackOutcome> CaptureCheck::writeBack(QString& setupError) {
  const Application& application = *application_;
  const test::FieldPreparation& fresh = test::kFieldPreparations[0];
  if (const auto failed = prepare(fresh)) {
    setupError = u"write-back: "_s + *failed;
    return std::nullopt;
  }
  const AttributedText edited = test::editedDocument();
  const qsizetype caret = edited.text().indexOf(u" line"_s);
  WriteBackOutcome outcome;
  Log::Capture log;
  storedFocus_.storeFocusedElement();
  const auto start = Clock::now();
  const auto written = test::await(target_.writeBack(clipboardItem(edited), caret));
  outcome.ms = msSince(start);
  outcome.log = log.lines();
  if (!written) {
    outcome.notDone = true;
    outcome.note = written.error().description();
    return outcome;
  }
  std::optional<AttributedText> rich;  // the field's content with its formatting
  if (application.exposed()) {
    std::optional<AccessibleFieldState> state;
    test::waitUntil(
        [&] { return (state = preparer_.stateOf(app_->pid())) && state->text == edited.text(); },
        2s);
    outcome.textWrong = !state || state->text != edited.text();
    outcome.caretWrong = !state || state->caret != caret;
    outcome.note = shown(state);
  } else if (application.ours()) {
    std::optional<test::TestEditor::State> state;
    test::waitUntil([&] { return (state = editor().state()) && state->text == edited.text(); }, 2s);
    outcome.textWrong = !state || state->text != edited.text();
    if (state) rich = formats::fromHtml(state->html);
    outcome.note = state ? shown(state->text) : u"the test editor did not answer"_s;
  } else {
    // Copied again until the copy shows it (an application's copy may land late).
    QString copied;
    test::waitUntil([&] { return (copied = fieldText()) == edited.text(); }, 2s);
    outcome.textWrong = copied != edited.text();
    outcome.note = shown(copied);
    // Its RTF first: AbiWord's HTML drops the space before a bold word and marks all of its
    // text bold (its RTF moves a space around an emoji instead: the words are found by name).
    if (const auto rtfBytes = clipboard_.read(u"text/rtf"_s)) {
      if (auto read = rtf::read(*rtfBytes)) rich = std::move(*read);
    }
    const auto html = rich ? std::nullopt : clipboard_.read(u"text/html"_s);
    if (html) rich = formats::fromHtml(formats::decodeHtml(*html));
  }
  if (application.rich && !outcome.textWrong) {
    const auto bold = [&](const QString& word) {
      const qsizetype at = rich ? rich->text().indexOf(word) : -1;
      return at >= 0 && rich->attributesAt(at).value(attr::bold).toBool();
    };
    const bool found =
        rich && rich->text().contains(u"edited"_s) && rich->text().contains(u"second"_s);
    outcome.formattingLost = !found || !bold(u"edited"_s) || bold(u"Grüße"_s) || bold(u"second"_s);
    if (outcome.formattingLost) {
      QString runs;
      if (rich) {
        for (const auto& run : rich->runs()) {
          runs += (run.attributes.value(attr::bold).toBool() ? u"[b]"_s : u"[ ]"_s) +
                  shown(rich->text().mid(run.start, run.length));
        }
      }
      outcome.note = rich ? u"the field's copy: "_s + runs : u"the field's copy is not rich"_s;
    }
  }
  return outcome;
}

// The field's text as the application holds it: a browser's rich field's as its copy's HTML
// reads (its plain text has a blank line between paragraphs), else its copy's plain text.
QString CaptureCheck::fieldText() {
  if (!application_->paragraphPage()) return preparer_.copiedText();
  const auto html = preparer_.copiedHtml();
  return html ? formats::toPlainText(*html) : QString();
}

void CaptureCheck::checkFieldOnBus(const test::ExpectedField& expected, Outcome& outcome) {
  const auto state = preparer_.stateOf(app_->pid());
  if (!state) {
    outcome.fieldUnread = true;
    outcome.note(u"field unread"_s, u"the accessibility bus did not give it"_s);
    return;
  }
  outcome.fieldTextChanged = state->text != expected.text;
  outcome.fieldCaretChanged = state->caret != expected.caret;
  outcome.fieldSelectionChanged = state->selection != expected.selection;
  if (outcome.fieldTextChanged || outcome.fieldCaretChanged || outcome.fieldSelectionChanged) {
    outcome.note(u"field changed"_s, shown(state) + u", was left "_s +
                                         shown(AccessibleFieldState{expected.text, expected.caret,
                                                                    expected.selection}));
  }
}

void CaptureCheck::checkEditor(const test::TestEditor::State& before, Outcome& outcome) {
  const auto after = editor().state();
  if (!after) {
    outcome.fieldUnread = true;
    outcome.note(u"field unread"_s, u"the test editor did not answer"_s);
    return;
  }
  outcome.fieldTextChanged = after->text != before.text || after->html != before.html;
  outcome.fieldCaretChanged = after->caret != before.caret;
  outcome.fieldSelectionChanged = after->anchor - after->caret != before.anchor - before.caret;
  if (outcome.fieldTextChanged || outcome.fieldCaretChanged || outcome.fieldSelectionChanged) {
    outcome.note(u"field changed"_s,
                 u"%1 caret %2 anchor %3, was caret %4 anchor %5"_s.arg(shown(after->text))
                     .arg(after->caret)
                     .arg(after->anchor)
                     .arg(before.caret)
                     .arg(before.anchor));
  }
}

// A field the bus does not show tells neither text nor caret: a digit typed next goes in at
// the caret, or replaces the selection. When the copy then differs, the digit is undone and the
// text read again, to tell a changed text from a moved caret or a lost selection.
void CaptureCheck::probeField(const test::ExpectedField& expected, Outcome& outcome) {
  test::typeChord({}, kProbeKey);
  const QString probed = fieldText();
  if (probed == expected.withKeyTyped(kProbe)) return;
  test::typeChord({XK_Control_L}, XK_z);
  const QString text = fieldText();
  if (text != expected.text) {
    outcome.fieldTextChanged = true;
    outcome.note(u"field changed"_s, u"text "_s + shown(text));
  } else if (expected.selection) {
    outcome.fieldSelectionChanged = true;
    outcome.note(u"field changed"_s, u"a digit typed next gives "_s + shown(probed));
  } else {
    outcome.fieldCaretChanged = true;
    outcome.note(u"field changed"_s, u"a digit typed next gives "_s + shown(probed));
  }
}

}  // namespace velto::bench
