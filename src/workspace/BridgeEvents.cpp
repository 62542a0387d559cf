/*
 * Subscribes at construction to the voice notifications and, when given, to the backend's and
 * usage manager's signals. Each one posts work to the scheduler with this as context; that work
 * reads the managers' current state when it runs and sends the event through the dispatcher. The
 * object is a child of the dispatcher, so it and its subscriptions are destroyed with it.
 */
#include "workspace/BridgeEvents.h"

#include <QJsonArray>

#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "data/VoiceManager.h"
#include "service/BackendAPIClient.h"
#include "service/UsageManager.h"
#include "workspace/BridgeDispatcher.h"
#include "workspace/PageRecords.h"

using namespace Qt::StringLiterals;

namespace velto {

BridgeEvents::BridgeEvents(BridgeDispatcher& dispatcher, NotificationCenter& notifications,
                           BridgeEventSources sources, Scheduler& scheduler)
    : QObject(&dispatcher), dispatcher_(dispatcher), sources_(sources), scheduler_(scheduler) {
  // this is the observer's context, so the subscription does not outlive this object.
  notifications.observe(notification::kVoicesChanged, this,
                        [this](const Notification&) { voicesChanged(); });
  notifications.observe(notification::kVoiceBuildersChanged, this,
                        [this](const Notification&) { voiceBuildersChanged(); });
  if (sources.backend) {
    connect(sources.backend, &BackendAPIClient::answeredAgain, this, [this] {
      // Deferred like the list events, so a reply already queued goes out first.
      scheduler_.post(this, [this] {
        dispatcher_.postEvent(u"BACKEND_ANSWERED_AGAIN"_s, QJsonValue(QJsonValue::Null));
      });
    });
  }
  if (UsageManager* usage = sources.usage) {
    connect(usage, &UsageManager::usageDataChanged, this, [this, usage] {
      scheduler_.post(this, [this, usage] {
        // The usage data is read again when the posted work runs; if it is gone by then, no event
        // is sent.
        if (!usage->usageData()) return;  // a user left: the workspace goes with them
        dispatcher_.postEvent(u"USAGE_UPDATED"_s,
                              usageRecord(usage->usageData(), usage->usagePercentage()));
      });
    });
  }
}

void BridgeEvents::voicesChanged() {
  // The list is read when the posted work runs, so several changes before then each send the list
  // as it is at that moment.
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
