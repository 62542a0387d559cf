/*
 * Keeps clipboard contents, PRIMARY and the desktop's reports in memory. Writes from the port go
 * through write(), which filters duplicate types, logs the contents in writes() and marks them as
 * ours. Other applications' content arrives through offer() or offerUnreported(), which mark it as
 * not ours. Fetch, request and owner-change counters wake the EventWaits that the await methods
 * suspend on. A keep set by keepAgainstLateCopy() is put back by noteOwnerChange() when a later
 * owner takes the clipboard, for a limited count and time.
 */
#include "platform/sim/MemoryClipboard.h"

#include <algorithm>
#include <utility>

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// Null when no representation has this type; otherwise the bytes of the first one that does.
const QByteArray* find(const ClipboardContents& contents, const QString& mimeType) {
  const auto& representations = contents.representations;
  const auto found = std::ranges::find(representations, mimeType, &ClipboardRepresentation::first);
  return found == representations.end() ? nullptr : &found->second;
}

// One representation per type, the first kept, as the desktop offers them.
ClipboardContents item(const QList<ClipboardRepresentation>& representations) {
  ClipboardContents contents;
  for (const auto& representation : representations) {
    if (!find(contents, representation.first)) {
      contents.representations.append(representation);
    }
  }
  return contents;
}

}  // namespace

QStringList MemoryClipboard::formats() const {
  QStringList types;
  for (const auto& [type, bytes] : contents_.representations) {
    types.append(type);
  }
  return types;
}

std::optional<QByteArray> MemoryClipboard::read(const QString& mimeType) const {
  const QByteArray* bytes = find(contents_, mimeType);
  // A reader asking for text/rtf also gets content offered only as application/rtf.
  if (!bytes && mimeType == u"text/rtf"_s) {
    bytes = find(contents_, u"application/rtf"_s);
  }
  return bytes ? std::optional(*bytes) : std::nullopt;
}

std::optional<QByteArray> MemoryClipboard::readTextBytes() const {
  // The UTF-8 type is tried first, so it wins when both types are on offer.
  for (const QString& type : {u"text/plain;charset=utf-8"_s, u"text/plain"_s}) {
    if (const QByteArray* bytes = find(contents_, type)) {
      return *bytes;
    }
  }
  return std::nullopt;
}

void MemoryClipboard::restore(const ClipboardContents& contents) {
  write(contents.representations);
}

void MemoryClipboard::clear() {
  write({});
}

bool MemoryClipboard::writeText(const QString& text) {
  return write({{u"text/plain"_s, text.toUtf8()}});
}

bool MemoryClipboard::write(const QList<ClipboardRepresentation>& representations) {
  // Any write attempt ends a keep, even one that is refused.
  kept_.reset();
  // Consumes the one refusal: the clipboard, the log and the flags stay as they were.
  if (std::exchange(failNextWrite_, false)) return false;
  contents_ = item(representations);
  writes_.append(contents_);
  // An empty write releases the clipboard, so nothing of ours is on offer to be fetched.
  written_ = !contents_.isEmpty();
  fetched_ = false;
  return true;
}

QCoro::Task<bool> MemoryClipboard::awaitFetch(std::chrono::milliseconds quiet,
                                              std::chrono::milliseconds limit) {
  // Only owner changes after this call settle the wait; the request counter lets the wait see
  // ongoing requests.
  const quint64 owners = ownerChanges_;
  const std::function<quint64()> asked = [this] { return requests_; };
  const std::function<bool()> settled = [this, owners] {
    return fetched_ || ownerChanges_ > owners;
  };
  co_await fetches_.untilQuiet(asked, settled, quiet, limit);
  // A wait ended by a new owner without a fetch answers false.
  co_return fetched_;
}

QCoro::Task<bool> MemoryClipboard::awaitOwnerChange(quint64 after,
                                                    std::chrono::milliseconds timeout) {
  return ownerChangeWaits_.until([this, after] { return ownerChanges_ > after; }, timeout);
}

