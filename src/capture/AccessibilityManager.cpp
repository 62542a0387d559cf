#include "capture/AccessibilityManager.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QTextBoundaryFinder>
#include <QtConcurrent>

#include "capture/CaptureError.h"
#include "capture/DesktopOperation.h"
#include "capture/DrivableWindow.h"
#include "capture/FieldText.h"
#include "capture/Keystroke.h"
#include "core/AttributedTextFormats.h"
#include "core/Log.h"
#include "core/Rtf.h"
#include "platform/AccessibilityBus.h"
#include "platform/FocusProbe.h"

namespace velto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kRtf = u"text/rtf"_s;
const QString kHtml = u"text/html"_s;
const QString kPlain = u"text/plain"_s;
const QByteArray kMarkerUtf8 = AccessibilityManager::kMarker.toUtf8();
const QString kAllCalled = u"🔵 AccessibilityManager: getNSAttributedStringAll called"_s;
const QString kWithCursorCalled =
    u"🔵 AccessibilityManager: getNSAttributedStringAllWithCursor called"_s;
const QString kUndoMarker = u"🔍 Undoing marker insertion"_s;
const QString kUndoOwnCopy = u"🔍 Undoing the paste of the field's own copy"_s;
// How long a window sent back to the front may take to become active.
constexpr auto kActivationWait = 500ms;
// The longest waits for the application's paste of the marker and for its copy: a slow
// application gets the time the fixed pauses between the keys used to give it.
constexpr auto kFetchWait = 500ms;
constexpr auto kCopyWait = 400ms;
// A paste may read the clipboard in several requests (a browser asks for the targets and the
// text twice, the last ~30 ms after the first): the marker stays on offer until the application
// has asked for nothing for this long.
constexpr auto kPasteQuiet = 80ms;
constexpr auto kPasteReadWait = 500ms;
// How long after a copy another may still follow it (a browser's earlier copy landing first),
// and how many such copies are waited for at most.
constexpr auto kCopyQuiet = 50ms;
constexpr int kCopyBurst = 4;
// How long the user's clipboard, put back after the marker's copies, is watched for a copy that
// still comes.
constexpr auto kRestoreWatch = 250ms;
// How long a copy that missed its wait may still come and take the clipboard from the user's;
// the copy of the field with the marker is waited for as long, since only it tells whether the
// marker is in the field.
constexpr auto kLateCopyWait = 5000ms;
// The longest selection that an undo dropped which is selected again with the arrows.
constexpr int kReselectLimit = 400;

// Runs `work` on a worker thread and resumes with its result. A copy's text is read there:
// decoding, converting and comparing megabytes would hold the event loop for as long (Qt's HTML
// reader takes seconds; QTextDocument is reentrant, and a document made on the worker touches no
// fonts or pixmaps until it is laid out).
template <class Work>
QCoro::Task<std::invoke_result_t<Work&>> onWorker(Work work) {
  using Value = std::invoke_result_t<Work&>;
  QFuture<Value> running = QtConcurrent::run(std::move(work));
  Value value = co_await running;
  co_return value;
}

// A copy's HTML as the capture reads it.
struct CopiedHtml {
  std::optional<AttributedText> text;
  std::optional<formats::HtmlRefusal> refusal;  // why it was not read
  // Its text, or where it was not read its source, holds the marker (looked for on request).
  bool showsMarker = false;
};

// On the worker.
CopiedHtml readHtml(const QByteArray& bytes, bool findMarker) {
  CopiedHtml html;
  auto text = formats::fromHtmlWithinBounds(bytes);
  if (text) {
    html.showsMarker = text->text().contains(AccessibilityManager::kMarker);
    html.text = std::move(*text);
  } else {
    html.refusal = text.error();
    html.showsMarker =
        findMarker && formats::decodeHtml(bytes).contains(AccessibilityManager::kMarker);
  }
  return html;
}

QString refusalLine(formats::HtmlRefusal refusal, bool plainOnOffer) {
  QString line = u"⚠️ AccessibilityManager: The copy's HTML "_s;
  switch (refusal) {
    case formats::HtmlRefusal::tooLarge:
      line += u"is too large"_s;
      break;
    case formats::HtmlRefusal::tooDeep:
      line += u"is nested too deeply"_s;
      break;
    case formats::HtmlRefusal::tooManyImages:
      line += u"holds too many images"_s;
      break;
  }
  return line + (plainOnOffer ? u"; reading the plain text"_s : u"; no plain text is on offer"_s);
}

// Whether any text form on offer shows the marker: evidence that its paste landed. On the worker.
bool offersMarker(const ClipboardContents& offered) {
  const QStringView marker = AccessibilityManager::kMarker;
  for (const ClipboardRepresentation& representation : offered.representations) {
    const QString& type = representation.first;
    const QByteArray& bytes = representation.second;
    if (type.startsWith(kPlain) && QString::fromUtf8(bytes).contains(marker)) return true;
    if (type == kHtml && readHtml(bytes, true).showsMarker) return true;
    if (type == kRtf || type == u"application/rtf"_s) {
      auto text = rtf::read(bytes);
      if (text && text->text().contains(marker)) return true;
    }
  }
  return false;
}

// The text on the clipboard, ready for a paste; false when the desktop refused it.
bool writeForPaste(Clipboard& clipboard, const QString& text) {
  Log::write(u"🔵 AccessibilityManager: insertText called with: "_s + text);
  const bool written = clipboard.writeText(text);
  if (!written) Log::write(u"🔴 AccessibilityManager: Unable to set string in pasteboard"_s);
  return written;
}

QCoro::Task<bool> sendPaste(KeySender& keys) {
  const bool pasted = co_await strokeShortcut(keys, Shortcut::paste, 0ms, 0ms);
  if (!pasted) Log::write(u"🔴 AccessibilityManager: Unable to get Keydown KeyUp events"_s);
  co_return pasted;
}

