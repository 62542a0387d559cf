#include "workspace/WebViewStore.h"

#include <QCoroSignal>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include "core/Log.h"
#include "core/Scheduler.h"
#include "platform/AppearanceMonitor.h"
#include "platform/UrlOpener.h"
#include "workspace/BridgeEvents.h"
#include "workspace/ExternalLinks.h"
#include "workspace/LogLines.h"

using namespace Qt::StringLiterals;

namespace velto {

namespace {

QString jsonText(const QJsonObject& object) {
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

QString WebViewStore::styleInjectionScript() {
  return u"    var style = document.createElement('style');\n    style.innerHTML = `"_s
         u"    body { \n        overflow: hidden !important; \n        margin: 0 !important; \n"
         u"        padding: 0 !important; \n        height: 100vh !important;\n    }\n"
         u"    html { \n        overflow: hidden !important; \n        height: 100% !important;\n"
         u"    }"
         u"`;\n    document.head.appendChild(style);"_s;
}

WebViewStore::WebViewStore(WebPageFactory& engine, const WorkspaceServices& services,
                           QObject* parent)
    : QObject(parent),
      appearance_(services.appearance),
      browser_(services.browser),
      scheduler_(services.scheduler ? *services.scheduler : QtScheduler::shared()),
      pageFile_(services.pageFile) {
  // The page, with its engine's settings; transparent until it paints, so the workspace's own
  // background shows through.
  webView_ = engine.createPage({QString(kAppUrlPrefix), Qt::transparent});

  // The bridge's handler.
  dispatcher_ = new BridgeDispatcher(
      *this, [this] { sendAppearance(); }, this);
  if (services.installMethods) services.installMethods(*dispatcher_);
  dispatcher_->addMethod(u"app.savedBeforeLeaving"_s, [this](BridgeCall call) {
    return takeSavedBeforeLeaving(std::move(call));
  });
  webView_->onBridgeMessage(
      [this](const QString& json, const QUrl& frameUrl) { didReceive(json, frameUrl); });

  // The navigation callbacks.
  webView_->onLoadFinished([this](const WebLoadResult& result) { didFinish(result); });
  webView_->onExternalLink([this](const QUrl& url) { openExternalLink(url); });

  webView_->addUserScript(
      {u"velto-style"_s, styleInjectionScript(), WebUserScript::Injection::documentReady, true});
  loadPage();
  events_ = new BridgeEvents(*dispatcher_, services.notifications, services.events, scheduler_);
  // Before the page has loaded: nobody hears it.
  sendAppearance();
  appearance_.onChange([this](Appearance) { sendAppearance(); }, this);
}

WebViewStore::~WebViewStore() = default;

void WebViewStore::loadPage() {
  if (!QFile::exists(pageFile_)) return;
  webView_->load(QUrl(u"qrc"_s + pageFile_));
}

void WebViewStore::sendMessage(const QString& type, const QJsonValue& payload) {
  if (!showsAppPage()) return;
  QJsonObject message;
  message.insert(u"type"_s, type);
  message.insert(u"payload"_s, payload);
  webView_->runScript(u"    window.postMessage("_s + jsonText(message) + u", '*');"_s,
                      [](const WebScriptResult& result) {
                        if (!result.ok()) {
                          Log::write(workspace_log::messageNotSent(*result.error));
                        }
                      });
}

void WebViewStore::sendAppearance() {
  QJsonObject payload;
  payload.insert(u"isDarkMode"_s, isDarkMode());
  sendMessage(u"appearanceChanged"_s, payload);
}

bool WebViewStore::isDarkMode() const {
  return appearance_.appearance() == Appearance::dark;
}

bool WebViewStore::showsAppPage() const {
  return webView_->url().toString().startsWith(kAppUrlPrefix);
}

void WebViewStore::post(const QJsonObject& message) {
  QString script = u"window.postMessage("_s + jsonText(message) + u", '*');"_s;
  scheduler_.post(this, [this, script = std::move(script)] {
    if (!showsAppPage()) return;
    webView_->runScript(script, [](const WebScriptResult& result) {
      if (!result.ok()) Log::write(workspace_log::messageNotSent(*result.error));
    });
  });
}

void WebViewStore::didReceive(const QString& json, const QUrl& frameUrl) {
  if (!frameUrl.toString().startsWith(kAppUrlPrefix)) return;
  dispatcher_->receive(json.toUtf8());
}

void WebViewStore::didFinish(const WebLoadResult& result) {
  if (!result.ok) {
    Log::write(workspace_log::pageNotLoaded(result.errorText));
    emit loadEnded();
    return;
  }
  Log::write(workspace_log::pageLoaded());
  loaded_ = true;
  webView_->runScript(
      u"    window.__INITIAL_DARK_MODE__ = "_s + (isDarkMode() ? u"true"_s : u"false"_s) + u";"_s,
      [self = QPointer<WebViewStore>(this)](const WebScriptResult& injected) {
        if (!injected.ok()) {
          Log::write(workspace_log::darkModeNotInjected(*injected.error));
        }
        if (self) emit self->loadEnded();
      });
}

QCoro::Task<PageSaveOutcome> WebViewStore::saveBeforeLeaving(std::chrono::milliseconds limit) {
  QPointer<WebViewStore> self(this);
  PageSaveOutcome outcome;
  if (!loaded_ || !showsAppPage()) co_return outcome;
  const int token = ++lastLeaveToken_;
  QJsonObject payload;
  payload.insert(u"token"_s, token);
  sendMessage(u"saveBeforeLeaving"_s, payload);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!leaveAnswers_.contains(token)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) break;
    co_await qCoro(this, &WebViewStore::savedBeforeLeaving, left);
    if (!self) {
      outcome.answered = false;
      co_return outcome;
    }
  }
  if (!leaveAnswers_.contains(token)) {
    Log::write(workspace_log::saveNotAnswered());
    outcome.answered = false;
    co_return outcome;
  }
  outcome.unsaved = leaveAnswers_.take(token);
  co_return outcome;
}

QCoro::Task<Result<>> WebViewStore::takeSavedBeforeLeaving(BridgeCall call) {
  const QJsonObject params = call.params ? call.params->toObject() : QJsonObject();
  const QJsonValue token = params.value(u"token"_s);
  if (!token.isDouble() || token.toDouble() != token.toInt()) {
    call.replyError(u"INVALID_PARAMS"_s, u"Invalid parameters for savedBeforeLeaving"_s);
    co_return Result<>();
  }
  QList<UnsavedDocument> unsaved;
  for (const QJsonValue& entry : params.value(u"unsaved"_s).toArray()) {
    const QJsonObject document = entry.toObject();
    unsaved.append({document.value(u"name"_s).toString(), document.value(u"text"_s).toString(),
                    document.value(u"id"_s).toString()});
  }
  leaveAnswers_.insert(token.toInt(), unsaved);
  call.reply(QJsonValue(QJsonValue::Null));
  emit savedBeforeLeaving();
  co_return Result<>();
}

void WebViewStore::openExternalLink(const QUrl& url) {
  if (!isOpenableExternalUrl(url)) {
    Log::write(workspace_log::linkRefused(Log::redactUrl(url)));
    return;
  }
  if (!browser_.openUrl(url)) Log::write(workspace_log::linkNotOpened(Log::redactUrl(url)));
}

}  // namespace velto
