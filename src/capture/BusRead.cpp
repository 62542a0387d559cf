#include "capture/BusRead.h"

#include <QCoroTimer>
#include <QElapsedTimer>

#include "capture/CaptureTimings.h"
#include "capture/FieldDriver.h"
#include "capture/FieldText.h"
#include "capture/LogLines.h"
#include "capture/OnWorker.h"
#include "core/AttributedTextFormats.h"
#include "core/Log.h"
#include "platform/AccessibilityBus.h"
#include "platform/Clipboard.h"
#include "platform/FocusProbe.h"

namespace velto {

using namespace Qt::StringLiterals;

BusRead::BusRead(AccessibilityBus& bus, FieldDriver& field) : bus_(bus), field_(field) {}

QCoro::Task<std::optional<Capture>> BusRead::read() {
  const auto element = field_.focus().focusedElement();
  if (!element || element->pid <= 0) co_return std::nullopt;
  const auto field = co_await bus_.focusedField(element->pid);
  if (!field) {
    // A key meant for a field would act on the control (a paste opening a file dialog's
    // location, select all choosing every file): nothing is sent, and the capture fails.
    const std::optional<QString> control = co_await bus_.focusedControl(element->pid);
    if (control) {
      Log::write(capture_log::focusOnControl(*control));
      field_.noteFailure(CaptureError::Kind::noTextField);
      co_return Capture();
    }
    Log::write(u"🔵 BusRead: The field is not exposed on the accessibility bus"_s);
    co_return std::nullopt;
  }
  // A browser's rich field shows its paragraphs as objects of their own, and an empty one as a
  // line break: its text is on the bus only where the bus rebuilds it from them (Firefox's).
  if (field->webRich && !field->blocksOnBus) {
    Log::write(u"🔵 BusRead: A browser's rich field; reading it with the marker"_s);
    co_return std::nullopt;
  }
  std::optional<AccessibleFieldState> state = co_await bus_.read(*field);
  if (state && field->blocksOnBus) state = co_await settled(*field, *state);
  // An object's text that stands for embedded objects (a rich web field's paragraphs) is not the
  // field's text.
  if (!state || state->text.contains(QChar(0xFFFC))) {
    Log::write(u"⚠️ BusRead: The accessibility bus did not give the field's text"_s);
    co_return std::nullopt;
  }
  Log::write(capture_log::onBus());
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
      plainFields_.contains(fieldKey) || !field_.stillOnTarget()) {
    co_return capture;
  }

  Log::write(u"🔵 BusRead: Copying the field for its formatting"_s);
  const ClipboardContents user = field_.clipboard().save();
  const FieldDriver::Copy copy = co_await field_.copyAll(FieldDriver::CopyFor::formatting);
  if (copy.text && !copy.rich) plainFields_.insert(fieldKey);
  const bool restored = co_await putBack(*field, state->caret, selection);
  if (!restored) {
    Log::write(u"⚠️ BusRead: Could not put the field's caret and selection back"_s);
    field_.noteCaretNotPutBack();
  }
  field_.keepRestored(user);
  // The copy is the field only where it holds the bus's characters. A space before a break Firefox
  // keeps as a no-break space, on the bus or in the copy alone.
  bool same = false;
  if (copy.text) {
    const auto compare = [copied = copy.text->text(), onBus = state->text] {
      const QChar noBreak(0x00A0);
      return sameCharacters(QString(copied).replace(noBreak, u' '),
                            QString(onBus).replace(noBreak, u' '));
    };
    same = co_await onWorker(compare);
  }
  if (field->blocksOnBus && copy.text) {
    if (!same) {
      // The bus showed the field as it was before: its caret too, and select all took the
      // field's own, so no caret is known (the marker would read the one just put back), and the
      // one put back may not be the user's: the user is told.
      Log::write(
          u"⚠️ BusRead: The bus had not caught up with the field; its caret is not known"_s);
      field_.noteFailure(CaptureError::Kind::timedOut);
      field_.noteCaretNotPutBack();
      co_return Capture();
    }
    capture.text = copy.text;
    capture.formattingNotRead = copy.formattingNotRead;
  } else if (same && copy.text->length() == state->text.length()) {
    // The copy's characters are the field's: the bus's offsets hold for them.
    capture.text = copy.text;
    capture.formattingNotRead = copy.formattingNotRead;
  } else if (copy.text) {
    // Another text than the field's (a copy of something else, or of the field as it was): the
    // bus's plain text is the document, and its formatting is not read.
    Log::write(u"⚠️ BusRead: The copy is not the field's text; keeping the plain text"_s);
    capture.formattingNotRead = copy.rich;
  } else {
    // No copy came: whatever formatting the field has is not read, and the user is told.
    capture.formattingNotRead = true;
  }
  co_return capture;
}

// A tree that lags behind the field (Firefox's under load, right after the select all) may refuse
// the caret for a moment: asked again until it takes it, within the wait for the bus to settle.
QCoro::Task<bool> BusRead::putBack(AccessibleField field, qsizetype caret,
                                   std::optional<TextRange> selection) {
  QElapsedTimer waited;
  waited.start();
  while (true) {
    const bool placed = co_await bus_.select(field, caret, selection);
    if (placed) co_return true;
    if (waited.elapsed() >= capture::kBlocksSettleWait.count()) co_return false;
    co_await QCoro::sleepFor(capture::kBlocksSettlePoll);
  }
}

QCoro::Task<std::optional<AccessibleFieldState>> BusRead::settled(AccessibleField field,
                                                                  AccessibleFieldState first) {
  QElapsedTimer waited;
  waited.start();
  AccessibleFieldState last = first;
  while (waited.elapsed() < capture::kBlocksSettleWait.count()) {
    co_await QCoro::sleepFor(capture::kBlocksSettlePoll);
    const std::optional<AccessibleFieldState> again = co_await bus_.read(field);
    if (!again) co_return std::nullopt;
    if (*again == last) {
      Log::write(u"🔵 BusRead: The bus agreed with itself after %1 ms"_s.arg(waited.elapsed()));
      co_return last;
    }
    last = *again;
  }
  Log::write(u"⚠️ BusRead: The bus kept changing; reading the field with the marker"_s);
  co_return std::nullopt;
}

}  // namespace velto