// The number of characters (graphemes) between two offsets of the text.
qsizetype charactersBetween(const QString& text, qsizetype from, qsizetype to) {
  const qsizetype start = std::min(from, to);
  const QString part = text.mid(start, std::max(from, to) - start);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, part);
  qsizetype characters = 0;
  while (graphemes.toNextBoundary() > 0)
    ++characters;
  return characters;
}

// Whether what a copy in the field put on the clipboard holds anything a paste would insert.
bool holdsContent(const Clipboard& clipboard) {
  const auto text = clipboard.readTextBytes();
  return text ? !text->isEmpty() : !clipboard.formats().isEmpty();
}

}  // namespace

AccessibilityManager::AccessibilityManager(Clipboard& clipboard, KeySender& keys, FocusProbe& focus,
                                           QStringList excludedWindowClasses, AccessibilityBus* bus)
    : clipboard_(clipboard),
      keys_(keys),
      focus_(focus),
      excludedWindowClasses_(std::move(excludedWindowClasses)),
      bus_(bus) {}

bool AccessibilityManager::focusIsDrivable() {
  const auto element = focus_.focusedElement();
  if (element && isDrivableWindow(*element, focus_, excludedWindowClasses_)) return true;
  Log::write(u"⚠️ AccessibilityManager: No focused field that Velto may type into"_s);
  return false;
}

AccessibilityManager::CopiedForms AccessibilityManager::readCopiedForms() const {
  return CopiedForms{clipboard_.readTextBytes(), clipboard_.read(kRtf), clipboard_.read(kHtml)};
}

// The first rich form on offer that agrees with the plain text on offer decides (asFieldText:
// as the application writes its plain text, a browser a blank line between paragraphs), counted
// in the field's own text; where none does (a word processor that writes its own RTF wrongly),
// the plain text's characters are trusted. RTF that cannot be read, and HTML past the bounds of
// formats::fromHtmlWithinBounds, are passed over. On the worker: every form is decoded here, the
// plain text too.
std::optional<AttributedText> AccessibilityManager::readCopiedText(const CopiedForms& forms,
                                                                   bool* formattingNotRead) {
  std::optional<QString> plain;
  if (forms.plain) plain = QString::fromUtf8(*forms.plain);
  const auto asField = [&plain](AttributedText text) -> std::optional<AttributedText> {
    if (!plain) return text;
    return asFieldText(std::move(text), *plain);
  };
  if (forms.rtf) {
    auto text = rtf::read(*forms.rtf);
    if (!text) {
      Log::write(u"❌ AccessibilityManager: The copy's RTF could not be read"_s);
    } else if (auto field = asField(std::move(*text))) {
      Log::write(u"✅ Got NSAttributedString from RTF data"_s);
      return field;
    } else {
      Log::write(u"⚠️ AccessibilityManager: The copy's RTF and plain text disagree"_s);
    }
  }
  if (forms.html) {
    CopiedHtml html = readHtml(*forms.html, false);
    if (html.refusal) {
      Log::write(refusalLine(*html.refusal, plain.has_value()));
    } else if (auto field = asField(std::move(*html.text))) {
      Log::write(u"✅ Got NSAttributedString from HTML data"_s);
      return field;
    } else {
      Log::write(u"⚠️ AccessibilityManager: The copy's HTML and plain text disagree"_s);
    }
  }
  if (plain) {
    Log::write(u"✅ Got NSAttributedString from plain text"_s);
    if (formattingNotRead) *formattingNotRead = forms.rtf || forms.html;
    return formats::fromPlainText(*plain);
  }
  return std::nullopt;
}

// The marker on the clipboard, then the paste. The application must fetch the marker from us
// before the clipboard changes again, or its paste fails (and a Qt application whose paste
// source changed under it crashed); the port reports the application's fetch (not a clipboard
// manager's), and a paste that never comes costs half a second.
//
// With copyFirst a copy goes out just before the paste. Keys are handled in the order they
// come: a field with nothing selected copies nothing and then fetches the marker from us, which
// shows its selection was empty. A field with a selection (or an editor that copies the caret's
// line when nothing is selected) takes the clipboard with the copy and pastes its own copy back.
QCoro::Task<AccessibilityManager::MarkerPaste> AccessibilityManager::pasteMarker(bool copyFirst) {
  if (!writeForPaste(clipboard_, kMarker.toString())) {
    noteFailure(CaptureError::Kind::clipboardRefused);
    co_return MarkerPaste::notWritten;
  }
  const quint64 owners = clipboard_.ownerChanges();
  if (copyFirst) {
    Log::write(u"🔍 Copying the selection, if any, with Cmd+C"_s);
    const bool copied = co_await strokeShortcut(keys_, Shortcut::copy, 0ms, 0ms);
    if (!copied) {
      Log::write(u"❌ Failed to create Cmd+C events"_s);
      noteFailure(CaptureError::Kind::keysRefused);
      co_return MarkerPaste::notSent;
    }
    if (!stillOnTarget()) co_return MarkerPaste::notSent;
  }
  const bool pasted = co_await sendPaste(keys_);
  if (!pasted) {
    noteFailure(CaptureError::Kind::keysRefused);
    co_return MarkerPaste::notSent;
  }
  const bool fetched = co_await clipboard_.awaitFetch(kFetchWait);
  // The paste may still be reading: the marker stays on offer until it is done.
  if (fetched) co_await clipboard_.awaitRequestsEnd(kPasteQuiet, kPasteReadWait);
  const bool fieldCopied = clipboard_.ownerChanges() > owners;
  if (fetched) {
    // A browser takes the clipboard with nothing on it for a copy of nothing, after its paste
    // has read the marker.
    const bool copiedSomething = fieldCopied && holdsContent(clipboard_);
    co_return copyFirst && !copiedSomething ? MarkerPaste::fetchedNothingSelected
                                            : MarkerPaste::fetched;
  }
  co_return fieldCopied ? MarkerPaste::fieldPastedItsCopy : MarkerPaste::notFetched;
}

