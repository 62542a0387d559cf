#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

#include "platform/WebPage.h"
#include "workspace/BridgeDispatcher.h"
#include "workspace/WorkspaceServices.h"

namespace velto {

class BridgeEvents;

// A document or voice whose change the page could not save: its id for the log, its name and its
// text for the user to keep.
struct UnsavedDocument {
  QString name;
  QString text;
  QString id;
  bool operator==(const UnsavedDocument&) const = default;
};

// What the page said when asked to save before it goes.
struct PageSaveOutcome {
  // False when the page did not answer in time (it had loaded; one that had not holds nothing).
  bool answered = true;
  QList<UnsavedDocument> unsaved;
};

// The workspace's one web page and the native end of its bridge. Made when the workspace
// shows, it loads the page from the program's resources at once, keeps the page's light or dark
// appearance in step with the desktop, and serves the page's requests through its
// BridgeDispatcher. The page is never loaded a second time; a new store makes a new page.
class WebViewStore : public QObject, private Outbox {
  Q_OBJECT

 public:
  // The page's own navigation stays below this; bridge messages are taken, and messages to the
  // page delivered, only while a document there is shown.
  static constexpr QLatin1StringView kAppUrlPrefix{"qrc:/workspace-page/"};

  WebViewStore(WebPageFactory& engine, const WorkspaceServices& services,
               QObject* parent = nullptr);
  ~WebViewStore() override;

  WebPage& webView() { return *webView_; }
  BridgeDispatcher& bridge() { return *dispatcher_; }

  // Loads the page when the program's resources hold it; otherwise does nothing.
  void loadPage();
  // Runs "    window.postMessage({"type": type, "payload": payload}, '*');" in the page at once.
  void sendMessage(const QString& type, const QJsonValue& payload);
  // "appearanceChanged" with {"isDarkMode": bool}.
  void sendAppearance();

  bool isDarkMode() const;
  bool showsAppPage() const;

  // Asks the page to save every change it has not saved yet and waits for its answer, at most
  // `limit`: what could not be saved. The page must be kept until this ends.
  QCoro::Task<PageSaveOutcome> saveBeforeLeaving(std::chrono::milliseconds limit);

  // The style sheet that keeps the page's body from scrolling, run once each document is parsed.
  static QString styleInjectionScript();

 signals:
  // The page's load ended: loaded and told its appearance (it shows from its next frame), or
  // failed.
  void loadEnded();
  // The page answered a request to save before leaving.
  void savedBeforeLeaving();

 private:
  // Outbox: a reply, error reply or event goes to the page on a later turn, if the store and the
  // app's page are still there.
  void post(const QJsonObject& message) override;

  void didReceive(const QString& json, const QUrl& frameUrl);
  void didFinish(const WebLoadResult& result);
  void openExternalLink(const QUrl& url);
  QCoro::Task<Result<>> takeSavedBeforeLeaving(BridgeCall call);

  AppearanceMonitor& appearance_;
  UrlOpener& browser_;
  Scheduler& scheduler_;
  QString pageFile_;
  std::unique_ptr<WebPage> webView_;
  BridgeDispatcher* dispatcher_ = nullptr;
  BridgeEvents* events_ = nullptr;
  bool loaded_ = false;
  int lastLeaveToken_ = 0;
  QHash<int, QList<UnsavedDocument>> leaveAnswers_;
};

}  // namespace velto
