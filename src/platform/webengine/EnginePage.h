#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QUrl>
#include <memory>

#include "platform/WebPage.h"

class QWebChannel;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QWebEngineView;

namespace velto::webengine {

class GuardedPage;

// The object the page's bridge calls through the web channel: one slot that takes the JSON
// text of a message.
class BridgeEndpoint final : public QObject {
  Q_OBJECT

 public:
  explicit BridgeEndpoint(std::function<void(const QString&)> deliver)
      : deliver_(std::move(deliver)) {}

 public slots:
  void post(const QString& json) {
    if (deliver_) deliver_(json);
  }

 private:
  std::function<void(const QString&)> deliver_;
};

// WebPage on QtWebEngine: an off-the-record profile of its own, no access from local documents
// to files or remote URLs, no windows opened by scripts, navigation held to the app's pages, the
// bridge shim in the main frame of every document, and a text field's context menu instead of
// the engine's.
class EnginePage final : public QObject, public WebPage {
  Q_OBJECT

 public:
  explicit EnginePage(const WebPageOptions& options);
  ~EnginePage() override;

  void load(const QUrl& url) override;
  void setHtml(const QString& html, const QUrl& baseUrl) override;
  QUrl url() const override;
  void addUserScript(const WebUserScript& script) override;
  void runScript(const QString& source, ScriptCallback done) override;
  QWidget* widget() override;

 private:
  friend class GuardedPage;
  void refused(const QUrl& url, bool followLink);
  void loadingChanged(const QWebEngineLoadingInfo& info);
  void newWindowRequested(QWebEngineNewWindowRequest& request);
  void showContextMenu(const QPoint& position);

  WebPageOptions options_;
  QWebEngineProfile* profile_ = nullptr;
  GuardedPage* page_ = nullptr;
  QPointer<QWebEngineView> view_;
  std::unique_ptr<QWebChannel> channel_;
  // The page can call the endpoint's deleteLater() through the channel.
  QPointer<BridgeEndpoint> endpoint_;
  QUrl lastRefused_;
  // Cleared first thing in the destructor: the engine answers pending scripts while it goes.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velto::webengine
