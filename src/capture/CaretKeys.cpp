#include "capture/CaretKeys.h"

#include "capture/CaptureTimings.h"
#include "capture/FieldDriver.h"
#include "capture/FieldText.h"
#include "capture/Keystroke.h"
#include "core/Log.h"

namespace velto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace capture;

namespace {

QCoro::Task<bool> press(FieldDriver& field, Shortcut arrow, bool paced) {
  bool pressed = false;
  if (paced) {
    pressed = co_await field.pressArrow(arrow);
  } else {
    KeySender& keys = field.keys();
    pressed = co_await strokeShortcut(keys, arrow, 0ms, 0ms);
  }
  co_return pressed;
}

// The check selects the character on the left, but a line's end on the right where the left one
// is a line break: a browser copies a break alone as nothing.
bool checksLeftward(const QString& text, qsizetype at) {
  return at > 0 && (text[at - 1] != u'\n' || at == text.size() || text[at] == u'\n');
}

// What the check of a caret at `at` selects where the caret is at `from`.
QString checkedBeside(const QString& text, qsizetype at, qsizetype from) {
  const qsizetype other = besides(text, from, checksLeftward(text, at) ? -1 : 1);
  return text.mid(std::min(from, other), std::abs(from - other));
}

// How many of `characters` presses from `at` (leftwards where `before`) the copy shows taken, where
// it shows fewer than all and those nearest `at`; 0 otherwise.
qsizetype pressesShown(const QString& text, qsizetype at, bool before, qsizetype characters,
                       const QString& copy) {
  qsizetype end = at;
  for (qsizetype taken = 1; taken < characters; ++taken) {
    end = besides(text, end, before ? -1 : 1);
    if (copiesAs(copy, text.mid(std::min(at, end), std::abs(at - end)))) return taken;
  }
  return 0;
}

struct CaretCheck {
  bool there = false;
  std::optional<QString> copied;  // the character the check selected, as the field copied it
};

QCoro::Task<CaretCheck> checkCaret(FieldDriver& field, QString text, qsizetype at) {
  CaretCheck check;
  const bool leftward = checksLeftward(text, at);
  const qsizetype other = besides(text, at, leftward ? -1 : 1);
  if (other == at || !field.stillOnTarget()) co_return check;
  const QString beside = text.mid(std::min(at, other), std::abs(at - other));
  const Shortcut out = leftward ? Shortcut::selectLeft : Shortcut::selectRight;
  const Shortcut back = leftward ? Shortcut::selectRight : Shortcut::selectLeft;
  const bool selected = co_await field.pressArrow(out);
  if (!selected) co_return check;
  if (!field.stillOnTarget()) co_return check;
  // A character is selected where the caret is right: its copy comes, late on a busy desktop
  // (given only the wait for a copy of nothing, a late one was taken for a caret elsewhere).
  check.copied = co_await field.copyPlainText(kLateCopyWait);
  check.there = check.copied && copiesAs(*check.copied, beside);
  // With no copy nothing was selected: the arrow did not move (AbiWord, busy drawing the arrow
  // before it, dropped it), and the arrow back would select the character on the other side.
  if (check.copied && field.stillOnTarget()) co_await field.pressArrow(back);
  co_return check;
}

}  // namespace

QCoro::Task<bool> caretIsAt(FieldDriver& field, QString text, qsizetype at) {
  if (text.isEmpty()) co_return true;
  const CaretCheck check = co_await checkCaret(field, text, at);
  co_return check.there;
}

QCoro::Task<bool> caretIsAtOrOneArrowOff(FieldDriver& field, QString text, qsizetype at) {
  if (text.isEmpty()) co_return true;
  const CaretCheck check = co_await checkCaret(field, text, at);
  if (check.there || !check.copied) co_return check.there;
  for (const int side : {1, -1}) {
    const qsizetype off = besides(text, at, side);
    const QString selectedThere = checkedBeside(text, at, off);
    if (off == at || selectedThere.isEmpty() || !copiesAs(*check.copied, selectedThere)) continue;
    Log::write(u"🔍 CaretKeys: The caret is one arrow from where it goes; pressing it again"_s);
    if (!field.stillOnTarget()) co_return false;
    const Shortcut toward = side > 0 ? Shortcut::left : Shortcut::right;
    const bool pressed = co_await field.pressArrow(toward);
    if (!pressed) co_return false;
    const CaretCheck again = co_await checkCaret(field, text, at);
    co_return again.there;
  }
  co_return false;
}

