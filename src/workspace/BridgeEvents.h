#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "core/NotificationNames.h"
#include "core/Scheduler.h"

namespace velto {

class AuthenticationManager;
class BackendAPIClient;
class BridgeDispatcher;
class NotificationCenter;
class UsageManager;
class VoiceManager;

// The managers whose state the change events carry.
struct BridgeEventSources {
  AuthenticationManager& account;
  UsageManager& usage;
  VoiceManager& voices;
  // Tells the page when the backend answers again after a failure ("BACKEND_ANSWERED_AGAIN").
  BackendAPIClient* backend = nullptr;
};

// Turns four notifications into events for the page: "AuthStateChanged" → "AUTH_STATE_CHANGED"
// (the user record, or null), "UsageUpdated" → "USAGE_UPDATED", "VoicesChanged" →
// "VOICES_CHANGED" and "VoiceBuildersChanged" → "BUILDERS_CHANGED" (the current lists). Each event
// is built from the managers' state on a later turn of the event loop, so the reply of a request
// whose work changed a list goes out before the event that the change caused. The backend's
// answer after a failure goes to the page as "BACKEND_ANSWERED_AGAIN" (no payload), so that work
// it could not do meanwhile (a save) tries again at once.
class BridgeEvents : public QObject {
  Q_OBJECT

 public:
  BridgeEvents(BridgeDispatcher& dispatcher, NotificationCenter& notifications,
               BridgeEventSources sources, Scheduler& scheduler = QtScheduler::shared());

  void authStateChanged();
  void usageUpdated();
  void voicesChanged();
  void voiceBuildersChanged();

 private:
  QCoro::Task<> sendAuthState();

  BridgeDispatcher& dispatcher_;
  BridgeEventSources sources_;
  Scheduler& scheduler_;
};

}  // namespace velto