// Keys are handled in the order they arrive, so select all and copy go out together and the
// copy's new clipboard owner shows that both have been handled. Whatever is on offer stays there
// until the copy replaces it: the marker's paste may still be reading it (a browser reads it three
// times, tens of milliseconds apart and more under load, and inserts what it read last), and the
// application copies only once its paste is done.
QCoro::Task<AccessibilityManager::Copy> AccessibilityManager::copyAll(CopyFor purpose) {
  const ClipboardContents saved = clipboard_.save();
  const quint64 owners = clipboard_.ownerChanges();

  Copy copy;
  Log::write(u"🔍 Selecting all text with Cmd+A"_s);
  if (!stillOnTarget()) co_return copy;
  const bool selected = co_await strokeShortcut(keys_, Shortcut::selectAll, 0ms, 0ms);
  if (!selected) {
    Log::write(u"❌ Failed to create Cmd+A events"_s);
    noteFailure(CaptureError::Kind::keysRefused);
    co_return copy;
  }
  Log::write(u"🔍 Copying with Cmd+C"_s);
  if (!stillOnTarget()) co_return copy;
  const bool copied = co_await strokeShortcut(keys_, Shortcut::copy, 0ms, 0ms);
  if (!copied) {
    Log::write(u"❌ Failed to create Cmd+C events"_s);
    noteFailure(CaptureError::Kind::keysRefused);
    co_return copy;
  }
  copy.sent = true;
  if (lateCopyOwners_) ++copiesSinceLate_;
  bool arrived = co_await clipboard_.awaitOwnerChange(owners, kCopyWait);
  if (!arrived && purpose == CopyFor::markedField) {
    // Until the copy comes nothing tells whether the marker is in the field, to be taken back.
    Log::write(
        u"⚠️ AccessibilityManager: The copy is late; waiting for it to show the marker"_s);
    const auto rest = kLateCopyWait - kCopyWait;
    arrived = co_await clipboard_.awaitOwnerChange(owners, rest);
  }
  // A browser copies on a later turn, so an earlier copy of its may land first: the last of a
  // burst is the one read.
  const bool aroundMarker = purpose != CopyFor::formatting;
  for (int more = 0; aroundMarker && arrived && more < kCopyBurst; ++more) {
    const quint64 seen = clipboard_.ownerChanges();
    const bool another = co_await clipboard_.awaitOwnerChange(seen, kCopyQuiet);
    if (!another) break;
  }
  if (!arrived) {
    Log::write(u"⚠️ AccessibilityManager: The copy did not arrive in time"_s);
    noteFailure(CaptureError::Kind::timedOut);
    copy.late = true;
    if (!lateCopyOwners_) {
      lateCopyOwners_ = owners;
      copiesSinceLate_ = 1;
    }
    co_return copy;
  }
  // The copy's bytes are taken now, and the clipboard goes back; they are read as text on the
  // worker (only the plain text's bytes are searched here for the marker's).
  CopiedForms forms = readCopiedForms();
  const QStringList offered = clipboard_.formats();
  copy.rich =
      offered.contains(kRtf) || offered.contains(u"application/rtf"_s) || offered.contains(kHtml);
  const bool plainShowsMarker =
      aroundMarker && forms.plain && forms.plain->contains(QByteArrayView(kMarkerUtf8));
  ClipboardContents everyForm;  // looked at for the marker when the chosen form does not show it
  if (aroundMarker && !plainShowsMarker) everyForm = clipboard_.save();
  clipboard_.restore(saved);
  const auto read = [forms = std::move(forms), everyForm = std::move(everyForm), aroundMarker,
                     plainShowsMarker] {
    Copy reading;
    reading.text = readCopiedText(forms, &reading.formattingNotRead);
    const qsizetype at = reading.text && aroundMarker ? reading.text->text().indexOf(kMarker) : -1;
    if (at >= 0) reading.markerAt = at;
    reading.showsMarker = aroundMarker && (plainShowsMarker || at >= 0 || offersMarker(everyForm));
    return reading;
  };
  const Copy reading = co_await onWorker(read);
  copy.text = reading.text;
  copy.formattingNotRead = reading.formattingNotRead;
  copy.markerAt = reading.markerAt;
  copy.showsMarker = reading.showsMarker;
  co_return copy;
}

// Puts the user's clipboard back, and keeps it over a copy of the field's that missed its wait
// and is still to come, or, for `watch`, over any copy of the target application's in that time
// (a browser's copies land on later turns, the one of a select all now and then after the copy
// it was waited for): the user's clipboard is the last word. The clipboard keeps it (the capture
// does not wait for a copy that may never come); a copy of another application's, or Velto's own
// next write, ends the keep.
void AccessibilityManager::keepRestored(const ClipboardContents& user,
                                        std::chrono::milliseconds watch) {
  clipboard_.restore(user);
  const std::optional<quint64> late = std::exchange(lateCopyOwners_, std::nullopt);
  const int copies = std::exchange(copiesSinceLate_, 0);
  // The copies that came after their wait, before now, were put back over just now.
  const qsizetype came = late ? qsizetype(clipboard_.ownerChanges() - *late) : 0;
  const int stillToCome = std::max(0, copies - int(came));
  if (came > 0) {
    Log::write(u"⚠️ AccessibilityManager: A late copy took the clipboard; putting it back"_s);
  }
  if (stillToCome == 0 && watch <= 0ms) return;
  if (stillToCome > 0) {
    Log::write(
        u"⚠️ AccessibilityManager: A copy is still to come; keeping the user's clipboard over it"_s);
  }
  quint64 window = target_.value_or(0);
  if (!window) {
    const auto element = focus_.focusedElement();
    if (element) window = element->window;
  }
  clipboard_.keepAgainstLateCopy(user, window, std::max(stillToCome, 1),
                                 stillToCome > 0 ? kLateCopyWait : watch);
}

