#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <optional>

#include "platform/Clipboard.h"
#include "platform/EventWaits.h"

namespace velto {

// A clipboard in memory for tests. Empty contents stand for a clipboard nobody owns, as on
// the desktop, where writing nothing releases the clipboard. Tests put other applications'
// content on it with offer() and see what the port put there in writes(). The desktop's reports
// (a fetch, a new owner) are calls too, so that a simulated desktop can make them late or leave
// them out.
class MemoryClipboard final : public Clipboard {
 public:
  QStringList formats() const override;
  std::optional<QByteArray> read(const QString& mimeType) const override;
  std::optional<QByteArray> readTextBytes() const override;

  ClipboardContents save() const override { return contents_; }
  void restore(const ClipboardContents& contents) override;

  void clear() override;
  bool writeText(const QString& text) override;
  bool write(const QList<ClipboardRepresentation>& representations) override;
  bool wasFetched() const override { return fetched_; }
  QCoro::Task<bool> awaitFetch(std::chrono::milliseconds quiet,
                               std::chrono::milliseconds limit) override;
  QCoro::Task<bool> awaitRequestsEnd(std::chrono::milliseconds quiet,
                                     std::chrono::milliseconds timeout) override;
  quint64 ownerChanges() const override { return ownerChanges_; }
  QCoro::Task<bool> awaitOwnerChange(quint64 after, std::chrono::milliseconds timeout) override;
  quint64 primaryTakes() const override { return primaryTakes_; }
  QCoro::Task<bool> awaitPrimaryTake(quint64 after, std::chrono::milliseconds timeout) override;
  std::optional<QString> readPrimaryText() const override { return primary_; }
  // The window that took it stands for its application.
  bool primaryOwnedBy(quint64 window) const override {
    return primary_ && window != 0 && primaryWindow_ == window;
  }
  // The application of `window` takes PRIMARY with the text, and the desktop reports it at once.
  void takePrimary(const QString& text, quint64 window);
  bool writeOverLateCopies(const QList<ClipboardRepresentation>& representations) override;
  // An offer made with the window of the application that copied is that application's copy.
  void keepAgainstLateCopy(ClipboardContents contents, quint64 window, int copies,
                           std::chrono::milliseconds within) override;
  // No application here keeps a list of formats: never, and at once.
  bool readOurFormatsLately(quint64) const override { return false; }
  QCoro::Task<> awaitFreshFormatLists(quint64 window) override;

  // The desktop reports that another application fetched the content on offer (its paste).
  void noteFetched();
  // The desktop reports that another application asked for a format that is not on offer (a
  // paste asks for each it takes before it reads one).
  void noteAsked();
  // Another application takes the clipboard with these representations (none: it lets go), and
  // the desktop reports the new owner at once. Not one of writes().
  void offer(const QList<ClipboardRepresentation>& representations, quint64 window = 0);
  // The same without the report, which noteOwnerChange() gives later, if ever.
  void offerUnreported(const QList<ClipboardRepresentation>& representations, quint64 window = 0);
  // The desktop reports that another application took the clipboard.
  void noteOwnerChange();
  // The next write (a restore or a clear is one too) is refused, as when another application
  // took the clipboard first: the clipboard keeps what it holds and the write is not one of
  // writes().
  void failNextWrite() { failNextWrite_ = true; }

  bool hasOwner() const { return !contents_.isEmpty(); }
  // What is on offer is what the port wrote (not another application's).
  bool offersOurWrite() const { return written_; }
  const ClipboardContents& contents() const { return contents_; }
  // Everything the port put on the clipboard, in order; a clear is an empty entry.
  const QList<ClipboardContents>& writes() const { return writes_; }

 private:
  ClipboardContents contents_;
  QList<ClipboardContents> writes_;
  bool written_ = false;  // what is on offer came from this process
  bool fetched_ = false;
  bool failNextWrite_ = false;
  quint64 ownerChanges_ = 0;
  std::optional<ClipboardContents> kept_;  // put back over the next owners until the deadline
  int keptCopies_ = 0;
  quint64 keptWindow_ = 0;
  quint64 ownerWindow_ = 0;  // the window of the application whose offer is on the clipboard
  QDeadlineTimer keptUntil_;
  quint64 requests_ = 0;  // requests reported: fetches, each read of a paste that reads in
                          // several, and formats asked for
  EventWaits fetches_;
  EventWaits ownerChangeWaits_;
  std::optional<QString> primary_;
  quint64 primaryWindow_ = 0;
  quint64 primaryTakes_ = 0;
  EventWaits primaryTakeWaits_;
};

}  // namespace velto
