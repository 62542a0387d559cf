#pragma once

#include <QObject>

#include "core/NotificationNames.h"
#include "core/Scheduler.h"

namespace velto {

class BackendAPIClient;
class BridgeDispatcher;
class NotificationCenter;
class UsageManager;
class VoiceManager;

// What the change events carry.
struct BridgeEventSources {
  VoiceManager& voices;
  // Tells the page when the backend answers again after a failure ("BACKEND_ANSWERED_AGAIN").
  BackendAPIClient* backend = nullptr;
  // Tells the page the usage whenever it changes ("USAGE_UPDATED").
  UsageManager* usage = nullptr;
};

// Turns two notifications into events for the page: "VoicesChanged" → "VOICES_CHANGED" and
// "VoiceBuildersChanged" → "BUILDERS_CHANGED" (the current lists). Each event is built from the
// managers' state on a later turn of the event loop, so the reply of a request whose work changed a
// list goes out before the event that the change caused. The backend's answer after a failure goes
// to the page as "BACKEND_ANSWERED_AGAIN" (no payload), so that work it could not do meanwhile (a
// save) tries again at once. Fresh usage figures go to the page as "USAGE_UPDATED" (the usage
// record), so its meter follows a prompt while it shows.
class BridgeEvents : public QObject {
  Q_OBJECT

 public:
  BridgeEvents(BridgeDispatcher& dispatcher, NotificationCenter& notifications,
               BridgeEventSources sources, Scheduler& scheduler = QtScheduler::shared());

  void voicesChanged();
  void voiceBuildersChanged();

 private:
  BridgeDispatcher& dispatcher_;
  BridgeEventSources sources_;
  Scheduler& scheduler_;
};

}  // namespace velto
