#pragma once

#include <QList>

#include "platform/Clipboard.h"

namespace velto {

// A clipboard in memory for tests. Empty contents stand for a clipboard nobody owns, as on
// the desktop, where writing nothing releases the clipboard. Tests put other applications'
// content on it with offer() and see what the port put there in writes().
class MemoryClipboard final : public Clipboard {
 public:
  QStringList formats() const override;
  std::optional<QByteArray> read(const QString& mimeType) const override;
  std::optional<QString> readText() const override;

  ClipboardContents save() const override { return contents_; }
  void restore(const ClipboardContents& contents) override;

  void clear() override;
  bool writeText(const QString& text) override;
  bool write(const QList<ClipboardRepresentation>& representations) override;
  bool wasFetched() const override { return fetched_; }

  // Another application fetched the content on offer (its paste).
  void noteFetched() { fetched_ = true; }
  // Another application takes the clipboard with these representations (none: it lets go).
  // Not one of writes().
  void offer(const QList<ClipboardRepresentation>& representations);
  // The next write (a restore or a clear is one too) is refused, as when another application
  // took the clipboard first: the clipboard keeps what it holds and the write is not one of
  // writes().
  void failNextWrite() { failNextWrite_ = true; }

  bool hasOwner() const { return !contents_.isEmpty(); }
  const ClipboardContents& contents() const { return contents_; }
  // Everything the port put on the clipboard, in order; a clear is an empty entry.
  const QList<ClipboardContents>& writes() const { return writes_; }

 private:
  ClipboardContents contents_;
  QList<ClipboardContents> writes_;
  bool fetched_ = false;
  bool failNextWrite_ = false;
};

}  // namespace velto
