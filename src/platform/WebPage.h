#pragma once

#include <QColor>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace velto {

// A script the page runs by itself in every document it shows.
struct WebUserScript {
  enum class Injection {
    documentCreation,  // before the document's own scripts
    documentReady,     // once the document is parsed
    deferred,          // after the load has finished
  };

  QString name;
  QString source;
  Injection injection = Injection::documentReady;
  bool mainFrameOnly = true;
};

// What a script run by WebPage::runScript gave: the value it returned, or the text of the
// error it threw (also when it could not be parsed or the page had no document for it).
struct WebScriptResult {
  QVariant value;
  std::optional<QString> error;

  bool ok() const { return !error; }
};

// How a load that the page started ended. A navigation the page refused is no load.
struct WebLoadResult {
  QUrl url;
  bool ok = false;
  QString errorText;  // why it failed; empty after a success
};

struct WebPageOptions {
  // The page's own navigation (links, location changes, frames) stays on URLs that begin with
  // this text; what the program loads itself is not held to it.
  QString appUrlPrefix;
  // Painted before the document paints; transparent lets the widget behind show through.
  QColor background = Qt::transparent;
};

// A web page with a message bridge: the page's documents call
// window.webkit.messageHandlers.veltoBridge.postMessage(value), which reaches the program as
// the value's JSON text together with the URL of the document that was shown. Everything runs
// on the GUI thread. Listeners are called on later turns of the event loop, never during a call
// into the page.
class WebPage {
 public:
  using BridgeListener = std::function<void(const QString& json, const QUrl& frameUrl)>;
  using LoadListener = std::function<void(const WebLoadResult& result)>;
  using ExternalLinkListener = std::function<void(const QUrl& url)>;
  using ScriptCallback = std::function<void(const WebScriptResult& result)>;

  virtual ~WebPage() = default;

  virtual void load(const QUrl& url) = 0;
  virtual void setHtml(const QString& html, const QUrl& baseUrl) = 0;
  // The document shown, or the one being loaded.
  virtual QUrl url() const = 0;

  // Takes effect from the next document on.
  virtual void addUserScript(const WebUserScript& script) = 0;
  // Runs the source as the body of a function in the shown document's own scripts (a `return`
  // gives the value). `done`, when given, hears how it went.
  virtual void runScript(const QString& source, ScriptCallback done = {}) = 0;

  // What shows the page; it belongs to the page and goes with it.
  virtual QWidget* widget() = 0;

  // One listener of each kind; a later call replaces the earlier one.
  void onBridgeMessage(BridgeListener listener) { bridgeListener_ = std::move(listener); }
  void onLoadFinished(LoadListener listener) { loadListener_ = std::move(listener); }
  // A link the user followed out of the app's pages, or a new window the page asked for.
  void onExternalLink(ExternalLinkListener listener) { externalListener_ = std::move(listener); }

 protected:
  void bridgeMessage(const QString& json, const QUrl& frameUrl) const {
    if (bridgeListener_) bridgeListener_(json, frameUrl);
  }
  void loadFinished(const WebLoadResult& result) const {
    if (loadListener_) loadListener_(result);
  }
  void externalLink(const QUrl& url) const {
    if (externalListener_) externalListener_(url);
  }

 private:
  BridgeListener bridgeListener_;
  LoadListener loadListener_;
  ExternalLinkListener externalListener_;
};

// Makes pages. The web engine module (a Qt plugin) provides one.
class WebPageFactory {
 public:
  virtual ~WebPageFactory() = default;
  virtual std::unique_ptr<WebPage> createPage(const WebPageOptions& options) = 0;
};

}  // namespace velto

#define VeltoWebPageFactory_iid "app.velto.WebPageFactory/1"
Q_DECLARE_INTERFACE(velto::WebPageFactory, VeltoWebPageFactory_iid)