// Left undone, a paste of ours stays in the user's text. A press that could not be made sent
// nothing, so one more try cannot undo twice.
QCoro::Task<bool> AccessibilityManager::undoPaste(QString line) {
  Log::write(line);
  const bool onTarget = co_await backOnTarget();
  if (!onTarget) co_return false;
  bool undone = co_await strokeShortcut(keys_, Shortcut::undo, 0ms, 0ms);
  if (!undone) {
    co_await QCoro::sleepFor(30ms);
    undone = co_await strokeShortcut(keys_, Shortcut::undo, 0ms, 0ms);
  }
  Log::write(undone ? u"✅ Undo command sent"_s : u"❌ Failed to create undo events"_s);
  if (!undone) noteFailure(CaptureError::Kind::keysRefused);
  co_return undone;
}

QCoro::Task<std::optional<AttributedText>> AccessibilityManager::getNSAttributedStringAll() {
  Log::write(kAllCalled);
  const auto operation = DesktopOperation::begin();
  if (!operation) {
    Log::write(u"⚠️ AccessibilityManager: Another desktop operation is running"_s);
    co_return std::nullopt;
  }
  if (!focusIsDrivable()) {
    co_return std::nullopt;
  }
  const Copy copy = co_await copyAll();
  co_return copy.text;
}

QCoro::Task<AccessibilityManager::Capture> AccessibilityManager::captureField() {
  if (bus_) {
    const std::optional<Capture> read = co_await captureThroughBus();
    if (read) co_return *read;
  }
  co_return co_await captureAroundMarker();
}

// Nothing is typed into a field the bus shows: its text, caret and selection are read there.
// A select all and copy brings the formatting (not for a browser's plain text field, nor when
// the bus's selection is not one the caret ends, as a browser tells it after an emoji, since
// it could not be put back); then the caret and selection go back through the bus.
QCoro::Task<std::optional<AccessibilityManager::Capture>>
AccessibilityManager::captureThroughBus() {
  const auto element = focus_.focusedElement();
  if (!element || element->pid <= 0) co_return std::nullopt;
  const auto field = co_await bus_->focusedField(element->pid);
  if (!field) {
    Log::write(u"🔵 AccessibilityManager: The field is not exposed on the accessibility bus"_s);
    co_return std::nullopt;
  }
  // A browser's rich field shows its paragraphs as objects of their own, and an empty one as a
  // line break: its text is not on the bus.
  if (field->webRich) {
    Log::write(u"🔵 AccessibilityManager: A browser's rich field; reading it with the marker"_s);
    co_return std::nullopt;
  }
  const auto state = co_await bus_->read(*field);
  // An object's text that stands for embedded objects (a rich web field's paragraphs) is not the
  // field's text.
  if (!state || state->text.contains(QChar(0xFFFC))) {
    Log::write(
        u"⚠️ AccessibilityManager: The accessibility bus did not give the field's text"_s);
    co_return std::nullopt;
  }
  Log::write(u"✅ AccessibilityManager: Read the field through the accessibility bus"_s);
  Capture capture;
  capture.text = formats::fromPlainText(state->text);
  capture.caretOffset = state->caret;
  const auto& selection = state->selection;
  const bool caretEndsSelection = !selection || state->caret == selection->location ||
                                  state->caret == selection->location + selection->length;
  if (caretEndsSelection) capture.selection = selection;
  // An empty field has no formatting to copy (and its copy would never come), nor has a field
  // whose copy offered plain text only.
  const QString fieldKey = field->service + u' ' + field->path;
  if (field->plainText || state->text.isEmpty() || !caretEndsSelection ||
      plainFields_.contains(fieldKey) || !stillOnTarget()) {
    co_return capture;
  }

  Log::write(kAllCalled);
  const ClipboardContents user = clipboard_.save();
  const Copy copy = co_await copyAll(CopyFor::formatting);
  if (copy.text && !copy.rich) plainFields_.insert(fieldKey);
  const bool restored = co_await bus_->select(*field, state->caret, selection);
  if (!restored) {
    Log::write(
        u"⚠️ AccessibilityManager: Could not put the field's caret and selection back"_s);
  }
  keepRestored(user);
  if (copy.text && copy.text->length() == state->text.length()) {
    // The copy's characters are the field's (a browser's rich field shows its line breaks as
    // spaces on the bus); the bus's offsets hold for them.
    const auto compare = [copied = copy.text->text(), onBus = state->text] {
      return sameCharacters(copied, onBus);
    };
    const bool same = co_await onWorker(compare);
    if (!same) {
      Log::write(
          u"⚠️ AccessibilityManager: The bus's text differs from the copy's; reading the copy's"_s);
    }
    capture.text = copy.text;
    capture.formattingNotRead = copy.formattingNotRead;
  } else if (copy.text) {
    Log::write(
        u"⚠️ AccessibilityManager: The copy is not the field's text; keeping the plain text"_s);
    capture.formattingNotRead = copy.rich;
  }
  co_return capture;
}

// What the field copied before the marker's paste. Only its bytes are taken here; they are read
// on the worker (decodeSelection).
std::optional<AccessibilityManager::SelectionCopy> AccessibilityManager::readSelectionCopy() {
  CopiedForms forms = readCopiedForms();
  if (!forms.plain || forms.plain->isEmpty()) return std::nullopt;
  return SelectionCopy{QString(), {}, std::move(forms)};
}

// The selection's copy as the field holds it: formatted where a form agrees with its plain text,
// its paragraph breaks counted as the field's (one line feed, where a browser's plain text has a
// blank line), so that it compares with the marked copy.
QCoro::Task<> AccessibilityManager::decodeSelection(SelectionCopy& copy) {
  const CopiedForms forms = copy.forms;
  const auto read = [forms] { return readCopiedText(forms).value_or(AttributedText()); };
  copy.formatted = co_await onWorker(read);
  copy.text = copy.formatted.text();
}

