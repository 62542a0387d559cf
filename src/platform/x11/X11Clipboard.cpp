#include "platform/x11/X11Clipboard.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include "core/Log.h"
#include "platform/EventWaits.h"

// After the Qt headers: it brings Xlib, whose macros clash with Qt's names.
#include "platform/x11/X11Connection.h"

namespace velto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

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
  // LibreOffice Writer answers a read of its link form by putting a bookmark into the document
  // the copy came from, a step on its undo stack that the user's next Undo takes back in place
  // of theirs. The form only pastes a link to that document; its text is in the others.
  static const QString writersLink = u"application/x-openoffice-link"_s;
  return targets.contains(format) || format.section(u';', 0, 0) == writersLink;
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

// Whether the event Qt is handling now is a request for the clipboard from another application
// (neither this process nor the clipboard manager): the native event filter sees each event just
// before Qt handles it, and Qt asks our QMimeData for the bytes while it answers.
thread_local bool answeringAnotherApplication = false;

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
    if (bytes && ownReads == 0 && answeringAnotherApplication) {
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

// How long LibreOffice (its own X11 clipboard, not GTK's) answers a paste from the list of
// formats it read last, whoever owns the clipboard now: while its clock shows the second it
// read the list or the next one, so at most two seconds; and a little for our seeing the request
// before it reads its clock.
constexpr auto kFormatListReuse = 2100ms;

// XFixes' SelectionNotify event as it comes off the wire.
struct XFixesSelectionNotify {
  quint8 responseType;
  quint8 subtype;
  quint16 sequence;
  quint32 window;
  quint32 owner;
  quint32 selection;
  quint32 timestamp;
  quint32 selectionTimestamp;
};
constexpr int kXFixesSelectionNotify = 0;  // the event's offset from the extension's first
constexpr quint8 kSetSelectionOwner = 0;   // subtypes 1 and 2: the owner's window or client went

}  // namespace