QCoro::Task<bool> moveCaret(FieldDriver& field, QString text, qsizetype from, qsizetype to) {
  const qsizetype characters = charactersBetween(text, from, to);
  if (characters > kReselectLimit) co_return false;
  const Shortcut arrow = to > from ? Shortcut::right : Shortcut::left;
  for (qsizetype i = 0; i < characters; ++i) {
    if (!field.stillOnTarget()) co_return false;
    const bool pressed = co_await field.pressArrow(arrow);
    if (!pressed) co_return false;
  }
  co_return true;
}

QCoro::Task<bool> putCaretBack(FieldDriver& field, QString text, qsizetype from, qsizetype to) {
  if (from != to) Log::write(u"🔍 CaretKeys: Putting the caret back where the marker found it"_s);
  const bool moved = co_await moveCaret(field, text, from, to);
  if (!moved) co_return false;
  const bool there = co_await caretIsAt(field, text, to);
  co_return there;
}

QCoro::Task<bool> selectionIsKept(FieldDriver& field, QString text, TextRange range) {
  if (!field.stillOnTarget()) co_return true;
  const auto read = co_await field.copyPlainText();
  if (!read) co_return true;
  co_return copiesAs(*read, text.mid(range.location, range.length)) || !copiesAs(*read, text);
}

QCoro::Task<bool> selectByKeys(FieldDriver& field, QString text, qsizetype start,
                               qsizetype length) {
  const qsizetype before = charactersBetween(text, 0, start);
  const qsizetype inside = charactersBetween(text, start, start + length);
  if (before > kReselectLimit || inside > kReselectLimit) co_return false;
  QList<Shortcut> presses;
  presses << Shortcut::left;
  for (qsizetype i = 0; i < before; ++i)
    presses << Shortcut::right;
  for (qsizetype i = 0; i < inside; ++i)
    presses << Shortcut::selectRight;
  for (const Shortcut press : presses) {
    if (!field.stillOnTarget()) co_return false;
    const bool pressed = co_await field.pressArrow(press);
    if (!pressed) co_return false;
  }
  if (!field.stillOnTarget()) co_return false;
  const auto read = co_await field.copyPlainText(kLateCopyWait);
  co_return read&& copiesAs(*read, text.mid(start, length));
}

QCoro::Task<std::optional<TextRange>> selectCopyAgain(FieldDriver& field, QString text,
                                                      qsizetype at, QString copied, bool paced) {
  const qsizetype length = copied.size();
  const bool before = at >= length && text.mid(at - length, length) == copied;
  if (!before && text.mid(at, length) != copied) co_return std::nullopt;
  const qsizetype characters = charactersBetween(copied, 0, length);
  if (characters == 0 || characters > kReselectLimit || !field.stillOnTarget()) {
    co_return std::nullopt;
  }
  const Shortcut arrow = before ? Shortcut::selectLeft : Shortcut::selectRight;
  const Shortcut back = before ? Shortcut::selectRight : Shortcut::selectLeft;
  qsizetype moved = 0;
  for (; moved < characters; ++moved) {
    const bool pressed = co_await press(field, arrow, paced);
    if (!pressed) break;
  }
  bool same = false;
  if (moved == characters && field.stillOnTarget()) {
    const auto read = co_await field.copyPlainText(kLateCopyWait);
    same = read && copiesAs(*read, copied);
    // A copy of the characters nearest `at` alone: the first presses were dropped (AbiWord, busy
    // with an undo, drops the key that comes next, though it has answered pings after it), and the
    // presses still missing go now.
    const qsizetype taken = read && !same ? pressesShown(text, at, before, characters, *read) : 0;
    if (taken > 0) {
      Log::write(u"🔍 CaretKeys: The copy showed part of the selection; pressing the rest"_s);
      qsizetype more = 0;
      for (; taken + more < characters && field.stillOnTarget(); ++more) {
        const bool pressed = co_await press(field, arrow, paced);
        if (!pressed) break;
      }
      moved = taken + more;  // the presses that moved the selection
      if (moved == characters && field.stillOnTarget()) {
        const auto again = co_await field.copyPlainText(kLateCopyWait);
        same = again && copiesAs(*again, copied);
      }
    }
  }
  if (same) co_return TextRange{before ? at - length : at, length};
  Log::write(u"🔍 CaretKeys: The text beside the marker is not the selection; moving back"_s);
  for (qsizetype i = 0; i < moved && field.stillOnTarget(); ++i) {
    const bool pressed = co_await press(field, back, paced);
    if (!pressed) break;
  }
  co_return std::nullopt;
}

}  // namespace velto