// Whether the field's copy `copied` may have been the line of the caret at `at` in `text` (the
// field's text without the marker), as an editor copies it when nothing is selected.
bool AccessibilityManager::mayBeCaretLine(const QString& text, qsizetype at,
                                          const QString& copied) {
  const qsizetype lineStart = at == 0 ? 0 : text.lastIndexOf(u'\n', at - 1) + 1;
  const qsizetype newline = text.indexOf(u'\n', at);
  const qsizetype lineEnd = newline < 0 ? text.size() : newline + 1;
  const QString line = text.mid(lineStart, lineEnd - lineStart);
  const QString copiedLine = QString(copied).remove(u'\r');
  return copiedLine == line || copiedLine == line + u'\n';
}

// An editor whose undo of its paste over the selection left the caret at one end of it, nothing
// selected (AbiWord): after the marker's undo the field holds `text` with the caret at `at`, and
// the field's copy beside it. The copy's characters are selected again with Shift and the arrows
// (not past kReselectLimit of them) and copied: the range when that copy is the field's copy,
// which leaves the field as the user left it. Else the marker stood for the selection after all
// (its undo selected it again, and the text beside it is the same): the arrows go back the other
// way, which gives back the selection they changed, and nothing is returned.
QCoro::Task<std::optional<TextRange>> AccessibilityManager::selectCopyAgain(QString text,
                                                                            qsizetype at,
                                                                            QString copied) {
  const qsizetype length = copied.size();
  const bool before = at >= length && text.mid(at - length, length) == copied;
  if (!before && text.mid(at, length) != copied) co_return std::nullopt;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, copied);
  int characters = 0;
  while (graphemes.toNextBoundary() > 0)
    ++characters;
  if (characters == 0 || characters > kReselectLimit || !stillOnTarget()) co_return std::nullopt;
  const Shortcut arrow = before ? Shortcut::selectLeft : Shortcut::selectRight;
  const Shortcut back = before ? Shortcut::selectRight : Shortcut::selectLeft;
  int moved = 0;
  for (; moved < characters; ++moved) {
    const bool pressed = co_await strokeShortcut(keys_, arrow, 0ms, 0ms);
    if (!pressed) break;
  }
  bool same = false;
  const quint64 owners = clipboard_.ownerChanges();
  if (moved == characters && stillOnTarget()) {
    const bool copiedAgain = co_await strokeShortcut(keys_, Shortcut::copy, 0ms, 0ms);
    bool arrived = false;
    if (copiedAgain) arrived = co_await clipboard_.awaitOwnerChange(owners, kCopyWait);
    const auto read = arrived ? clipboard_.readText() : std::nullopt;
    same = read && QString(*read).remove(u'\r') == QString(copied).remove(u'\r');
  }
  if (same) co_return TextRange{before ? at - length : at, length};
  Log::write(
      u"🔍 AccessibilityManager: The text beside the marker is not the selection; moving back"_s);
  for (int i = 0; i < moved && stillOnTarget(); ++i) {
    const bool pressed = co_await strokeShortcut(keys_, back, 0ms, 0ms);
    if (!pressed) break;
  }
  co_return std::nullopt;
}

// After a marker's paste (`owners`: the clipboard's owners counted before it), the field selected
// and copied with the marker, the marker found and, where the copy showed it, undone.
QCoro::Task<AccessibilityManager::Marked> AccessibilityManager::copyMarked(MarkerPaste paste,
                                                                           quint64 owners) {
  Marked marked;
  Log::write(kAllCalled);
  // The marker may be in the field, pasted late by a slow application (LibreOffice's first paste
  // took half a second) when no fetch was seen in time: the copy, which the application makes
  // after its paste, is waited for, late or not.
  marked.copy = co_await copyAll(CopyFor::markedField);
  const Copy& copy = marked.copy;
  // A paste later than the wait for its fetch read the marker all the same when the copy shows it;
  // with no copy of the field's but that one, the copy in front of the paste copied nothing.
  if (paste == MarkerPaste::notFetched && copy.showsMarker &&
      clipboard_.ownerChanges() == owners + 1) {
    paste = MarkerPaste::fetchedNothingSelected;
  }
  if (copy.text) {
    if (copy.markerAt) {
      Log::write(u"✅ Found cursor position at: %1"_s.arg(*copy.markerAt));
    } else {
      Log::write(u"⚠️ Marker not found in text"_s);
    }
  }
  // Undo only what the field's copy showed there: otherwise the undo would take back the user's
  // own edit (an application may fetch the marker and not paste it, into an empty field say).
  // Only when the copy's keys could not be sent at all is the application's fetch the evidence.
  const bool fetched =
      paste == MarkerPaste::fetched || paste == MarkerPaste::fetchedNothingSelected;
  const bool landed = copy.showsMarker || (!copy.sent && fetched);
  marked.gone = true;
  if (landed) {
    marked.gone = co_await undoPaste(kUndoMarker);
  } else if (copy.late) {
    Log::write(
        u"⚠️ AccessibilityManager: No copy showed whether the marker landed; no undo sent"_s);
  } else {
    Log::write(u"⚠️ AccessibilityManager: The marker did not arrive; no undo sent"_s);
  }
  if (!marked.usable()) co_return marked;
  // The marked copy without its one marker (none after the first); made on the worker, as a text
  // of megabytes takes a while to copy.
  const auto unmark = [text = copy.text, at = copy.markerAt] {
    std::optional<AttributedText> unmarked;
    if (!text || !at || text->text().indexOf(kMarker, *at + 1) >= 0) return unmarked;
    unmarked = *text;
    unmarked->remove(*at, kMarker.size());
    return unmarked;
  };
  marked.unmarked = co_await onWorker(unmark);
  co_return marked;
}