// Watches the events on Qt's connection for fetches of our writes and for new owners. It never
// takes an event away from Qt.
class X11Clipboard::Events final : public QObject, public QAbstractNativeEventFilter {
 public:
  Events() {
    Display* display = x11::qtDisplay();
    connection_ = x11::qtConnection();
    if (!display || !connection_) return;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    idMask_ = setup->resource_id_mask;
    ownClient_ = clientOf(setup->resource_id_base);
    clipboardAtom_ = x11::atom(display, "CLIPBOARD");
    managerAtom_ = x11::atom(display, "CLIPBOARD_MANAGER");
    int opcode = 0;
    int firstError = 0;
    if (!XQueryExtension(display, "XFIXES", &opcode, &xfixesEvent_, &firstError)) {
      xfixesEvent_ = -1;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & ~0x80;
    answeringAnotherApplication = false;
    if (type == XCB_SELECTION_REQUEST) {
      const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
      if (request->selection == clipboardAtom_ && isAnotherApplication(request->requestor)) {
        answeringAnotherApplication = true;
        ++requests;
        noteRequestBy(clientOf(request->requestor));
        // Qt answers after this filter returns, within the same turn of the event loop.
        QMetaObject::invokeMethod(
            this,
            [this] {
              answeringAnotherApplication = false;
              fetches.check();
            },
            Qt::QueuedConnection);
      }
    } else if (xfixesEvent_ >= 0 && type == xfixesEvent_ + kXFixesSelectionNotify) {
      const auto* notify = reinterpret_cast<const XFixesSelectionNotify*>(event);
      // Qt asks for PRIMARY's notices too.
      if (notify->subtype == kSetSelectionOwner && notify->selection == XCB_ATOM_PRIMARY &&
          notify->owner != XCB_NONE && clientOf(notify->owner) != ownClient_) {
        ++primaryTakes;
        primaryTakeWaits.check();
      }
      if (notify->subtype == kSetSelectionOwner && notify->selection == clipboardAtom_ &&
          notify->owner != XCB_NONE && clientOf(notify->owner) != ownClient_) {
        ++ownerChanges;
        ownerChangeWaits.check();
        fetches.check();
        if (kept && !kept->until.hasExpired() &&
            (kept->window == 0 || clientOf(kept->window) == clientOf(notify->owner))) {
          // Put back on a later turn, not while Qt handles the new owner.
          QMetaObject::invokeMethod(
              this, [this] { putBack(); }, Qt::QueuedConnection);
        } else if (kept && kept->until.hasExpired()) {
          kept.reset();
        }
      }
    }
    return false;
  }

  // Contents put back over the next copy of the application of `window` (of any, for 0), until
  // the deadline; forgotten at any write of ours.
  struct Kept {
    ClipboardContents contents;
    quint64 window = 0;
    int copies = 1;
    QDeadlineTimer until;
  };
  std::optional<Kept> kept;
  std::function<void(const ClipboardContents&)> write;

  void putBack() {
    if (!kept) return;
    Kept left = *kept;
    --left.copies;
    if (write) write(left.contents);  // (a write, which ends the keep)
    if (left.copies > 0 && !left.until.hasExpired()) kept = std::move(left);
  }

  quint64 ownerChanges = 0;
  quint64 primaryTakes = 0;
  quint64 requests = 0;  // of our clipboard by other applications, whatever target they ask for
  EventWaits fetches;
  EventWaits ownerChangeWaits;
  EventWaits primaryTakeWaits;

  // Whether the client of `window`, or another client of its process, owns PRIMARY now.
  bool primaryOwnedBy(quint64 window) const {
    if (!connection_ || window == 0) return false;
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, XCB_ATOM_PRIMARY), nullptr);
    const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    if (owner == XCB_NONE) return false;
    if (clientOf(owner) == clientOf(quint32(window))) return true;
    const auto process = x11::clientProcess(connection_, quint32(window));
    return process && x11::clientProcess(connection_, owner) == process;
  }

  // How long ago the application of `window` last asked for our clipboard (its list of formats
  // included), from the window's own client or another one of its process (LibreOffice's
  // clipboard has a connection of its own); nothing when not within kFormatListReuse.
  std::optional<std::chrono::milliseconds> sinceRequestBy(quint64 window) const {
    if (window == 0) return std::nullopt;  // (X-Resource would take client 0 for every client)
    const quint32 target = clientOf(quint32(window));
    std::optional<qint64> targetProcess;
    bool processAsked = false;
    std::optional<std::chrono::milliseconds> since;
    for (auto it = lastRequests_.cbegin(); it != lastRequests_.cend(); ++it) {
      const auto elapsed = std::chrono::milliseconds(it.value().elapsed());
      if (elapsed >= kFormatListReuse || (since && *since <= elapsed)) continue;
      bool same = it.key() == target;
      if (!same) {
        if (!std::exchange(processAsked, true)) {
          targetProcess = x11::clientProcess(connection_, quint32(window));
        }
        same = targetProcess && x11::clientProcess(connection_, it.key()) == targetProcess;
      }
      if (same) since = elapsed;
    }
    return since;
  }

 private:
  // The resource ids of one client share the bits outside the mask.
  quint32 clientOf(quint32 resource) const { return resource & ~idMask_; }

  void noteRequestBy(quint32 client) {
    lastRequests_.removeIf([](const auto& entry) {
      return std::chrono::milliseconds(entry.value().elapsed()) >= kFormatListReuse;
    });
    lastRequests_[client].start();
  }

  // A client other than ours and the clipboard manager's. The manager fetches whatever is on
  // offer to keep it, which tells nothing about a paste.
  bool isAnotherApplication(xcb_window_t requestor) const {
    const quint32 client = clientOf(requestor);
    if (client == ownClient_) return false;
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, managerAtom_), nullptr);
    const xcb_window_t manager = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    return manager == XCB_NONE || clientOf(manager) != client;
  }

  xcb_connection_t* connection_ = nullptr;
  quint32 idMask_ = 0;
  quint32 ownClient_ = 0;
  xcb_atom_t clipboardAtom_ = XCB_NONE;
  xcb_atom_t managerAtom_ = XCB_NONE;
  int xfixesEvent_ = -1;
  // Since each client last asked for our clipboard, over the last kFormatListReuse at least.
  QHash<quint32, QElapsedTimer> lastRequests_;
};

X11Clipboard::X11Clipboard() : events_(std::make_unique<Events>()) {
  events_->write = [this](const ClipboardContents& contents) {
    Log::write(u"⚠️ X11Clipboard: A late copy took the clipboard; putting it back"_s);
    restore(contents);
  };
}

X11Clipboard::~X11Clipboard() = default;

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

std::optional<QByteArray> X11Clipboard::readTextBytes() const {
  const OwnRead own;
  const QMimeData* data = clipboard().mimeData();
  if (!data) return std::nullopt;
  // Qt reads text/plain from UTF8_STRING when it is on offer (then STRING, TEXT, the text/plain
  // target). QMimeData::text() would ask for text/plain;charset=utf-8 first.
  const QStringList offered = offeredFormats(*data);
  const auto type = std::ranges::find_if(offered, isDecodablePlainText);
  if (type == offered.end()) return std::nullopt;
  const QString read = offered.contains(u"text/plain"_s) ? u"text/plain"_s : *type;
  return data->data(read);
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
  events_->kept.reset();
  clipboard().clear();
}

