#include "platform/webengine/EnginePage.h"

#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace velto::webengine {

namespace {

// After qwebchannel.js: window.webkit.messageHandlers.veltoBridge.postMessage(value) sends the
// value's JSON text to the endpoint, holding messages back until the channel is up.
const QString kShim =
    uR"JS(
(function () {
  'use strict';
  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
  var endpoint = null;
  var waiting = [];
  new QWebChannel(qt.webChannelTransport, function (channel) {
    endpoint = channel.objects.veltoBridge;
    waiting.splice(0).forEach(function (text) { endpoint.post(text); });
  });
  var handler = Object.freeze({
    postMessage: function (message) {
      var text = JSON.stringify(message);
      if (typeof text !== 'string') return;
      if (endpoint) endpoint.post(text); else waiting.push(text);
    }
  });
  window.webkit = Object.freeze({ messageHandlers: Object.freeze({ veltoBridge: handler }) });
})();
)JS"_s;

QString shimSource() {
  QFile channelScript(u":/qtwebchannel/qwebchannel.js"_s);
  if (!channelScript.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(channelScript.readAll()) + kShim;
}

// The script as the body of a function, its value or its error in a two-element list. A script
// that cannot be parsed makes the whole text fail, which the engine reports as no value.
QString wrapped(const QString& source) {
  return u"(function () {\n  try {\n    return [true, (function () {\n"_s + source +
         u"\n    })()];\n  } catch (e) {\n    return [false, String(e)];\n  }\n})()"_s;
}

QWebEngineScript::InjectionPoint injectionPoint(WebUserScript::Injection injection) {
  switch (injection) {
    case WebUserScript::Injection::documentCreation:
      return QWebEngineScript::DocumentCreation;
    case WebUserScript::Injection::documentReady:
      return QWebEngineScript::DocumentReady;
    case WebUserScript::Injection::deferred:
      return QWebEngineScript::Deferred;
  }
  return QWebEngineScript::DocumentReady;
}

}  // namespace

// The engine's page with the navigation rule: what the program loads itself (a typed
// navigation of the main frame) and the app's own URLs pass; anything else is refused, and a
// followed link goes to the external-link listener instead.
class GuardedPage final : public QWebEnginePage {
 public:
  GuardedPage(QWebEngineProfile* profile, EnginePage& owner)
      : QWebEnginePage(profile), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (type == NavigationTypeTyped && isMainFrame) return true;
    if (url.toString().startsWith(owner_.options_.appUrlPrefix)) return true;
    owner_.refused(url, type == NavigationTypeLinkClicked);
    return false;
  }

 private:
  EnginePage& owner_;
};

EnginePage::EnginePage(const WebPageOptions& options) : options_(options) {
  // No storage name: off the record, nothing of the page is kept on disk.
  profile_ = new QWebEngineProfile();
  page_ = new GuardedPage(profile_, *this);

  QWebEngineSettings* settings = page_->settings();
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  page_->setBackgroundColor(options_.background);

  endpoint_ = new BridgeEndpoint([this](const QString& json) {
    // The channel calls in from the engine's message handling; listeners hear it on their own
    // turn of the event loop.
    const QUrl frameUrl = page_->url();
    QTimer::singleShot(0, this, [this, json, frameUrl] { bridgeMessage(json, frameUrl); });
  });
  channel_ = std::make_unique<QWebChannel>();
  channel_->registerObject(u"veltoBridge"_s, endpoint_);
  page_->setWebChannel(channel_.get(), QWebEngineScript::MainWorld);

  QWebEngineScript shim;
  shim.setName(u"velto-bridge"_s);
  shim.setSourceCode(shimSource());
  shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
  shim.setWorldId(QWebEngineScript::MainWorld);
  shim.setRunsOnSubFrames(false);
  page_->scripts().insert(shim);

  connect(page_, &QWebEnginePage::loadingChanged, this, &EnginePage::loadingChanged);
  connect(page_, &QWebEnginePage::newWindowRequested, this, &EnginePage::newWindowRequested);

  view_ = new QWebEngineView();
  view_->setPage(page_);
  // The engine's own menu (Back, Reload, Save page, View source, ...) is never shown.
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, &EnginePage::showContextMenu);
}

EnginePage::~EnginePage() {
  *alive_ = false;
  delete view_.data();
  // The page before its profile and its channel.
  delete page_;
  channel_.reset();
  delete endpoint_.data();
  delete profile_;
}