// Whether the field's caret is at `at` in `text` with nothing selected: the character beside it
// is selected with Shift and an arrow and copied, and the arrow goes back (which also gives back a
// selection the arrow changed).
QCoro::Task<bool> AccessibilityManager::caretIsAt(QString text, qsizetype at) {
  if (text.isEmpty()) co_return true;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  graphemes.setPosition(at);
  const bool leftward = at > 0;
  const qsizetype other = leftward ? graphemes.toPreviousBoundary() : graphemes.toNextBoundary();
  if (other < 0 || !stillOnTarget()) co_return false;
  const QString beside = text.mid(std::min(at, other), std::abs(at - other));
  const Shortcut out = leftward ? Shortcut::selectLeft : Shortcut::selectRight;
  const Shortcut back = leftward ? Shortcut::selectRight : Shortcut::selectLeft;
  const bool selected = co_await strokeShortcut(keys_, out, 0ms, 0ms);
  if (!selected) co_return false;
  bool same = false;
  const quint64 owners = clipboard_.ownerChanges();
  if (stillOnTarget()) {
    const bool copied = co_await strokeShortcut(keys_, Shortcut::copy, 0ms, 0ms);
    bool arrived = false;
    if (copied) arrived = co_await clipboard_.awaitOwnerChange(owners, kCopyWait);
    const auto read = arrived ? clipboard_.readText() : std::nullopt;
    same = read && QString(*read).remove(u'\r') == beside;
  }
  if (stillOnTarget()) co_await strokeShortcut(keys_, back, 0ms, 0ms);
  co_return same;
}

// An editor that copies the caret's line when nothing is selected takes its caret to the line's
// start as it copies (KWrite), and its paste and undo of that line leave it there: the caret goes
// back from `from` to `to` with the arrows (one press a character, not past kReselectLimit) and
// is checked there by a copy.
QCoro::Task<bool> AccessibilityManager::putCaretBack(QString text, qsizetype from, qsizetype to) {
  const qsizetype characters = charactersBetween(text, from, to);
  if (characters > kReselectLimit) co_return false;
  if (characters > 0) {
    Log::write(u"🔍 AccessibilityManager: Putting the caret back where the marker found it"_s);
  }
  const Shortcut arrow = to > from ? Shortcut::right : Shortcut::left;
  for (qsizetype i = 0; i < characters; ++i) {
    if (!stillOnTarget()) co_return false;
    const bool pressed = co_await strokeShortcut(keys_, arrow, 0ms, 0ms);
    if (!pressed) co_return false;
  }
  const bool there = co_await caretIsAt(text, to);
  co_return there;
}

// Whether the field has the range of its text selected: a copy of the selection shows it. Where
// it shows the whole text instead, false; where no copy comes, true (nothing tells otherwise).
QCoro::Task<bool> AccessibilityManager::selectionIsKept(QString text, TextRange range) {
  const quint64 owners = clipboard_.ownerChanges();
  if (!stillOnTarget()) co_return true;
  const bool copied = co_await strokeShortcut(keys_, Shortcut::copy, 0ms, 0ms);
  bool arrived = false;
  if (copied) arrived = co_await clipboard_.awaitOwnerChange(owners, kCopyWait);
  const auto read = arrived ? clipboard_.readText() : std::nullopt;
  if (!read) co_return true;
  const QString shown = QString(*read).remove(u'\r');
  co_return shown == text.mid(range.location, range.length) || shown != text;
}

// From the field's text all selected, the range is selected with the arrows (the arrow left
// ends the selection at its start; not past kReselectLimit presses for each part) and checked by
// a copy.
QCoro::Task<bool> AccessibilityManager::selectByKeys(QString text, qsizetype start,
                                                     qsizetype length) {
  const qsizetype before = charactersBetween(text, 0, start);
  const qsizetype inside = charactersBetween(text, start, start + length);
  if (before > kReselectLimit || inside > kReselectLimit) co_return false;
  QList<Shortcut> presses{Shortcut::left};
  for (qsizetype i = 0; i < before; ++i)
    presses << Shortcut::right;
  for (qsizetype i = 0; i < inside; ++i)
    presses << Shortcut::selectRight;
  for (const Shortcut press : presses) {
    if (!stillOnTarget()) co_return false;
    const bool pressed = co_await strokeShortcut(keys_, press, 0ms, 0ms);
    if (!pressed) co_return false;
  }
  const quint64 owners = clipboard_.ownerChanges();
  if (!stillOnTarget()) co_return false;
  const bool copied = co_await strokeShortcut(keys_, Shortcut::copy, 0ms, 0ms);
  bool arrived = false;
  if (copied) arrived = co_await clipboard_.awaitOwnerChange(owners, kCopyWait);
  const auto read = arrived ? clipboard_.readText() : std::nullopt;
  co_return read&& QString(*read).remove(u'\r') == text.mid(start, length);
}

