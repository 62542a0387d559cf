#include "workspace/BridgeEvents.h"

#include <QJsonArray>
#include <QPointer>

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "data/VoiceManager.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"
#include "service/UsageManager.h"
#include "workspace/BridgeDispatcher.h"
#include "workspace/PageRecords.h"

using namespace Qt::StringLiterals;

namespace velto {

BridgeEvents::BridgeEvents(BridgeDispatcher& dispatcher, NotificationCenter& notifications,
                           BridgeEventSources sources, Scheduler& scheduler)
    : QObject(&dispatcher), dispatcher_(dispatcher), sources_(sources), scheduler_(scheduler) {
  notifications.observe(notification::kAuthStateChanged, this,
                        [this](const Notification&) { authStateChanged(); });
  notifications.observe(notification::kUsageUpdated, this,
                        [this](const Notification&) { usageUpdated(); });
  notifications.observe(notification::kVoicesChanged, this,
                        [this](const Notification&) { voicesChanged(); });
  notifications.observe(notification::kVoiceBuildersChanged, this,
                        [this](const Notification&) { voiceBuildersChanged(); });
  if (sources.backend) {
    connect(sources.backend, &BackendAPIClient::answeredAgain, this, [this] {
      scheduler_.post(this, [this] {
        dispatcher_.postEvent(u"BACKEND_ANSWERED_AGAIN"_s, QJsonValue(QJsonValue::Null));
      });
    });
  }
}

void BridgeEvents::authStateChanged() {
  scheduler_.post(this, [this] { sendAuthState(); });
}

QCoro::Task<> BridgeEvents::sendAuthState() {
  QPointer<BridgeEvents> self(this);
  AuthenticationManager& account = sources_.account;
  QJsonValue payload(QJsonValue::Null);
  if (account.isAuthenticated()) {
    const Result<QString> current = co_await account.currentUserId();
    if (!self) co_return;
    const Result<QString> userId = pageUserId(current);
    if (userId) {
      payload = userRecord(*userId, account.userEmail(), account.userDisplayName());
    } else {
      Log::write(u"Failed to get user for auth state change: "_s + userId.error().description());
    }
  }
  dispatcher_.postEvent(u"AUTH_STATE_CHANGED"_s, payload);
}

void BridgeEvents::usageUpdated() {
  scheduler_.post(this, [this] {
    const UsageManager& usage = sources_.usage;
    dispatcher_.postEvent(u"USAGE_UPDATED"_s,
                          usageRecord(usage.usageData(), usage.usagePercentage()));
  });
}

void BridgeEvents::voicesChanged() {
  scheduler_.post(this, [this] {
    QJsonArray voices;
    for (const Voice& voice : sources_.voices.voices())
      voices.append(voiceToDictionary(voice));
    dispatcher_.postEvent(u"VOICES_CHANGED"_s, voices);
  });
}

void BridgeEvents::voiceBuildersChanged() {
  scheduler_.post(this, [this] {
    QJsonArray builders;
    for (const VoiceBuilder& builder : sources_.voices.voiceBuilders()) {
      builders.append(voiceBuilderToDictionary(builder));
    }
    dispatcher_.postEvent(u"BUILDERS_CHANGED"_s, builders);
  });
}

}  // namespace velto