bool X11Clipboard::writeText(const QString& text) {
  return write({{u"text/plain"_s, text.toUtf8()}});
}

// Nothing to offer leaves the clipboard without an owner rather than owned and empty.
bool X11Clipboard::write(const QList<ClipboardRepresentation>& representations) {
  events_->kept.reset();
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

QCoro::Task<bool> X11Clipboard::awaitFetch(std::chrono::milliseconds quiet,
                                           std::chrono::milliseconds limit) {
  const quint64 owners = ownerChanges();
  const std::function<quint64()> asked = [this] { return events_->requests; };
  const std::function<bool()> settled = [this, owners] {
    return wasFetched() || ownerChanges() > owners;
  };
  co_await events_->fetches.untilQuiet(asked, settled, quiet, limit);
  co_return wasFetched();
}

QCoro::Task<bool> X11Clipboard::awaitRequestsEnd(std::chrono::milliseconds quiet,
                                                 std::chrono::milliseconds timeout) {
  const quint64 owners = ownerChanges();
  const std::function<quint64()> count = [this] { return events_->requests; };
  // Another owner ends the requests for ours.
  const std::function<bool()> taken = [this, owners] { return ownerChanges() > owners; };
  const bool ended = co_await events_->fetches.untilQuiet(count, taken, quiet, timeout);
  co_return ended;
}

bool X11Clipboard::readOurFormatsLately(quint64 window) const {
  return events_->sinceRequestBy(window).has_value();
}

QCoro::Task<> X11Clipboard::awaitFreshFormatLists(quint64 window) {
  auto since = events_->sinceRequestBy(window);
  if (!since) co_return;
  Log::write(
      u"🔵 X11Clipboard: The target read our clipboard %1 ms ago; waiting for its list of "
      u"formats to go stale"_s.arg(since->count()));
  // A timer may end a little early (Qt's coarse timers by up to 5 %): until the list is stale.
  while (since) {
    const auto remaining = kFormatListReuse - *since;
    co_await QCoro::sleepFor(remaining);
    since = events_->sinceRequestBy(window);
  }
}

void X11Clipboard::keepAgainstLateCopy(ClipboardContents contents, quint64 window, int copies,
                                       std::chrono::milliseconds within) {
  events_->kept = Events::Kept{std::move(contents), window, copies, QDeadlineTimer(within)};
}

bool X11Clipboard::writeOverLateCopies(const QList<ClipboardRepresentation>& representations) {
  auto kept = std::exchange(events_->kept, std::nullopt);
  const bool written = write(representations);
  if (written && kept && !kept->until.hasExpired() && !representations.isEmpty()) {
    kept->contents = ClipboardContents{representations};
    events_->kept = std::move(kept);
  }
  return written;
}

quint64 X11Clipboard::ownerChanges() const {
  return events_->ownerChanges;
}

quint64 X11Clipboard::primaryTakes() const {
  return events_->primaryTakes;
}

QCoro::Task<bool> X11Clipboard::awaitPrimaryTake(quint64 after, std::chrono::milliseconds timeout) {
  return events_->primaryTakeWaits.until([this, after] { return primaryTakes() > after; }, timeout);
}

// A waiter resumes on a later turn than the notice of a new owner, once Qt has dropped what it
// knew of the old one.
std::optional<QString> X11Clipboard::readPrimaryText() const {
  const OwnRead own;
  const QMimeData* data = clipboard().mimeData(QClipboard::Selection);
  if (!data) return std::nullopt;
  const QStringList offered = offeredFormats(*data);
  const auto type = std::ranges::find_if(offered, isDecodablePlainText);
  if (type == offered.end()) return std::nullopt;
  const QString read = offered.contains(u"text/plain"_s) ? u"text/plain"_s : *type;
  return QString::fromUtf8(data->data(read));
}

bool X11Clipboard::primaryOwnedBy(quint64 window) const {
  return events_->primaryOwnedBy(window);
}

QCoro::Task<bool> X11Clipboard::awaitOwnerChange(quint64 after, std::chrono::milliseconds timeout) {
  return events_->ownerChangeWaits.until([this, after] { return ownerChanges() > after; }, timeout);
}

}  // namespace velto