QCoro::Task<AccessibilityManager::Capture> AccessibilityManager::captureAroundMarker() {
  Capture capture;
  const ClipboardContents user = clipboard_.save();
  Log::write(u"🔍 Inserting cursor marker"_s);
  if (!stillOnTarget()) co_return capture;

  // First the marker alone, before any copy in the field: it finds the caret (or the selection it
  // replaces) where the user left it. An editor that copies the caret's line when nothing is
  // selected takes its caret to the line's start as it copies.
  quint64 owners = clipboard_.ownerChanges();
  MarkerPaste paste = co_await pasteMarker(false);
  // Refused, the clipboard still holds the user's content, or a newer copy that putting the saved
  // one back would lose.
  if (paste == MarkerPaste::notWritten) co_return capture;
  if (paste == MarkerPaste::notSent) {
    keepRestored(user);
    co_return capture;
  }
  const Marked first = co_await copyMarked(paste, owners);
  const auto watch = first.copy.sent ? kRestoreWatch : 0ms;
  capture.caretOffset = first.copy.markerAt;
  // After a key that could not be sent nothing more goes to the field: a copy would select all
  // of it, or read the marker as the user's text. Nor after a copy that never came, which left
  // unknown whether the field holds the marker.
  if (!first.usable()) {
    keepRestored(user, watch);
    co_return capture;
  }
  // Every text read below is a copy of the same field: the first tells whether its formatting
  // could be read.
  capture.formattingNotRead = first.copy.formattingNotRead;
  if (!first.unmarked) {
    if (first.copy.markerAt) {
      // The field already held the marker: read again, the earlier marker taken for the caret.
      Log::write(kAllCalled);
      const Copy again = co_await copyAll();
      capture.text = again.text;
      capture.formattingNotRead = again.formattingNotRead;
    } else {
      // The marker did not land: the copy is the field's text, its caret unknown.
      capture.text = first.copy.text;
    }
    keepRestored(user, watch);
    co_return capture;
  }
  const qsizetype caret = *first.copy.markerAt;
  const AttributedText text = *first.unmarked;

  // Then whether the marker replaced a selection: a copy goes out just before a second paste. With
  // nothing selected it copies nothing and the marker goes in at the caret again; a selection,
  // which the undo selected again, goes into the clipboard and comes back with the paste.
  Log::write(u"🔍 Inserting cursor marker"_s);
  if (!stillOnTarget()) {
    keepRestored(user, watch);
    co_return capture;
  }
  owners = clipboard_.ownerChanges();
  paste = co_await pasteMarker(true);
  if (paste == MarkerPaste::notWritten || paste == MarkerPaste::notSent) {
    capture.caretOffset.reset();
    keepRestored(user, watch);
    co_return capture;
  }

  if (paste == MarkerPaste::fieldPastedItsCopy) {
    std::optional<SelectionCopy> selection = readSelectionCopy();
    bool pastedContent = holdsContent(clipboard_);
    if (!selection && !pastedContent) {
      // An application busy with its paste may not answer in time (LibreOffice, whose clipboard
      // runs on a thread of its own, now and then): its copy, which it pasted, is asked for again.
      Log::write(
          u"⚠️ AccessibilityManager: The field's copy did not come; asking for it again"_s);
      selection = readSelectionCopy();
      pastedContent = holdsContent(clipboard_);
    }
    if (selection) co_await decodeSelection(*selection);
    const bool mayBeLine = selection && mayBeCaretLine(text.text(), caret, selection->text);
    // The marker goes on the clipboard before the undo: an application whose clipboard runs on a
    // thread of its own (LibreOffice) learns that it no longer owns the clipboard while it
    // handles the undo, and does not paste its own copy once more, nor leave its clipboard stuck.
    bool undone = writeForPaste(clipboard_, kMarker.toString());
    if (!undone) noteFailure(CaptureError::Kind::clipboardRefused);
    if (undone && pastedContent) undone = co_await undoPaste(kUndoOwnCopy);
    if (!undone) {
      capture.caretOffset.reset();
      keepRestored(user, watch);
      co_return capture;
    }
    if (!selection) {
      // It copied no text (nothing a paste would insert, or nothing that could be read).
      if (pastedContent) {
        co_await readWhereUnsure(capture);
      } else {
        capture.text = text;
      }
      keepRestored(user, watch);
      co_return capture;
    }
    const SelectionCopy copied = *selection;
    if (!mayBeLine) {
      // The marker replaced the selection, and its undo selected it again: the field's own copy
      // goes in at the marker, and the field is left as it was, which a copy checks. (Chromium's
      // rich field now and then was left all selected: the selection goes back by keys.)
      capture.text = co_await withSelection(text, caret, copied);
      capture.selection = TextRange{caret, capture.text->length() - text.length()};
      const QString whole = capture.text->text();
      const bool kept = co_await selectionIsKept(whole, *capture.selection);
      if (!kept) {
        Log::write(u"⚠️ AccessibilityManager: The undo did not select the selection again"_s);
        const bool selected = co_await selectByKeys(whole, caret, capture.selection->length);
        if (!selected) capture.selection.reset();
      }
      Log::write(
          u"✅ AccessibilityManager: The marker stood for the selection; the text is the marked copy"_s);
      keepRestored(user, watch);
      co_return capture;
    }
    // The copy may have been the caret's line, nothing selected (and the caret may have gone to
    // the line's start with it), or a selection of a whole line: a marker shows where the caret
    // is now.
    Log::write(u"🔍 Inserting cursor marker"_s);
    if (!stillOnTarget()) {
      keepRestored(user, watch);
      co_return capture;
    }
    owners = clipboard_.ownerChanges();
    paste = co_await pasteMarker(false);
    if (paste == MarkerPaste::notWritten || paste == MarkerPaste::notSent) {
      capture.caretOffset.reset();
      keepRestored(user, watch);
      co_return capture;
    }
    const Marked line = co_await copyMarked(paste, owners);
    if (!line.usable()) {
      capture.caretOffset.reset();
      keepRestored(user, watch);
      co_return capture;
    }
    if (line.unmarked && line.unmarked->text() == text.text()) {
      const qsizetype now = *line.copy.markerAt;
      const QString plain = text.text();
      const bool back = co_await putCaretBack(plain, now, caret);
      if (back) {
        capture.text = text;
        Log::write(u"✅ AccessibilityManager: The copy was the caret's line; nothing is selected"_s);
      } else if (now == caret) {
        // Not the caret there: the whole line was selected, and the marker stood for it.
        capture.text = co_await withSelection(text, caret, copied);
        capture.selection = TextRange{caret, capture.text->length() - text.length()};
      }
    }
    if (!capture.text) co_await readWhereUnsure(capture);
    keepRestored(user, watch);
    co_return capture;
  }

  // Nothing copied before the paste: the marker went in at the caret once more.
  const Marked second = co_await copyMarked(paste, owners);
  if (!second.usable()) {
    capture.caretOffset.reset();
    keepRestored(user, watch);
    co_return capture;
  }
  if (!second.copy.markerAt && second.copy.text) {
    // A browser copies on a later turn and its paste inserts what it read last: the field's copy
    // of its selection, not the marker, went back in, and the copy left all of it selected. The
    // text is that copy; the selection, where the first marker stood, goes back by keys.
    const QString now = second.copy.text->text();
    const QString& before = text.text();
    const qsizetype added = now.size() - before.size();
    if (added > 0 && now.left(caret) == before.left(caret) &&
        QStringView(now).mid(caret + added) == QStringView(before).mid(caret)) {
      capture.text = second.copy.text;
      const bool selected = co_await selectByKeys(now, caret, added);
      if (selected) {
        capture.selection = TextRange{caret, added};
        Log::write(
            u"✅ AccessibilityManager: The field pasted its selection back; selected it again"_s);
      }
      keepRestored(user, watch);
      co_return capture;
    }
  }
  if (second.unmarked) {
    const QString& before = text.text();
    const QString& now = second.unmarked->text();
    const qsizetype at = *second.copy.markerAt;
    const qsizetype added = now.size() - before.size();
    if (now == before) {
      // Nothing was selected: the text is the marked copy; the caret goes back where the first
      // marker found it, where the undo did not leave it.
      capture.text = text;
      if (at != caret) {
        const bool back = co_await putCaretBack(before, at, caret);
        if (!back) Log::write(u"⚠️ AccessibilityManager: Could not put the caret back"_s);
      }
    } else if (added > 0 && at == caret + added && now.left(caret) == before.left(caret) &&
               QStringView(now).mid(at) == QStringView(before).mid(caret)) {
      // The undo of the first marker gave back the selection it replaced without selecting it,
      // the caret after it (AbiWord): the second marker went in after it. Its characters are
      // selected again with Shift and the arrows and checked by a copy.
      capture.text = second.unmarked;
      const QString selected = now.mid(caret, added);
      const auto reselected = co_await selectCopyAgain(now, at, selected);
      if (reselected) {
        capture.selection = reselected;
        Log::write(u"✅ AccessibilityManager: The undo dropped the selection; selected it again"_s);
      } else {
        capture.caretOffset = at;
      }
    }
  }
  if (!capture.text) co_await readWhereUnsure(capture);
  keepRestored(user, watch);
  co_return capture;
}

