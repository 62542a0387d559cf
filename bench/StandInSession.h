#pragma once

// The program's objects around one prompt window's chat session, for the benchmarks that draw a
// prompt window: the simulated editor's desktop and the target window on it, and the session
// signed in to a loopback stand-in. The window itself is the benchmark's own.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <memory>

#include "StandIn.h"
#include "capture/AccessibilityManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "chat/ChatViewModel.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "data/LibraryManager.h"
#include "data/VoiceManager.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "platform/sim/SimDesktop.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"

namespace velto::bench {

// A simulated editor's desktop, and the target window a session captures from and writes to.
struct SimulatedTarget {
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  StoredFocusManager storedFocus{desktop, desktop, {}};
  AccessibilityManager capture{clipboard, desktop, desktop, {}};
  TargetWindow target{{clipboard, desktop, desktop, storedFocus, capture}};
};

// A session signed in to the stand-in, capturing from the simulated editor.
struct StandInSession : SimulatedTarget {
  Log::Capture quiet;
  standin::StandIn standIn;
  MemorySecretStore secrets;
  RecordingUrlOpener browser;
  std::unique_ptr<AuthenticationManager> account;
  std::unique_ptr<BackendAPIClient> backend;
  NotificationCenter notifications;
  std::unique_ptr<LibraryManager> library;
  std::unique_ptr<VoiceManager> voices;
  std::shared_ptr<ChatViewModel> session;

  // Signed in (waits up to 20 s for the stored session to be restored), with `document` open in
  // the editor, its focus stored, and the session's initial document.
  explicit StandInSession(const AttributedText& document) {
    using namespace Qt::StringLiterals;
    const auto minted = standIn.mintSession(standin::StandIn::kTestUserId);
    const AuthSession stored{QString::fromStdString(minted.accessToken),
                             QString::fromStdString(minted.refreshToken), minted.expiresAt,
                             AuthUser{QString::fromUtf8(standin::StandIn::kTestUserId), {}}};
    secrets.insert(u"session"_s, QString::fromUtf8(QJsonDocument(stored.toJson()).toJson()));
    account = std::make_unique<AuthenticationManager>(
        AuthenticationManager::Configuration{QString::fromStdString(standIn.baseUrl()),
                                             QString::fromStdString(standIn.anonKey())},
        secrets, browser);
    backend = std::make_unique<BackendAPIClient>(QUrl(QString::fromStdString(standIn.apiBaseUrl())),
                                                 *account);
    library = std::make_unique<LibraryManager>(*backend, *account);
    voices = std::make_unique<VoiceManager>(*backend, *account, notifications);
    QElapsedTimer waited;
    waited.start();
    while (!account->signedInUserId() && !waited.hasExpired(20'000)) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    desktop.open(u"Mousepad"_s, document, 3);
    storedFocus.storeFocusedElement();
    session = ChatViewModel::create(*backend, *library, ChatDesktop{target, [] {}});
    session->setInitialDocument(document);
  }
};

}  // namespace velto::bench
