#include "workspace/BridgeMethods.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <utility>

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "data/VeltoHistoryManager.h"
#include "platform/UrlOpener.h"
#include "service/AuthenticationManager.h"
#include "service/UsageManager.h"
#include "workspace/BridgeEvents.h"
#include "workspace/BridgeParams.h"
#include "workspace/ExternalLinks.h"
#include "workspace/LogLines.h"
#include "workspace/PageRecords.h"

using namespace Qt::StringLiterals;

namespace velto {

namespace {

constexpr qint64 kDefaultHistoryLimit = 50;

qint64 saturatingAdd(qint64 a, qint64 b) {
  qint64 sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

const QJsonValue kNull(QJsonValue::Null);

}  // namespace

BridgeMethods::BridgeMethods(BridgeMethodServices services, QObject* parent)
    : QObject(parent), services_(services) {}

void BridgeMethods::install(BridgeDispatcher& dispatcher) {
  using Handler = QCoro::Task<Result<>> (BridgeMethods::*)(BridgeCall);
  const std::pair<QLatin1StringView, Handler> table[] = {
      {"auth.getCurrentUser"_L1, &BridgeMethods::handleAuthGetCurrentUser},
      {"auth.signOut"_L1, &BridgeMethods::handleAuthSignOut},
      {"history.getHistory"_L1, &BridgeMethods::handleHistoryGetHistory},
      {"usage.getCurrentUsage"_L1, &BridgeMethods::handleUsageGetCurrentUsage},
      {"app.openExternalUrl"_L1, &BridgeMethods::handleAppOpenExternalUrl},
      {"app.openPermissions"_L1, &BridgeMethods::handleAppOpenPermissions},
      {"voices.getAllVoices"_L1, &BridgeMethods::handleVoicesGetAllVoices},
      {"voices.getAllVoiceBuilders"_L1, &BridgeMethods::handleVoicesGetAllVoiceBuilders},
      {"voices.createVoiceBuilder"_L1, &BridgeMethods::handleVoicesCreateVoiceBuilder},
      {"voices.updateVoiceBuilder"_L1, &BridgeMethods::handleVoicesUpdateVoiceBuilder},
      {"voices.deleteVoiceBuilder"_L1, &BridgeMethods::handleVoicesDeleteVoiceBuilder},
      {"voices.generateVoice"_L1, &BridgeMethods::handleVoicesGenerateVoice},
      {"voices.updateVoice"_L1, &BridgeMethods::handleVoicesUpdateVoice},
      {"voices.deleteVoice"_L1, &BridgeMethods::handleVoicesDeleteVoice},
      {"library.getFolders"_L1, &BridgeMethods::handleLibraryGetFolders},
      {"library.createFolder"_L1, &BridgeMethods::handleLibraryCreateFolder},
      {"library.renameFolder"_L1, &BridgeMethods::handleLibraryRenameFolder},
      {"library.deleteFolder"_L1, &BridgeMethods::handleLibraryDeleteFolder},
      {"library.getDocuments"_L1, &BridgeMethods::handleLibraryGetDocuments},
      {"library.getDocument"_L1, &BridgeMethods::handleLibraryGetDocument},
      {"library.createDocument"_L1, &BridgeMethods::handleLibraryCreateDocument},
      {"library.updateDocument"_L1, &BridgeMethods::handleLibraryUpdateDocument},
      {"library.moveDocument"_L1, &BridgeMethods::handleLibraryMoveDocument},
      {"library.deleteDocument"_L1, &BridgeMethods::handleLibraryDeleteDocument},
  };
  for (const auto& [name, handler] : table) {
    // The member coroutine takes the call into its own frame; the methods outlive the store.
    dispatcher.addMethod(QString(name), [this, handler](BridgeCall call) {
      return (this->*handler)(std::move(call));
    });
  }
}

QCoro::Task<Result<>> BridgeMethods::handleAuthGetCurrentUser(BridgeCall call) {
  QPointer<BridgeMethods> self(this);
  AuthenticationManager& account = services_.account;
  if (!account.isAuthenticated()) {
    call.reply(kNull);
    co_return Result<>();
  }
  const Result<QString> current = co_await account.currentUserId();
  if (!self) co_return Result<>();
  const Result<QString> userId = pageUserId(current);
  if (!userId) {
    Log::write(workspace_log::currentUserUnknown(userId.error().description()));
    call.reply(kNull);
    co_return Result<>();
  }
  call.reply(userRecord(*userId, account.userEmail(), account.userDisplayName()));
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleAuthSignOut(BridgeCall call) {
  // Without a client the account fails with its own "not initialized" error. A sign-out that
  // succeeds takes the workspace away, and the reply with it.
  std::function<QCoro::Task<Result<>>()> signOut = services_.signOut;
  if (!signOut) signOut = [&account = services_.account] { return account.signOut(); };
  const Result<> signedOut = co_await signOut();
  if (!signedOut) co_return fail(signedOut.error());
  call.reply(kNull);
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleHistoryGetHistory(BridgeCall call) {
  QPointer<BridgeMethods> self(this);
  qint64 offset = 0;
  qint64 limit = kDefaultHistoryLimit;
  if (const auto params = bridge::objectParams(call.params)) {
    offset = bridge::readInteger(*params, u"offset").value_or(0);
    limit = bridge::readInteger(*params, u"limit").value_or(kDefaultHistoryLimit);
  }
  VeltoHistoryManager& history = services_.history;
  // An empty list is loaded from its first page.
  if (history.records().isEmpty()) {
    co_await history.refresh();
    if (!self) co_return Result<>();
  }
  // A window past what is held loads the next pages first, while the server has more. A page
  // that brings nothing new (it failed) ends it, as does a first page that failed: the page
  // hears what is held.
  const qint64 wanted = limit > 0 ? saturatingAdd(offset, limit) : 0;
  while (!history.records().isEmpty() && history.hasMore() && wanted > history.records().size()) {
    const qsizetype before = history.records().size();
    if (history.isLoadingMore()) {
      // Another request's page is on its way: it may be the one this window needs.
      co_await qCoro(&history, &VeltoHistoryManager::isLoadingMoreChanged);
    } else {
      co_await history.loadMore();
    }
    if (!self) co_return Result<>();
    if (history.records().size() == before && !history.isLoadingMore()) break;
  }
  const Result<QString> current = co_await services_.account.currentUserId();
  if (!self) co_return Result<>();
  const QString userId = pageUserId(current).value_or(QString());

  const QList<VeltoHistoryEntry>& records = history.records();
  const qint64 held = records.size();
  // offset <= i < offset + limit, the end saturated: a window far out is empty, not wrapped.
  const qint64 first = std::max<qint64>(offset, 0);
  const qint64 end = std::min(saturatingAdd(offset, limit), held);
  QJsonArray entries;
  for (qint64 i = first; i < end; ++i)
    entries.append(historyEntryToDictionary(records[i], userId));
  call.reply(historyPageRecord(entries, history.hasMore(), held));
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleUsageGetCurrentUsage(BridgeCall call) {
  QPointer<BridgeMethods> self(this);
  UsageManager& usage = services_.usage;
  co_await usage.fetchUsage();
  if (!self) co_return Result<>();
  call.reply(usageRecord(usage.usageData(), usage.usagePercentage()));
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleAppOpenExternalUrl(BridgeCall call) {
  // Only the page's own kinds of link leave the program: web pages and mail. A file, a script,
  // data or one of the program's own sign-in links never reaches the desktop.
  const std::optional<QString> text = bridge::textParams(call.params);
  const QUrl url = text ? QUrl(*text, QUrl::StrictMode) : QUrl();
  if (!text || !isOpenableExternalUrl(url)) {
    call.replyError(u"INVALID_PARAMS"_s, u"Invalid URL parameter"_s);
    co_return Result<>();
  }
  if (!services_.browser.openUrl(url)) {
    Log::write(workspace_log::bridgeLinkNotOpened(Log::redactUrl(url)));
  }
  call.reply(kNull);
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleAppOpenPermissions(BridgeCall call) {
  services_.notifications.post(notification::kOpenPermissionsWindow);
  call.reply(kNull);
  co_return Result<>();
}

}  // namespace velto
