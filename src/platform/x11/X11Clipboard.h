#pragma once

#include <QPointer>
#include <memory>

#include "platform/Clipboard.h"

class QMimeData;

namespace velto {

// The X11 CLIPBOARD selection through QGuiApplication::clipboard(), and PRIMARY read through it.
// Reading another application's clipboard waits inside Qt for its answer. Qt learns that another
// application has taken the clipboard from an event: after an application copies, let the event
// loop turn before reading or writing (until then Qt reports the previous owner's formats, and a
// write may be refused by the X server as older than the other application's ownership).
//
// Fetches and new owners are read from the X events on Qt's connection, which Qt then handles
// as before: a fetch is another client's SelectionRequest that Qt answers with our bytes, a new
// owner XFixes' notice that another client has set the selection's owner (Qt asks the server
// for these notices). Clients are told apart by the base of their resource ids.
//
// It leaves the clipboard as it is when it goes: at exit Qt hands what this process owns to a
// running clipboard manager (the SAVE_TARGETS convention), so that a paste still works after
// Velto has quit.
class X11Clipboard final : public Clipboard {
 public:
  X11Clipboard();
  ~X11Clipboard() override;
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  QStringList formats() const override;
  std::optional<QByteArray> read(const QString& mimeType) const override;
  // Of the text targets, X11's UTF8_STRING comes first: it keeps the field's own line endings,
  // where GTK turns them into CR LF in text/plain and text/plain;charset=utf-8.
  std::optional<QByteArray> readTextBytes() const override;

  ClipboardContents save() const override;
  void restore(const ClipboardContents& contents) override;

  void clear() override;
  bool writeText(const QString& text) override;
  bool write(const QList<ClipboardRepresentation>& representations) override;
  bool wasFetched() const override;
  QCoro::Task<bool> awaitFetch(std::chrono::milliseconds quiet,
                               std::chrono::milliseconds limit) override;
  QCoro::Task<bool> awaitRequestsEnd(std::chrono::milliseconds quiet,
                                     std::chrono::milliseconds timeout) override;
  quint64 ownerChanges() const override;
  QCoro::Task<bool> awaitOwnerChange(quint64 after, std::chrono::milliseconds timeout) override;
  quint64 primaryTakes() const override;
  QCoro::Task<bool> awaitPrimaryTake(quint64 after, std::chrono::milliseconds timeout) override;
  std::optional<QString> readPrimaryText() const override;
  // The owner's client is compared with the window's (the base of their resource ids), else
  // their processes.
  bool primaryOwnedBy(quint64 window) const override;
  void keepAgainstLateCopy(ClipboardContents contents, quint64 window, int copies,
                           std::chrono::milliseconds within) override;
  bool writeOverLateCopies(const QList<ClipboardRepresentation>& representations) override;
  // The application's clients are told apart by the base of their resource ids, and its other
  // clients found by their process, which the X server names (X-Resource).
  bool readOurFormatsLately(quint64 window) const override;
  QCoro::Task<> awaitFreshFormatLists(quint64 window) override;

 private:
  class Events;
  std::unique_ptr<Events> events_;  // nothing when Qt does not run on X11
  // What this process last put on the clipboard; Qt deletes it once another application owns
  // the clipboard.
  QPointer<QMimeData> written_;
};

}  // namespace velto