QCoro::Task<bool> MemoryClipboard::awaitPrimaryTake(quint64 after,
                                                    std::chrono::milliseconds timeout) {
  return primaryTakeWaits_.until([this, after] { return primaryTakes_ > after; }, timeout);
}

void MemoryClipboard::takePrimary(const QString& text, quint64 window) {
  primary_ = text;
  primaryWindow_ = window;
  ++primaryTakes_;
  primaryTakeWaits_.check();
}

QCoro::Task<bool> MemoryClipboard::awaitRequestsEnd(std::chrono::milliseconds quiet,
                                                    std::chrono::milliseconds timeout) {
  const quint64 owners = ownerChanges_;
  const std::function<quint64()> count = [this] { return requests_; };
  // Another owner ends the requests for ours.
  const std::function<bool()> taken = [this, owners] { return ownerChanges_ > owners; };
  const bool ended = co_await fetches_.untilQuiet(count, taken, quiet, timeout);
  co_return ended;
}

// No application here keeps format lists, so there is nothing to wait for.
QCoro::Task<> MemoryClipboard::awaitFreshFormatLists(quint64) {
  co_return;
}

void MemoryClipboard::noteFetched() {
  // Only what this process wrote counts, as on the desktop.
  if (!written_) return;
  fetched_ = true;
  ++requests_;
  fetches_.check();
}

void MemoryClipboard::noteAsked() {
  if (!written_) return;
  ++requests_;
  fetches_.check();
}

void MemoryClipboard::offer(const QList<ClipboardRepresentation>& representations, quint64 window) {
  offerUnreported(representations, window);
  // Letting go (an empty offer) makes no owner-change report.
  if (!representations.isEmpty()) noteOwnerChange();
}

void MemoryClipboard::offerUnreported(const QList<ClipboardRepresentation>& representations,
                                      quint64 window) {
  ownerWindow_ = window;
  contents_ = item(representations);
  // The content is another application's, so fetches of it no longer count.
  written_ = false;
  fetched_ = false;
}

void MemoryClipboard::noteOwnerChange() {
  // Owner-change waiters and fetch waits wake before any restore.
  ++ownerChanges_;
  ownerChangeWaits_.check();
  fetches_.check();
  // A keep past its deadline is dropped on the first owner change that sees it.
  if (!kept_ || keptUntil_.hasExpired()) {
    kept_.reset();
    return;
  }
  // A window of 0 matches any owner; otherwise only that application's late copy is overwritten.
  if (keptWindow_ != 0 && keptWindow_ != ownerWindow_) return;
  const ClipboardContents kept = *kept_;
  const int left = keptCopies_ - 1;
  const quint64 window = keptWindow_;
  // Restoring counts as a write of ours but not as an owner change.
  restore(kept);  // (a write, which ends the keep)
  // The keep is armed again with one copy fewer and the first deadline: with copies 2, the first
  // late copy is overwritten and the keep stays with 1; the second is overwritten and the keep
  // ends.
  if (left > 0) {
    kept_ = kept;
    keptCopies_ = left;
    keptWindow_ = window;
  }
}

bool MemoryClipboard::writeOverLateCopies(const QList<ClipboardRepresentation>& representations) {
  // The keep is saved before write() clears it, so it can be moved onto the new content.
  auto kept = std::exchange(kept_, std::nullopt);
  const bool written = write(representations);
  // The keep moves over only when the write succeeded, the deadline has not passed and the new
  // content is not empty; copies, window and deadline stay the same.
  if (written && kept && !keptUntil_.hasExpired() && !representations.isEmpty()) {
    kept_ = ClipboardContents{representations};
  }
  return written;
}

void MemoryClipboard::keepAgainstLateCopy(ClipboardContents contents, quint64 window, int copies,
                                          std::chrono::milliseconds within) {
  kept_ = std::move(contents);
  keptWindow_ = window;
  keptCopies_ = copies;
  // The deadline counts from this call.
  keptUntil_ = QDeadlineTimer(within);
}

}  // namespace velto