void EnginePage::load(const QUrl& url) {
  page_->load(url);
}

void EnginePage::setHtml(const QString& html, const QUrl& baseUrl) {
  page_->setHtml(html, baseUrl);
}

QUrl EnginePage::url() const {
  return page_->url();
}

void EnginePage::addUserScript(const WebUserScript& script) {
  QWebEngineScript engineScript;
  engineScript.setName(script.name);
  engineScript.setSourceCode(script.source);
  engineScript.setInjectionPoint(injectionPoint(script.injection));
  engineScript.setWorldId(QWebEngineScript::MainWorld);
  engineScript.setRunsOnSubFrames(!script.mainFrameOnly);
  page_->scripts().insert(engineScript);
}

void EnginePage::runScript(const QString& source, ScriptCallback done) {
  page_->runJavaScript(
      wrapped(source), QWebEngineScript::MainWorld,
      [alive = alive_, done = std::move(done)](const QVariant& answer) {
        if (!*alive || !done) return;
        const QVariantList list = answer.toList();
        WebScriptResult result;
        if (list.size() == 2 && list.at(0).typeId() == QMetaType::Bool) {
          if (list.at(0).toBool()) {
            result.value = list.at(1);
          } else {
            result.error = list.at(1).toString();
          }
        } else {
          result.error = u"The script did not run: it cannot be parsed, or no document is shown."_s;
        }
        done(result);
      });
}

QWidget* EnginePage::widget() {
  return view_;
}

// What a text field's menu offers: Cut, Copy, Paste and Select All in an editable place (each
// enabled when it applies), Copy over selected text elsewhere, and no menu anywhere else.
void EnginePage::showContextMenu(const QPoint& position) {
  const QWebEngineContextMenuRequest* request = view_->lastContextMenuRequest();
  if (!request) return;
  const auto flags = request->editFlags();
  struct Item {
    QString text;
    QKeySequence::StandardKey keys;
    QWebEnginePage::WebAction action;
    bool enabled;
  };
  QList<Item> items;
  if (request->isContentEditable()) {
    items = {
        {tr("Cu&t"), QKeySequence::Cut, QWebEnginePage::Cut,
         flags.testFlag(QWebEngineContextMenuRequest::CanCut)},
        {tr("&Copy"), QKeySequence::Copy, QWebEnginePage::Copy,
         flags.testFlag(QWebEngineContextMenuRequest::CanCopy)},
        {tr("&Paste"), QKeySequence::Paste, QWebEnginePage::Paste,
         flags.testFlag(QWebEngineContextMenuRequest::CanPaste)},
        {tr("Select All"), QKeySequence::SelectAll, QWebEnginePage::SelectAll,
         flags.testFlag(QWebEngineContextMenuRequest::CanSelectAll)},
    };
  } else if (!request->selectedText().isEmpty()) {
    items = {{tr("&Copy"), QKeySequence::Copy, QWebEnginePage::Copy, true}};
  } else {
    return;
  }
  auto* menu = new QMenu(view_);
  menu->setObjectName(u"web-context-menu"_s);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const Item& item : items) {
    if (item.action == QWebEnginePage::SelectAll) menu->addSeparator();
    QAction* action = menu->addAction(item.text);
    action->setShortcut(item.keys);
    action->setEnabled(item.enabled);
    const QWebEnginePage::WebAction webAction = item.action;
    connect(action, &QAction::triggered, page_,
            [page = page_, webAction] { page->triggerAction(webAction); });
  }
  menu->popup(view_->mapToGlobal(position));
}

void EnginePage::refused(const QUrl& url, bool followLink) {
  lastRefused_ = url;
  if (followLink) {
    QTimer::singleShot(0, this, [this, url] { externalLink(url); });
  }
}

void EnginePage::loadingChanged(const QWebEngineLoadingInfo& info) {
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      // The engine also sets an error text on success.
      loadFinished({info.url(), true, QString()});
      break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      // A navigation refused above ends as an aborted load: it was never ours.
      if (info.url() == lastRefused_) break;
      loadFinished({info.url(), false, info.errorString()});
      break;
    case QWebEngineLoadingInfo::LoadStartedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      break;
  }
}

void EnginePage::newWindowRequested(QWebEngineNewWindowRequest& request) {
  // No window is opened: the link goes out like any other.
  externalLink(request.requestedUrl());
}

}  // namespace velto::webengine
