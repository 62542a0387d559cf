#include "platform/x11/X11Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <algorithm>

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// Selection targets that are not content. Reading one could change the owner's document;
// putting one back would offer stale facts.
bool isTransportTarget(const QString& format) {
  static const QSet<QString> targets = {
      // the protocol
      u"TARGETS"_s, u"MULTIPLE"_s, u"TIMESTAMP"_s,
      // requests with side effects on the owner (reading DELETE deletes its selection), and
      // the clipboard manager's
      u"DELETE"_s, u"INSERT_SELECTION"_s, u"INSERT_PROPERTY"_s, u"SAVE_TARGETS"_s,
      // facts about the owner and its X resources (ICCCM 2.6.2)
      u"LENGTH"_s, u"LIST_LENGTH"_s, u"HOST_NAME"_s, u"USER"_s, u"CLIENT_WINDOW"_s, u"PROCESS"_s,
      u"TASK"_s, u"OWNER_OS"_s, u"NAME"_s, u"CLASS"_s, u"FILE_NAME"_s, u"CHARACTER_POSITION"_s,
      u"LINE_NUMBER"_s, u"COLUMN_NUMBER"_s, u"MODULE"_s, u"PROCEDURE"_s, u"BITMAP"_s, u"DRAWABLE"_s,
      u"COLORMAP"_s, u"BACKGROUND"_s, u"FOREGROUND"_s};
  return targets.contains(format);
}

// Qt lists this beside any image type: its in-process alias for "an image", not a format on
// offer. Put back, it would make Qt offer every image format it can encode, with no bytes
// behind them.
const QString kQtImageAlias = u"application/x-qt-image"_s;

// The encodings of plain text that Qt's QMimeData::text() decodes (UTF8_STRING, STRING and
// TEXT reach us as text/plain).
bool isDecodablePlainText(const QString& format) {
  return format == u"text/plain"_s || format == u"text/plain;charset=utf-8"_s;
}

// Set while this process reads the clipboard itself: Qt then answers from our own offer, and
// that is no fetch by another application.
thread_local int ownReads = 0;

struct OwnRead {
  OwnRead() { ++ownReads; }
  ~OwnRead() { --ownReads; }
  OwnRead(const OwnRead&) = delete;
  OwnRead& operator=(const OwnRead&) = delete;
};

QClipboard& clipboard() {
  return *QGuiApplication::clipboard();
}

QStringList offeredFormats(const QMimeData& data) {
  QStringList formats;
  for (const QString& format : data.formats()) {
    if (!isTransportTarget(format) && format != kQtImageAlias && !formats.contains(format)) {
      formats.append(format);
    }
  }
  return formats;
}

// Offers bytes exactly as given, in their order, one per type (the first). QMimeData::setData()
// would not: it keeps
// text/uri-list as parsed URLs and gives them back rewritten.
class RawMimeData final : public QMimeData {
 public:
  explicit RawMimeData(const QList<ClipboardRepresentation>& representations) {
    for (const auto& representation : representations) {
      if (!find(representation.first)) {
        representations_.append(representation);
      }
    }
  }

  QStringList formats() const override {
    QStringList types;
    for (const auto& [type, bytes] : representations_) {
      types.append(type);
    }
    return types;
  }

  bool hasFormat(const QString& mimeType) const override { return find(mimeType) != nullptr; }

  bool wasFetched() const { return fetched_; }

 protected:
  // Always the bytes: QMimeData converts them when a caller asks for text.
  // Qt asks for bytes here to answer another application's request for them (the list of
  // formats it serves from formats()).
  QVariant retrieveData(const QString& mimeType, QMetaType) const override {
    const QByteArray* bytes = find(mimeType);
    if (bytes && ownReads == 0) {
      fetched_ = true;
    }
    return bytes ? QVariant(*bytes) : QVariant();
  }

 private:
  const QByteArray* find(const QString& mimeType) const {
    const auto found =
        std::ranges::find(representations_, mimeType, &ClipboardRepresentation::first);
    return found == representations_.end() ? nullptr : &found->second;
  }

  QList<ClipboardRepresentation> representations_;
  mutable bool fetched_ = false;
};

}  // namespace

QStringList X11Clipboard::formats() const {
  const QMimeData* data = clipboard().mimeData();
  return data ? offeredFormats(*data) : QStringList();
}

std::optional<QByteArray> X11Clipboard::read(const QString& mimeType) const {
  const OwnRead own;
  const QMimeData* data = clipboard().mimeData();
  if (!data) {
    return std::nullopt;
  }
  const QStringList offered = offeredFormats(*data);
  if (offered.contains(mimeType)) {
    return data->data(mimeType);
  }
  if (mimeType == u"text/rtf"_s && offered.contains(u"application/rtf"_s)) {
    return data->data(u"application/rtf"_s);
  }
  return std::nullopt;
}

std::optional<QString> X11Clipboard::readText() const {
  const OwnRead own;
  const QMimeData* data = clipboard().mimeData();
  if (!data || !std::ranges::any_of(offeredFormats(*data), isDecodablePlainText)) {
    return std::nullopt;
  }
  return data->text();
}

ClipboardContents X11Clipboard::save() const {
  ClipboardContents contents;
  const OwnRead own;
  const QMimeData* data = clipboard().mimeData();
  if (!data) {
    return contents;
  }
  for (const QString& format : offeredFormats(*data)) {
    contents.representations.append({format, data->data(format)});
  }
  return contents;
}

void X11Clipboard::restore(const ClipboardContents& contents) {
  write(contents.representations);
}

void X11Clipboard::clear() {
  clipboard().clear();
}

bool X11Clipboard::writeText(const QString& text) {
  return write({{u"text/plain"_s, text.toUtf8()}});
}

// Nothing to offer leaves the clipboard without an owner rather than owned and empty.
bool X11Clipboard::write(const QList<ClipboardRepresentation>& representations) {
  if (representations.isEmpty()) {
    clear();
    return true;
  }
  auto* data = new RawMimeData(representations);
  written_ = data;
  clipboard().setMimeData(data);
  // The server ignores an owner whose time is older than the current owner's (one that took the
  // clipboard before Qt handled its event). Qt keeps the data all the same and only warns, but
  // it answers with our data only while the server names us the owner.
  return clipboard().mimeData() == data;
}

bool X11Clipboard::wasFetched() const {
  // Only ever a RawMimeData; gone or no longer ours once another application took over.
  return written_ && clipboard().ownsClipboard() &&
         static_cast<const RawMimeData*>(written_.data())->wasFetched();
}

}  // namespace velto
