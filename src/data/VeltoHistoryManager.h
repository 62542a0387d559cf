#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "core/Result.h"
#include "data/HistoryEndpoints.h"
#include "data/HistoryRecords.h"
#include "service/UserScope.h"

namespace velto {

class AuthenticationManager;
class BackendAPIClient;

// The signed-in user's generation history, page after page in the server's order, without
// entries it already holds. It never fails to its caller: a failed page leaves its text in
// error, which only refresh clears.
class VeltoHistoryManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<velto::VeltoHistoryEntry> records READ records NOTIFY recordsChanged)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY isLoadingMoreChanged)
  Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
  Q_PROPERTY(qint64 currentOffset READ currentOffset NOTIFY currentOffsetChanged)

 public:
  VeltoHistoryManager(BackendAPIClient& backend, AuthenticationManager& account);

  const QList<VeltoHistoryEntry>& records() const { return records_; }
  bool hasMore() const { return hasMore_; }
  bool isLoading() const { return isLoading_; }
  bool isLoadingMore() const { return isLoadingMore_; }
  const std::optional<QString>& error() const { return error_; }
  // The offset the next page request sends.
  qint64 currentOffset() const { return currentOffset_; }

  // Starts over from an empty list and loads the first page.
  QCoro::Task<> refresh();
  // The next page, unless one is loading or there is no more.
  QCoro::Task<> loadMore();
  QCoro::Task<Result<VeltoHistoryData>> fetchHistory(qint64 offset);

 signals:
  void recordsChanged(const QList<velto::VeltoHistoryEntry>& records);
  void hasMoreChanged(bool hasMore);
  void isLoadingChanged(bool isLoading);
  void isLoadingMoreChanged(bool isLoadingMore);
  void errorChanged(const std::optional<QString>& error);
  void currentOffsetChanged(qint64 currentOffset);

 private:
  void clear();
  void setRecords(QList<VeltoHistoryEntry> value);
  void setHasMore(bool value);
  void setLoading(bool value);
  void setLoadingMore(bool value);
  void setError(std::optional<QString> value);
  void setCurrentOffset(qint64 value);

  HistoryEndpoints endpoints_;
  QList<VeltoHistoryEntry> records_;
  bool hasMore_ = true;
  bool isLoading_ = false;
  bool isLoadingMore_ = false;
  std::optional<QString> error_;
  qint64 currentOffset_ = 0;
  UserScope user_;
};

}  // namespace velto
