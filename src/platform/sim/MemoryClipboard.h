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
  void writeText(const QString& text) override;
  void write(const QList<ClipboardRepresentation>& representations) override;
  bool wasFetched() const override { return fetched_; }

  // Another application fetched the content on offer (its paste).
  void noteFetched() { fetched_ = true; }
  // Another application takes the clipboard with these representations (none: it lets go).
  // Not one of writes().
  void offer(const QList<ClipboardRepresentation>& representations);

  bool hasOwner() const { return !contents_.isEmpty(); }
  const ClipboardContents& contents() const { return contents_; }
  // Everything the port put on the clipboard, in order; a clear is an empty entry.
  const QList<ClipboardContents>& writes() const { return writes_; }

 private:
  ClipboardContents contents_;
  QList<ClipboardContents> writes_;
  bool fetched_ = false;
};

}  // namespace velto
