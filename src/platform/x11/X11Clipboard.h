#pragma once

#include <QPointer>

#include "platform/Clipboard.h"

class QMimeData;

namespace velto {

// The X11 CLIPBOARD selection through QGuiApplication::clipboard(). Reading another
// application's clipboard waits inside Qt for its answer. Qt learns that another application
// has taken the clipboard from an event: after an application copies, let the event loop turn
// before reading or writing (until then Qt reports the previous owner's formats, and a write
// may be refused by the X server as older than the other application's ownership).
class X11Clipboard final : public Clipboard {
 public:
  QStringList formats() const override;
  std::optional<QByteArray> read(const QString& mimeType) const override;
  std::optional<QString> readText() const override;

  ClipboardContents save() const override;
  void restore(const ClipboardContents& contents) override;

  void clear() override;
  bool writeText(const QString& text) override;
  bool write(const QList<ClipboardRepresentation>& representations) override;
  bool wasFetched() const override;

 private:
  // What this process last put on the clipboard; Qt deletes it once another application owns
  // the clipboard.
  QPointer<QMimeData> written_;
};

}  // namespace velto
