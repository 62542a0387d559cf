#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "core/Result.h"
#include "data/VoiceEndpoints.h"
#include "data/VoiceRecords.h"
#include "service/UserScope.h"

namespace velto {

class AuthenticationManager;
class BackendAPIClient;
class NotificationCenter;

// The signed-in user's voices (in the backend's order) and voice builders (most recently
// changed first). The eight backend operations fail to their caller and leave isLoading and
// error alone; only the two loads keep their failure in error. Every assignment of a list
// emits its signal and posts its notification, also when the list did not change.
class VoiceManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<velto::Voice> voices READ voices NOTIFY voicesChanged)
  Q_PROPERTY(
      QList<velto::VoiceBuilder> voiceBuilders READ voiceBuilders NOTIFY voiceBuildersChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)

 public:
  VoiceManager(BackendAPIClient& backend, AuthenticationManager& account,
               NotificationCenter& notifications);

  const QList<Voice>& voices() const { return voices_; }
  const QList<VoiceBuilder>& voiceBuilders() const { return voiceBuilders_; }
  bool isLoading() const { return isLoading_; }
  const std::optional<QString>& error() const { return error_; }

  QCoro::Task<Result<QList<Voice>>> fetchVoices();
  QCoro::Task<Result<QList<VoiceBuilder>>> fetchVoiceBuilders();
  QCoro::Task<Result<QString>> createVoiceBuilder();
  QCoro::Task<Result<QString>> generateVoice(QString voiceBuilderId);
  // The name goes only to the backend; the local builder takes the raw data and a new time.
  QCoro::Task<Result<>> updateVoiceBuilder(QString voiceBuilderId, std::optional<QString> name,
                                           std::optional<RawData> rawData);
  QCoro::Task<Result<>> updateVoice(QString voiceVersionId, RawData rawData);
  QCoro::Task<Result<>> deleteVoice(QString voiceVersionId);
  QCoro::Task<Result<>> deleteVoiceBuilder(QString voiceBuilderId);

  // Progress shows only over an empty list; failures stay in error.
  QCoro::Task<> loadVoices();
  QCoro::Task<> refreshVoiceBuilders();

  // Folds a fresh builder list into the current one: unchanged builders (same updatedAt) keep
  // the local copy, and the list is assigned once, only when something was added, updated or
  // removed.
  void mergeVoiceBuilders(QList<VoiceBuilder> builders);
  // The local edits a view makes after its own save (types named in full for the meta-object).
  Q_INVOKABLE void addVoiceBuilder(const velto::VoiceBuilder& builder);
  Q_INVOKABLE void updateVoiceBuilderLocally(const velto::VoiceBuilder& builder);
  Q_INVOKABLE void updateVoiceLocally(const velto::Voice& voice);
  // Given raw data merges into the local copy (given keys win), which gets a new updatedAt.
  Q_INVOKABLE void applyBuilderUpdateLocally(const QString& voiceBuilderId,
                                             const std::optional<velto::RawData>& rawData);
  Q_INVOKABLE void applyVoiceUpdateLocally(const QString& voiceVersionId,
                                           const velto::RawData& rawData);

  // Now in UTC with six fractional digits: "2024-05-01T10:20:30.123456Z".
  static QString currentTimestamp();

 signals:
  void voicesChanged(const QList<velto::Voice>& voices);
  void voiceBuildersChanged(const QList<velto::VoiceBuilder>& voiceBuilders);
  void isLoadingChanged(bool isLoading);
  void errorChanged(const std::optional<QString>& error);

 private:
  void clear();
  void setVoices(QList<Voice> value);
  void setVoiceBuilders(QList<VoiceBuilder> value);
  void setLoading(bool value);
  void setError(std::optional<QString> value);

  VoiceEndpoints endpoints_;
  NotificationCenter& notifications_;
  QList<Voice> voices_;
  QList<VoiceBuilder> voiceBuilders_;
  bool isLoading_ = false;
  std::optional<QString> error_;
  UserScope user_;
};

}  // namespace velto
