/*
 * Simulates a desktop for tests, acting as key sender, focus probe, permission probe and
 * accessibility bus over a list of text-field windows and a MemoryClipboard. press() routes a
 * shortcut to the focused field, and handle() either edits its text, caret and selection at once
 * or schedules copies, pastes and PRIMARY takes as QTimer single shots parented to timers_.
 * Per-field state lives in maps keyed by the field's pointer: undo and redo snapshots, typing-join
 * state, the last own copy, and the keys queued behind a paste that has not landed. awaitActive
 * and awaitHandled rest on EventWaits that are rechecked after focus changes and after delayed
 * work finishes. Clipboard events are reported through later(), so eventDelay_ can postpone or
 * suppress them.
 */
#include "platform/sim/SimDesktop.h"

#include <QTimer>
#include <map>

#include "core/AttributedTextFormats.h"
#include "core/Rtf.h"
#include "platform/sim/MemoryClipboard.h"

namespace velto {

using namespace Qt::StringLiterals;

SimDesktop::SimDesktop(MemoryClipboard& clipboard) : clipboard_(clipboard) {}

SimDesktop::~SimDesktop() = default;

// Window ids count up from nextWindow_. Fields are held by unique_ptr, so the returned reference
// and the raw pointers used as map keys stay valid for the desktop's life.
SimTextField& SimDesktop::open(const QString& windowClass, const AttributedText& text,
                               qsizetype caret) {
  auto field = std::make_unique<SimTextField>();
  field->window = nextWindow_++;
  // The pid is 4000 plus the number of fields already open: the first field gets 4000, the second
  // 4001.
  field->pid = 4000 + static_cast<qint64>(fields_.size());
  field->windowClass = windowClass;
  field->windowInstance = windowClass.toLower();
  field->text = text;
  field->caret = caret;
  fields_.push_back(std::move(field));
  focus(fields_.back().get());
  return *fields_.back();
}

void SimDesktop::focus(SimTextField* field) {
  focused_ = field;
  // A focus change can satisfy a pending awaitActive, so those waits are rechecked at once.
  activeWaits_.check();
}

// No delay drops the action. Zero or less runs it synchronously inside the caller. A positive
// delay schedules it on timers_, so it never runs after the desktop is gone.
void SimDesktop::later(std::optional<std::chrono::milliseconds> delay,
                       const std::function<void()>& run) {
  if (!delay) return;
  if (delay->count() <= 0) {
    run();
  } else {
    QTimer::singleShot(*delay, &timers_, run);
  }
}

// This is a linear search, and it gives null for any id no field holds.
SimTextField* SimDesktop::find(quint64 window) const {
  for (const auto& field : fields_) {
    if (field->window == window) return field.get();
  }
  return nullptr;
}

void SimDesktop::failPress(Shortcut shortcut, int occurrence) {
  // Occurrence 1 stores pressesBefore 0 (the next press fails); occurrence 3 stores 2.
  failures_.append({shortcut, occurrence - 1});
}

// One press steps every entry for this shortcut: entries at zero fire and are removed, the rest
// count down. For example, failPress(copy, 1) and failPress(copy, 2) store 0 and 1, so the first
// press fails and the second entry reaches 0, making the second press fail too.
bool SimDesktop::takeFailure(Shortcut shortcut) {
  bool fails = false;
  for (auto failure = failures_.begin(); failure != failures_.end();) {
    if (failure->shortcut != shortcut) {
      ++failure;
    } else if (failure->pressesBefore == 0) {
      fails = true;
      failure = failures_.erase(failure);
    } else {
      --failure->pressesBefore;
      ++failure;
    }
  }
  return fails;
}

QCoro::Task<Result<>> SimDesktop::press(Shortcut shortcut) {
  // The failure check comes first, so a failed press is not recorded in received and no field sees
  // it.
  if (takeFailure(shortcut)) {
    co_return fail(KeySenderError{QStringLiteral("The simulated desktop refused the keys")});
  }
  SimTextField* field = focused_;
  if (!field || !field->windowOpen)
    co_return Result<>{};  // keys to nobody are lost, as on a desktop
  // The key is recorded before the ignore and drop checks, so received also lists keys that had no
  // effect.
  field->received.append(shortcut);
  if (field->ignoredShortcuts.contains(shortcut)) co_return Result<>{};
  // erase() reports whether the field was marked, so exactly one key is dropped per marking.
  if (droppingNextKey_.erase(field) > 0) co_return Result<>{};
  // While a paste is pending, keys are queued in order, and pasteLanded() replays them.
  if (const auto waiting = waitingForPaste_.find(field); waiting != waitingForPaste_.end()) {
    waiting->second.append(shortcut);
  } else {
    handle(*field, shortcut);
  }
  co_return Result<>{};
}

void SimDesktop::handle(SimTextField& field, Shortcut shortcut) {
  // The pointer is captured by the timer lambdas and used as the map key for this field.
  SimTextField* target = &field;
  switch (shortcut) {
    case Shortcut::selectAll:
      // Select all leaves the caret and the typing-join state as they were.
      field.selection = TextRange{0, field.text.length()};
      break;
    case Shortcut::copy:
      if (field.copyDelay.count() > 0) {
        // Pending delayed copies are counted so awaitHandled can hold back a ping answer until
        // they finish; the wait is rechecked after each one.
        ++copiesToCome_[target];
        QTimer::singleShot(field.copyDelay, &timers_, [this, target] {
          copy(*target);
          --copiesToCome_[target];
          handledWaits_.check();
        });
      } else {
        copy(field);
      }
      break;
    case Shortcut::paste:
      // The asking path is taken only while the clipboard reports offersOurWrite(); otherwise the
      // paste is delayed or immediate.
      if (field.pasteAsksFor.count() > 0 && clipboard_.offersOurWrite()) {
        askFormats(field, field.pasteAsksFor);
      } else if (field.pasteDelay.count() > 0) {
        // operator[] creates an empty queue, so keys pressed before the delayed paste runs are
        // queued behind it.
        waitingForPaste_[target];
        QTimer::singleShot(field.pasteDelay, &timers_, [this, target] { paste(*target); });
      } else {
        paste(field);
      }
      break;
    case Shortcut::undo: {
      auto& history = undo_[target];
      // Undo ends any typing group, so the next typed character starts a new undo step.
      joinable_[target].reset();
      // Undoing a paste of the field's own copy is remembered for pastesItsCopyAgainAfterItsUndo,
      // and may mark the next key to be dropped.
      if (pastedOwnCopy_.erase(target) > 0) {
        undidOwnPaste_.insert(target);
        if (field.dropsTheKeyAfterUndoingItsOwnPaste) droppingNextKey_.insert(target);
      }
      if (!history.isEmpty()) {
        const Snapshot last = history.takeLast();
        redo_[target].append({field.text, field.caret, field.selection});
        field.text = last.text;
        field.caret = last.caret;
        field.selection = last.selection;
        if (field.undoDropsSelection && last.selection) {
          // For example, restored text "ab\ncd" with selection {0,5}: end is 5 and the line feed
          // is at 2, which lies inside, so the caret goes to 2. Without a line feed inside, the
          // caret goes to 5.
          const qsizetype end = last.selection->location + last.selection->length;
          const qsizetype lineFeed = field.text.text().indexOf(u'\n', last.selection->location);
          field.caret = lineFeed >= 0 && lineFeed < end ? lineFeed : end;
          field.selection.reset();
        }
      }
      break;
    }
    case Shortcut::selectLeft:
    case Shortcut::selectRight: {
      joinable_[target].reset();
      extendSelection(field, shortcut == Shortcut::selectLeft ? -1 : 1);
      selectionToPrimary(field);
      break;
    }
    case Shortcut::left:
    case Shortcut::right:
      joinable_[target].reset();
      // Left is -1 and right is +1.
      moveCaret(field, shortcut == Shortcut::left ? -1 : 1);
      break;
    case Shortcut::selectToStart:
    case Shortcut::selectToEnd: {
      joinable_[target].reset();
      // Select to start uses edge 0; select to end uses the text length.
      selectToEdge(field, shortcut == Shortcut::selectToStart ? 0 : field.text.length());
      selectionToPrimary(field);
      break;
    }
  }
}

// A selection goes, the caret to its end on that side; else the caret moves one character.
void SimDesktop::moveCaret(SimTextField& field, int direction) {
  // A non-empty selection collapses to its edge on the side of the move.
  if (field.selection && field.selection->length > 0) {
    field.caret = direction < 0 ? field.selection->location
                                : field.selection->location + field.selection->length;
    field.selection.reset();
    return;
  }
  // Clearing the selection first makes the caret the anchor, so extendSelection moves by one
  // character; the selection it makes is then thrown away.
  field.selection.reset();
  extendSelection(field, direction);
  field.selection.reset();
}

void SimDesktop::pasteLanded(SimTextField& field) {
  const auto waiting = waitingForPaste_.find(&field);
  if (waiting == waitingForPaste_.end()) return;
  // The queue is copied and erased before the replay, because a replayed paste may create a new
  // entry for the same field.
  const QList<Shortcut> keys = waiting->second;
  waitingForPaste_.erase(waiting);
  for (qsizetype i = 0; i < keys.size(); ++i) {
    if (waitingForPaste_.contains(&field)) {
      // Another paste among them: the rest wait for it in turn.
      waitingForPaste_[&field].append(keys.mid(i));
      return;
    }
    handle(field, keys[i]);
  }
  // Handled waits are rechecked only once every queued key has been replayed.
  handledWaits_.check();
}

// The caret goes to `edge`, the selection's other end (the anchor) stays.
void SimDesktop::selectToEdge(SimTextField& field, qsizetype edge) {
  // The anchor is the selection's end when the caret is at its start, and its start otherwise. For
  // example, caret 4 with no selection and selectToEnd on 10 characters gives selection {4,6} and
  // caret 10.
  qsizetype anchor = field.caret;
  if (field.selection) {
    const qsizetype start = field.selection->location;
    anchor = field.caret == start ? start + field.selection->length : start;
  }
  field.caret = edge;
  if (edge == anchor) {
    field.selection.reset();
  } else {
    field.selection = TextRange{std::min(edge, anchor), std::abs(edge - anchor)};
  }
}

void SimDesktop::selectionToPrimary(SimTextField& field) {
  // PRIMARY is left alone when nothing is selected.
  if (!field.takesPrimaryOnShiftMoves || !field.selection || field.selection->length == 0) return;
  const QString selected =
      field.text.text().mid(field.selection->location, field.selection->length);
  if (field.primaryDelay.count() == 0) {
    clipboard_.takePrimary(selected, field.window);
    return;
  }
  SimTextField* target = &field;
  // Pending takes are counted so awaitHandled waits for them. The text is captured by value as it
  // was at the move.
  ++primaryToTake_[target];
  QTimer::singleShot(field.primaryDelay, &timers_, [this, target, selected] {
    clipboard_.takePrimary(selected, target->window);
    --primaryToTake_[target];
    handledWaits_.check();
  });
}

// The caret moves one character (a surrogate pair is one), the selection's other end stays.
void SimDesktop::extendSelection(SimTextField& field, int direction) {
  const QString& text = field.text.text();
  // A caret that is not at the selection's start is snapped to its end before moving.
  qsizetype anchor = field.caret;
  if (field.selection) {
    const qsizetype start = field.selection->location;
    const qsizetype end = start + field.selection->length;
    anchor = field.caret == start ? end : start;
    field.caret = field.caret == start ? start : end;
  }
  qsizetype caret = field.caret;
  if (direction < 0 && caret > 0) {
    --caret;
    // For example, in "a😀" (units 0, 1, 2) with caret 3, moving left goes to 2; unit 2 is a low
    // surrogate after a high one, so the caret goes on to 1.
    if (caret > 0 && text[caret].isLowSurrogate() && text[caret - 1].isHighSurrogate()) --caret;
  } else if (direction > 0 && caret < text.size()) {
    ++caret;
    if (caret < text.size() && text[caret].isLowSurrogate() && text[caret - 1].isHighSurrogate())
      ++caret;
  }
  field.caret = caret;
  if (caret == anchor) {
    field.selection.reset();
  } else {
    field.selection = TextRange{std::min(caret, anchor), std::abs(caret - anchor)};
  }
}

bool SimDesktop::release(Shortcut) {
  // Releasing has no effect in the simulation, and the call always reports success.
  return true;
}

void SimDesktop::copy(SimTextField& field) {
  std::optional<TextRange> copied = field.selection;
  bool line = false;
  // The line copy includes the line's trailing newline. For example, in "ab\ncd\nef" with caret 4,
  // start is 3 and end is 6, so "cd\n" is copied.
  if ((!copied || copied->length == 0) && field.copiesLineWithoutSelection) {
    const QString& text = field.text.text();
    // (lastIndexOf() from -1 would search from the end.)
    const qsizetype start = field.caret == 0 ? 0 : text.lastIndexOf(u'\n', field.caret - 1) + 1;
    const qsizetype newline = text.indexOf(u'\n', field.caret);
    const qsizetype end = newline < 0 ? text.size() : newline + 1;
    copied = TextRange{start, end - start};
    line = true;
    if (field.lineCopyGoesToLineStart) field.caret = start;
  }
  if (!copied || copied->length == 0) {
    if (field.emptyCopyTakesClipboard) {
      // An empty copy offers nothing. The owner change is reported only if the field takes the
      // clipboard anyway.
      clipboard_.offerUnreported({}, field.window);
      later(eventDelay_, [this] { clipboard_.noteOwnerChange(); });
    }
    return;
  }
  const AttributedText selected = field.text.substring(copied->location, copied->length);
  // The field's last copy is stored before it is offered, so a later paste can recognise it as the
  // field's own.
  lastCopy_[&field] = OwnCopy{selected, line};
  QList<ClipboardRepresentation> offered;
  // Formats are offered in copyFormats order, and unknown names add nothing. With no match, the
  // clipboard still gets an empty offer, but no owner change is reported.
  for (const QString& format : field.copyFormats) {
    if (format == u"text/rtf") {
      offered.append({format, rtf::write(selected)});
    } else if (format == u"text/rtf;broken") {
      offered.append({u"text/rtf"_s, "{\\rtf1 this document never ends"});
    } else if (format == u"text/rtf;wrong") {
      // A word processor's own RTF that moves a space around an emoji.
      QString moved = selected.text();
      moved.replace(u" \U0001F600"_s, u"\U0001F600 "_s);
      offered.append({u"text/rtf"_s, rtf::write(AttributedText(moved))});
    } else if (format == u"text/rtf;closed") {
      // A word processor's RTF that ends the copy with a paragraph break, as AbiWord's does.
      QByteArray closed = rtf::write(selected);
      // "\\par " goes in just before the final closing brace.
      closed.insert(closed.lastIndexOf('}'), "\\par ");
      offered.append({u"text/rtf"_s, closed});
    } else if (format == u"text/html") {
      offered.append({format, field.copiedHtml ? field.copiedHtml(selected)
                                               : formats::toHtml(selected).toUtf8()});
    } else if (format == u"text/plain") {
      offered.append({format, formats::toPlainText(selected).toUtf8()});
    } else if (format == u"text/plain;paragraphs") {
      // A browser's plain text of <p> paragraphs: a blank line between them.
      QString plain = selected.text();
      plain.replace(u"\n"_s, u"\n\n"_s).replace(QChar::LineSeparator, u'\n');
      offered.append({u"text/plain"_s, plain.toUtf8()});
    }
  }
  clipboard_.offerUnreported(offered, field.window);
  if (!offered.isEmpty()) later(eventDelay_, [this] { clipboard_.noteOwnerChange(); });
}

// Each call notes one ask. For example, with left at 100 ms, asks happen at 0, 40 and 80 ms, and
// the paste at 100 ms. No queue entry exists meanwhile, so keys are handled as they come.
void SimDesktop::askFormats(SimTextField& field, std::chrono::milliseconds left) {
  static constexpr std::chrono::milliseconds gap(40);
  clipboard_.noteAsked();
  if (left <= gap) {
    QTimer::singleShot(left, &timers_, [this, &field] { paste(field); });
    return;
  }
  QTimer::singleShot(gap, &timers_, [this, &field, left] { askFormats(field, left - gap); });
}

void SimDesktop::paste(SimTextField& field) {
  // With staleAtPaste at 2, the first paste counts down to 1 and reads the clipboard as usual; the
  // second reaches 0 and inserts staleCopy. Neither stale path notes a fetch.
  if (field.staleCopy && field.staleAtPaste > 0 && --field.staleAtPaste == 0) {
    if (!field.readOnly) insertPasted(field, *field.staleCopy);
    pasteLanded(field);
    return;
  }
  if (field.pastesItsCopyAgainAfterItsUndo && undidOwnPaste_.erase(&field) > 0) {
    if (!field.readOnly) insertPasted(field, lastCopy_[&field].text);
    pasteLanded(field);
    return;
  }
  AttributedText pasted;
  // Data that fails to parse as RTF falls through to HTML, then to plain text.
  if (const auto rtfData = clipboard_.read(u"text/rtf"_s); rtfData && rtf::read(*rtfData)) {
    pasted = *rtf::read(*rtfData);
  } else if (const auto html = clipboard_.read(u"text/html"_s)) {
    pasted = formats::fromHtml(formats::decodeHtml(*html));
  } else if (const auto plain = clipboard_.readText()) {
    pasted = AttributedText(*plain);
  } else {
    // Nothing readable: nothing is inserted and no fetch is noted, but queued keys still replay.
    pasteLanded(field);
    return;
  }
  later(eventDelay_, [this, fetched = clipboard_.contents()] {
    // A delayed fetch report is dropped if the clipboard's contents changed in the meantime.
    if (clipboard_.contents() == fetched) clipboard_.noteFetched();
  });
  if (field.pasteReadsFor.count() > 0) {
    // The paste reads once more later and inserts only what is still on offer then; the keys
    // that come meanwhile wait for it.
    waitingForPaste_[&field];
    // The second read inserts the first read's text only if the clipboard is unchanged. The queued
    // keys replay either way.
    QTimer::singleShot(field.pasteReadsFor, &timers_,
                       [this, &field, fetched = clipboard_.contents(), pasted] {
                         if (clipboard_.contents() == fetched) {
                           clipboard_.noteFetched();
                           if (!field.readOnly) insertPasted(field, pasted);
                         }
                         pasteLanded(field);
                       });
    return;
  }
  // A read-only field still reports the fetch but keeps its text.
  if (!field.readOnly) insertPasted(field, pasted);
  pasteLanded(field);
}

// The field's own copy of its caret's line goes in above that line.
void SimDesktop::insertPasted(SimTextField& field, const AttributedText& pasted) {
  const auto own = lastCopy_.find(&field);
  undidOwnPaste_.erase(&field);
  // Own-copy detection compares plain text only, and the result drives what undo does next.
  if (own != lastCopy_.end() && own->second.text.text() == pasted.text()) {
    pastedOwnCopy_.insert(&field);
  } else {
    pastedOwnCopy_.erase(&field);
  }
  // A pasted line copy goes in at the start of the caret's line, above that line.
  if (field.lineCopyGoesToLineStart && !field.selection && own != lastCopy_.end() &&
      own->second.line && own->second.text.text() == pasted.text()) {
    const QString& text = field.text.text();
    const qsizetype start = field.caret == 0 ? 0 : text.lastIndexOf(u'\n', field.caret - 1) + 1;
    field.caret = start;
  }
  insert(field, pasted);
}

void SimDesktop::type(SimTextField& field, const QString& text) {
  // Each character is a separate insertion so typing groups can join, which means a surrogate pair
  // goes in as two insertions.
  for (const QChar character : text)
    insert(field, AttributedText(QString(character)));
}

void SimDesktop::redo(SimTextField& field) {
  auto& undone = redo_[&field];
  joinable_[&field].reset();
  if (undone.isEmpty()) return;
  undo_[&field].append({field.text, field.caret, field.selection});
  const Snapshot next = undone.takeLast();
  field.text = next.text;
  field.caret = next.caret;
  field.selection = next.selection;
}

void SimDesktop::insert(SimTextField& field, const AttributedText& pasted) {
  auto& joinable = joinable_[&field];
  const bool oneCharacter = pasted.length() == 1 && !field.selection;
  const QChar character = oneCharacter ? pasted.text().front() : QChar();
  // For example, typing "ab": 'a' pushes a snapshot and records {1,'a'}; 'b' starts at 1 and
  // joins, so one undo removes both. A space after 'b' does not join, but a letter after a space
  // does.
  const bool joins = field.joinsOneCharacterInserts && oneCharacter && joinable &&
                     joinable->end == field.caret && character != u'\n' &&
                     (character != u' ' || joinable->character == u' ');
  if (!joins) undo_[&field].append({field.text, field.caret, field.selection});
  // Any insertion, joined or not, empties the redo list.
  redo_[&field].clear();
  qsizetype at = field.caret;
  if (field.selection) {
    at = field.selection->location;
    field.text.remove(field.selection->location, field.selection->length);
    field.selection.reset();
  }
  field.text.insert(at, pasted);
  field.caret = at + pasted.length();
  joinable = oneCharacter && character != u'\n' ? std::optional(Joinable{field.caret, character})
                                                : std::nullopt;
}

std::optional<FocusedElement> SimDesktop::focusedElement() {
  if (!focused_ || !focused_->windowOpen) return std::nullopt;
  // Made in the optional it is returned in: g++ 12's optimiser takes the role of a copied
  // element for uninitialised.
  std::optional<FocusedElement> element(std::in_place);
  element->window = focused_->window;
  element->pid = focused_->pid;
  element->windowClass = focused_->windowClass;
  element->windowInstance = focused_->windowInstance;
  element->role = focused_->role;
  element->dialog = focused_->dialog;
  if (focused_->reportsCaret) {
    // With no selection, the element reports an empty range at the caret.
    element->selectedRange = focused_->selection.value_or(TextRange{focused_->caret, 0});
  }
  return element;
}

std::optional<qint64> SimDesktop::processOf(quint64 window) {
  const SimTextField* field = find(window);
  if (!field || !field->windowOpen) return std::nullopt;
  return field->pid;
}

std::optional<QRect> SimDesktop::geometryOf(quint64 window) {
  const SimTextField* field = find(window);
  if (!field || !field->windowOpen) return std::nullopt;
  return field->geometry;
}

bool SimDesktop::isRunning(qint64 pid) {
  for (const auto& field : fields_) {
    // The first field with this pid decides; an unknown pid counts as not running.
    if (field->pid == pid) return field->processRunning;
  }
  return false;
}

bool SimDesktop::activate(quint64 window) {
  // The request is recorded even for unknown or closed windows. focusStaysWith is read when the
  // delayed focus runs, not when activate() is called.
  activations.append(window);
  SimTextField* field = find(window);
  if (!field || !field->windowOpen) return false;
  later(activationDelay_, [this, field] { focus(focusStaysWith ? focusStaysWith : field); });
  return true;
}

QCoro::Task<bool> SimDesktop::awaitActive(quint64 window, std::chrono::milliseconds timeout) {
  return activeWaits_.until(
      [this, window] {
        const auto element = focusedElement();
        return element && element->window == window;
      },
      timeout);
}

QCoro::Task<std::optional<bool>> SimDesktop::awaitHandled(quint64 window, int,
                                                          std::chrono::milliseconds timeout) {
  SimTextField* field = find(window);
  // The rounds argument is ignored. A window that does not answer pings gives no answer at all.
  if (!field || !field->windowOpen || !field->answersPings) co_return std::nullopt;
  // A paste still to land holds the keys after it, and the answer too.
  const auto handled = [this, field] {
    return primaryToTake_[field] == 0 &&
           (!field->answersPingsAfterItsCopy || copiesToCome_[field] == 0) &&
           (field->answersPingsBeforeItsPaste || !waitingForPaste_.contains(field));
  };
  const bool done = co_await handledWaits_.until(handled, timeout);
  co_return done;
}

QCoro::Task<std::optional<bool>> SimDesktop::isEnabled() {
  co_return busEnabled;
}

QCoro::Task<bool> SimDesktop::enable() {
  // No bus (nullopt) or a refusal fails; otherwise the bus ends up enabled, including when it
  // already was.
  if (!busEnabled || busRefusesEnable) co_return false;
  busEnabled = true;
  co_return true;
}

QCoro::Task<std::optional<AccessibleField>> SimDesktop::focusedField(qint64 pid) {
  if (busEnabled != true || !focused_ || !focused_->windowOpen || focused_->pid != pid ||
      !focused_->exposed) {
    co_return std::nullopt;
  }
  // The path is the window id in decimal, which read() and select() parse back with toULongLong().
  AccessibleField field{u"sim"_s, QString::number(focused_->window), focused_->plainTextField};
  field.webRich = focused_->webRichField;
  field.blocksOnBus = focused_->blocksOnBus;
  co_return field;
}

QCoro::Task<std::optional<QString>> SimDesktop::focusedControl(qint64 pid) {
  // Unlike focusedField(), this does not require the field to be exposed.
  if (busEnabled != true || !focused_ || !focused_->windowOpen || focused_->pid != pid) {
    co_return std::nullopt;
  }
  co_return std::optional<QString>(focused_->busControl);
}

QCoro::Task<std::optional<QString>> SimDesktop::toolkitOf(qint64 pid) {
  std::optional<QString> toolkit;
  if (busEnabled != true) co_return toolkit;
  for (const auto& field : fields_) {
    // When several running fields share the pid, the last one's toolkit is used.
    if (field->pid == pid && field->processRunning) toolkit = field->toolkit;
  }
  co_return toolkit;
}

QCoro::Task<std::optional<AccessibleFieldState>> SimDesktop::read(AccessibleField field) {
  SimTextField* found = find(field.path.toULongLong());
  if (busEnabled != true || !found || !found->windowOpen) co_return std::nullopt;
  // Stale states are served one per read, before the field's real state.
  if (!found->staleBusReads.isEmpty()) co_return found->staleBusReads.takeFirst();
  AccessibleFieldState state;
  state.text = found->text.text();
  if (found->webRichField && state.text.isEmpty()) state.text = u"\n"_s;
  state.caret = found->caret;
  // An empty selection is not reported; only the caret is.
  if (found->selection && found->selection->length > 0) state.selection = found->selection;
  co_return state;
}

QCoro::Task<bool> SimDesktop::select(AccessibleField field, qsizetype caret,
                                     std::optional<TextRange> selection) {
  SimTextField* found = find(field.path.toULongLong());
  if (busEnabled != true || !found || !found->windowOpen) co_return false;
  // A positive count refuses that many selects and counts down; a negative count refuses every
  // select.
  if (found->refusedBusSelects != 0) {
    if (found->refusedBusSelects > 0) --found->refusedBusSelects;
    co_return false;
  }
  // The caret and selection are stored as given, with no check against the text's length.
  found->caret = caret;
  found->selection = selection;
  co_return true;
}

bool SimDesktop::isOwnWindow(quint64 window) {
  const SimTextField* field = find(window);
  return field && field->ownWindow;
}

}  // namespace velto
