/*
 * Pages through the signed-in user's generation history. refresh empties the state and loads the
 * first page through loadMore, and each loadMore fetches at currentOffset_, appends the records
 * whose ids are not held yet and moves the offset on. Each coroutine takes a user ticket before it
 * awaits and drops its result if the scope has moved on, so a sign-out during a request leaves the
 * cleared state alone. Each setter goes through publish with its own change signal.
 */
#include "data/VeltoHistoryManager.h"

#include <QSet>
#include <limits>

#include "core/Log.h"
#include "core/Published.h"
#include "data/LogLines.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// Clamps instead of wrapping: with a = max - 5 and b = 10 the sum overflows and max is returned;
// an overflow with a negative b gives min.
qint64 saturatingAdd(qint64 a, qint64 b) {
  qint64 sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

}  // namespace

VeltoHistoryManager::VeltoHistoryManager(BackendAPIClient& backend, AuthenticationManager& account)
    : endpoints_(backend, account), user_(account, this, [this] { clear(); }) {}

void VeltoHistoryManager::clear() {
  setCurrentOffset(0);
  setRecords({});
  setHasMore(true);
  setLoading(false);
  setLoadingMore(false);
  setError(std::nullopt);
}

QCoro::Task<> VeltoHistoryManager::refresh() {
  const auto ticket = user_.ticket();
  setCurrentOffset(0);
  setRecords({});
  setHasMore(true);
  setLoading(true);
  setError(std::nullopt);
  co_await loadMore();
  // After a user change, clear has already reset isLoading, so it is left alone.
  if (!ticket.current()) co_return;
  setLoading(false);
}

QCoro::Task<> VeltoHistoryManager::loadMore() {
  // Returns at once while a later page is loading or the last page said there is no more; refresh
  // sets hasMore back to true before it calls here.
  if (isLoadingMore_ || !hasMore_) {
    co_return;
  }
  const auto ticket = user_.ticket();
  // The first page shows as isLoading, set by refresh.
  if (currentOffset_ > 0) {
    setLoadingMore(true);
  }
  auto page = co_await fetchHistory(currentOffset_);
  if (!ticket.current()) co_return;
  // A failure keeps the records, hasMore and the offset, so the next loadMore asks for the same
  // page again.
  if (!page) {
    setError(page.error().description());
    Log::write(data_log::historyNotLoaded(page.error().description()));
    setLoadingMore(false);
    co_return;
  }
  // Only entries already held are left out; a page may name one id twice.
  QSet<QUuid> known;
  for (const VeltoHistoryEntry& entry : records_)
    known.insert(entry.id);
  QList<VeltoHistoryEntry> records = records_;
  for (const VeltoHistoryRecord& record : page->history) {
    if (!known.contains(record.id)) records.append(VeltoHistoryEntry::fromRecord(record));
  }
  setRecords(std::move(records));
  setHasMore(page->pagination.hasMore);
  // The server's page size, not the number of records received.
  setCurrentOffset(saturatingAdd(currentOffset_, page->pagination.limit));
  setLoadingMore(false);
}

QCoro::Task<Result<VeltoHistoryData>> VeltoHistoryManager::fetchHistory(qint64 offset) {
  co_return co_await endpoints_.fetchHistory(offset);
}

void VeltoHistoryManager::setRecords(QList<VeltoHistoryEntry> value) {
  publish(this, records_, std::move(value), &VeltoHistoryManager::recordsChanged);
}

void VeltoHistoryManager::setHasMore(bool value) {
  publish(this, hasMore_, value, &VeltoHistoryManager::hasMoreChanged);
}

void VeltoHistoryManager::setLoading(bool value) {
  publish(this, isLoading_, value, &VeltoHistoryManager::isLoadingChanged);
}

void VeltoHistoryManager::setLoadingMore(bool value) {
  publish(this, isLoadingMore_, value, &VeltoHistoryManager::isLoadingMoreChanged);
}

void VeltoHistoryManager::setError(std::optional<QString> value) {
  publish(this, error_, std::move(value), &VeltoHistoryManager::errorChanged);
}

void VeltoHistoryManager::setCurrentOffset(qint64 value) {
  publish(this, currentOffset_, value, &VeltoHistoryManager::currentOffsetChanged);
}

}  // namespace velto
