#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>
#include <optional>
#include <utility>

namespace velto {

// One representation of the clipboard's content: a MIME type and its bytes.
using ClipboardRepresentation = std::pair<QString, QByteArray>;

// Everything the clipboard held, format by format, in the order it was offered. Empty when
// nobody owned the clipboard.
struct ClipboardContents {
  QList<ClipboardRepresentation> representations;

  bool isEmpty() const { return representations.isEmpty(); }
  bool operator==(const ClipboardContents&) const = default;
};

// The desktop's clipboard, spoken in MIME types: "text/plain", "text/html", "text/rtf" (also
// read as "application/rtf"), images and any other format an application offers.
class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // The MIME types on offer now (transport targets of the desktop are not formats).
  virtual QStringList formats() const = 0;
  // The bytes of one type; nothing when it is not on offer.
  virtual std::optional<QByteArray> read(const QString& mimeType) const = 0;
  // The plain text on offer as the owner's bytes, UTF-8, not yet decoded: taking them is all a
  // caller on the GUI thread does with a large copy (decoding and comparing it are work for a
  // worker). Nothing when no plain text is on offer.
  virtual std::optional<QByteArray> readTextBytes() const = 0;
  // The plain text on offer, decoded.
  std::optional<QString> readText() const {
    const std::optional<QByteArray> bytes = readTextBytes();
    return bytes ? std::optional(QString::fromUtf8(*bytes)) : std::nullopt;
  }

  // Everything on offer, to be put back later with restore().
  virtual ClipboardContents save() const = 0;
  // Puts saved contents back exactly; empty contents leave the clipboard without an owner.
  virtual void restore(const ClipboardContents& contents) = 0;

  virtual void clear() = 0;
  // Replaces whatever is on offer. False when the desktop refused the write and the clipboard
  // still holds what it held (another application took it meanwhile).
  virtual bool writeText(const QString& text) = 0;
  // Several representations of one piece of content, offered together as one item; false as for
  // writeText().
  virtual bool write(const QList<ClipboardRepresentation>& representations) = 0;

  // Marks content as none of the user's, for clipboard managers that read the hint: they leave
  // it out of their history.
  static ClipboardRepresentation secretHint() {
    return {QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret")};
  }
  // Velto's own working text (the capture's marker), as writeText(), with secretHint().
  bool writeWorkingText(const QString& text) {
    return write({{QStringLiteral("text/plain"), text.toUtf8()}, secretHint()});
  }

  // Whether another application has fetched the bytes of what this process last wrote (its
  // paste has them). Fetches by this process and by a clipboard manager (which copies whatever
  // is on offer) do not count. False again after the next write, or once another application
  // owns the clipboard.
  virtual bool wasFetched() const = 0;
  // Resolves true once wasFetched() holds (at once when it already does). False once no other
  // application has asked for anything of ours for `quiet` (since the call, or since its last
  // request: a paste asks for each format it takes, one by one, before it reads one, and is under
  // way while it asks), once `limit` has passed, or at once when another application takes the
  // clipboard meanwhile (no fetch of ours can come after that).
  virtual QCoro::Task<bool> awaitFetch(std::chrono::milliseconds quiet,
                                       std::chrono::milliseconds limit) = 0;

  // Resolves true once no other application has asked for what this process last wrote for
  // `quiet` (a paste may read one item in several requests, the last ones well after the first
  // fetch), or once another application takes the clipboard; false when `timeout` passes first.
  virtual QCoro::Task<bool> awaitRequestsEnd(std::chrono::milliseconds quiet,
                                             std::chrono::milliseconds timeout) = 0;

  // How many times another application has taken the clipboard so far: each copy in another
  // application counts, also by the application that already owned it. This process's writes
  // and an owner that goes away do not.
  virtual quint64 ownerChanges() const = 0;
  // Resolves true once ownerChanges() exceeds `after` (at once when it already does); false when
  // the timeout passes first.
  virtual QCoro::Task<bool> awaitOwnerChange(quint64 after, std::chrono::milliseconds timeout) = 0;

  // The PRIMARY selection, which X11 applications take as the user selects text (a middle click
  // pastes it): Velto only reads it. An editor that takes it again at each change of its
  // selection tells that selection's text without a copy.
  //
  // How many times another application has taken PRIMARY so far: each take counts, also by the
  // application that already owned it. An owner that goes away does not.
  virtual quint64 primaryTakes() const = 0;
  // Resolves true once primaryTakes() exceeds `after` (at once when it already does); false when
  // the timeout passes first.
  virtual QCoro::Task<bool> awaitPrimaryTake(quint64 after, std::chrono::milliseconds timeout) = 0;
  // PRIMARY's plain text; nothing when nobody owns it or it offers no text.
  virtual std::optional<QString> readPrimaryText() const = 0;
  // Whether the application of `window` owns PRIMARY now.
  virtual bool primaryOwnedBy(quint64 window) const = 0;

  // Keeps `contents` (just put back) over the copies, at most `copies`, that the application of
  // `window` (any application's, for 0) still makes within `within`: each, taking the clipboard,
  // is replaced by the contents once more as soon as it is seen. Ends after those copies, with
  // any write of this process's (a newer content of Velto's is never replaced), or when the time
  // is up. A copy of another application's is left alone.
  virtual void keepAgainstLateCopy(ClipboardContents contents, quint64 window, int copies,
                                   std::chrono::milliseconds within) = 0;
  // As write(), but where contents are being kept over late copies, the written ones take their
  // place for the rest of that keep: a late copy would otherwise replace them as soon as they
  // are offered (a document written back right after a capture, whose paste would then insert
  // the field's own copy).
  virtual bool writeOverLateCopies(const QList<ClipboardRepresentation>& representations) = 0;

  // Whether the application of `window` asked for our clipboard (its list of formats, say) in
  // the last 2.1 s, from any of its connections to the desktop: LibreOffice's own X11 clipboard
  // keeps the list of formats it read for up to two seconds, whoever owns the clipboard since,
  // and asks the next owner only for a format on it (a document pasted right after the
  // capture's marker would land as plain text). Other applications' reads do not count.
  virtual bool readOurFormatsLately(quint64 window) const = 0;
  // Resolves once readOurFormatsLately(window) no longer holds; at once when it does not.
  virtual QCoro::Task<> awaitFreshFormatLists(quint64 window) = 0;
};

}  // namespace velto
