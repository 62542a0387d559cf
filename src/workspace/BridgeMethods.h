#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

#include "core/Result.h"
#include "workspace/BridgeDispatcher.h"

namespace velto {

class AuthenticationManager;
class LibraryManager;
class NotificationCenter;
class UrlOpener;
class UsageManager;
class VeltoHistoryManager;
class VoiceManager;

// What the bridge's methods work on; everything outlives the methods.
struct BridgeMethodServices {
  AuthenticationManager& account;
  UsageManager& usage;
  VeltoHistoryManager& history;
  VoiceManager& voices;
  LibraryManager& library;
  // Where app.openExternalUrl sends the links it accepts.
  UrlOpener& browser;
  // Where app.openPermissions asks for the permissions window.
  NotificationCenter& notifications;
  // The program's sign-out, which lets the workspace save first (and the user stay); none: the
  // account's own.
  std::function<QCoro::Task<Result<>>()> signOut = {};
};

// The 24 methods the workspace page calls: its account, history, usage, two actions of the
// program, voices and library. Each handler checks its params before it calls anything, answers
// through its call, and lets a manager's failure escape as "INTERNAL_ERROR" (the library manager
// never fails: its handlers answer with fixed texts, never the manager's own). The handlers
// keep no state; the managers drop everything of a user who leaves.
class BridgeMethods : public QObject {
  Q_OBJECT

 public:
  explicit BridgeMethods(BridgeMethodServices services, QObject* parent = nullptr);

  // Adds the 24 methods to the table, in the order the page's requests are compared with them.
  // The methods must outlive the dispatcher (the program keeps them for its whole run).
  void install(BridgeDispatcher& dispatcher);

  // Account, history, usage and the program.
  QCoro::Task<Result<>> handleAuthGetCurrentUser(BridgeCall call);
  QCoro::Task<Result<>> handleAuthSignOut(BridgeCall call);
  QCoro::Task<Result<>> handleHistoryGetHistory(BridgeCall call);
  QCoro::Task<Result<>> handleUsageGetCurrentUsage(BridgeCall call);
  QCoro::Task<Result<>> handleAppOpenExternalUrl(BridgeCall call);
  QCoro::Task<Result<>> handleAppOpenPermissions(BridgeCall call);

  // Voices and voice builders.
  QCoro::Task<Result<>> handleVoicesGetAllVoices(BridgeCall call);
  QCoro::Task<Result<>> handleVoicesGetAllVoiceBuilders(BridgeCall call);
  QCoro::Task<Result<>> handleVoicesCreateVoiceBuilder(BridgeCall call);
  QCoro::Task<Result<>> handleVoicesUpdateVoiceBuilder(BridgeCall call);
  QCoro::Task<Result<>> handleVoicesDeleteVoiceBuilder(BridgeCall call);
  QCoro::Task<Result<>> handleVoicesGenerateVoice(BridgeCall call);
  QCoro::Task<Result<>> handleVoicesUpdateVoice(BridgeCall call);
  QCoro::Task<Result<>> handleVoicesDeleteVoice(BridgeCall call);

  // The library.
  QCoro::Task<Result<>> handleLibraryGetFolders(BridgeCall call);
  QCoro::Task<Result<>> handleLibraryCreateFolder(BridgeCall call);
  QCoro::Task<Result<>> handleLibraryRenameFolder(BridgeCall call);
  QCoro::Task<Result<>> handleLibraryDeleteFolder(BridgeCall call);
  QCoro::Task<Result<>> handleLibraryGetDocuments(BridgeCall call);
  QCoro::Task<Result<>> handleLibraryGetDocument(BridgeCall call);
  QCoro::Task<Result<>> handleLibraryCreateDocument(BridgeCall call);
  QCoro::Task<Result<>> handleLibraryUpdateDocument(BridgeCall call);
  QCoro::Task<Result<>> handleLibraryMoveDocument(BridgeCall call);
  QCoro::Task<Result<>> handleLibraryDeleteDocument(BridgeCall call);

 private:
  BridgeMethodServices services_;
};

}  // namespace velto
