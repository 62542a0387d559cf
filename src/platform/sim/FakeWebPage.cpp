/*
 * Records what the program asks of a page (loads, user scripts, scripts run) and lets a test play
 * the page's side. The factory and each page share one slot that holds the newest page, so the
 * factory can point at it and a page clears the slot when it goes.
 */
#include "platform/sim/FakeWebPage.h"

#include <QTimer>

namespace velto {

FakeWebPage::FakeWebPage(WebPageOptions options)
    : options_(std::move(options)), widget_(new QWidget()) {
  widget_->setObjectName(QStringLiteral("fake-web-page"));
}

FakeWebPage::~FakeWebPage() {
  // Clears the slot only while it still names this page; if A was made, then B, destroying A
  // leaves B in place.
  if (const auto registry = registry_.lock(); registry && *registry == this) *registry = nullptr;
  delete widget_.data();
}

void FakeWebPage::load(const QUrl& url) {
  url_ = url;
  loads_.append(url);
}

void FakeWebPage::setHtml(const QString&, const QUrl& baseUrl) {
  url_ = baseUrl;
  loads_.append(baseUrl);
}

void FakeWebPage::runScript(const QString& source, ScriptCallback done) {
  scripts_.append(source);
  if (!done) return;
  WebScriptResult result;
  result.error = scriptError_;
  // With the widget as context, a callback still waiting when the page goes is dropped and never
  // runs.
  QTimer::singleShot(0, widget_, [done = std::move(done), result] { done(result); });
}

void FakeWebPage::finishLoad(bool ok, const QString& errorText) {
  scriptsBeforeLastLoad_ = scripts_.size();
  loadFinished({url_, ok, ok ? QString() : errorText});
}

std::unique_ptr<WebPage> FakeWebPageFactory::createPage(const WebPageOptions& options) {
  auto page = std::make_unique<FakeWebPage>(options);
  *page_ = page.get();
  page->registry_ = page_;
  ++created_;
  return page;
}

}  // namespace velto