// The marked copies did not agree on what the field holds: it is selected and copied once more,
// which leaves its text selected.
QCoro::Task<> AccessibilityManager::readWhereUnsure(Capture& capture) {
  Log::write(kAllCalled);
  const Copy result = co_await copyAll();
  capture.text = result.text;
  capture.formattingNotRead = result.formattingNotRead;
  capture.selection.reset();
  if (!capture.text || !capture.caretOffset || *capture.caretOffset > capture.text->length()) {
    capture.caretOffset.reset();
  }
}

// The field's text without the selection the marker stood for, and the field's copy of it put in
// at the marker (formatted, where a form with its characters was on offer).
QCoro::Task<AttributedText> AccessibilityManager::withSelection(AttributedText text, qsizetype at,
                                                                SelectionCopy copied) {
  const AttributedText formatted = copied.formatted;
  const auto insert = [text = std::move(text), at, formatted]() mutable {
    text.insert(at, formatted);
    return text;
  };
  AttributedText whole = co_await onWorker(insert);
  co_return whole;
}

QCoro::Task<AccessibilityManager::Capture>
AccessibilityManager::getNSAttributedStringAllWithCursor() {
  Log::write(kWithCursorCalled);
  Capture capture;
  const auto operation = DesktopOperation::begin();
  if (!operation) {
    Log::write(u"⚠️ AccessibilityManager: Another desktop operation is running"_s);
  } else if (focusIsDrivable()) {
    capture = co_await captureField();
  }
  logResult(capture);
  co_return capture;
}

QCoro::Task<Result<AccessibilityManager::Capture>> AccessibilityManager::captureWindow(
    quint64 window) {
  Log::write(kWithCursorCalled);
  target_ = window;
  targetLost_ = false;
  failure_.reset();
  const Capture capture = co_await captureField();
  target_.reset();
  logResult(capture);
  if (targetLost_) co_return fail(CaptureError{CaptureError::Kind::windowChanged});
  if (!capture.text && failure_) co_return fail(CaptureError{*failure_});
  co_return capture;
}

void AccessibilityManager::noteFailure(CaptureError::Kind kind) {
  if (!failure_) failure_ = kind;
}

bool AccessibilityManager::stillOnTarget() {
  if (targetLost_) return false;
  if (!target_ || isActiveWindow(focus_, *target_)) return true;
  Log::write(u"⚠️ AccessibilityManager: Another window came to the front; stopping"_s);
  targetLost_ = true;
  return false;
}

// With the marker in the field, a window that took over is sent back once: the undo must reach
// the field the marker went into.
QCoro::Task<bool> AccessibilityManager::backOnTarget() {
  if (!target_ || isActiveWindow(focus_, *target_)) co_return true;
  const quint64 window = *target_;
  bool back = false;
  if (focus_.activate(window)) back = co_await focus_.awaitActive(window, kActivationWait);
  if (!back) {
    Log::write(u"⚠️ AccessibilityManager: Another window came to the front; stopping"_s);
    targetLost_ = true;
  }
  co_return back;
}

void AccessibilityManager::logResult(const Capture& capture) {
  Log::write(u"🔵 Returning NSAttributedString (length: %1) with cursor position: %2"_s
                 .arg(capture.text ? capture.text->length() : 0)
                 .arg(capture.caretOffset.value_or(-1)));
}

}  // namespace velto
