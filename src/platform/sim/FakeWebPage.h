#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/WebPage.h"

namespace velto {

// A page without a web engine: it records what the program asks of it (loads, user scripts,
// scripts run) and lets a test play the page's side (a load that ends, a bridge message, a
// followed link). Script callbacks answer on a later turn of the event loop, as the engine's do.
class FakeWebPage final : public WebPage {
 public:
  explicit FakeWebPage(WebPageOptions options);
  ~FakeWebPage() override;

  void load(const QUrl& url) override;
  void setHtml(const QString& html, const QUrl& baseUrl) override;
  QUrl url() const override { return url_; }
  void addUserScript(const WebUserScript& script) override { userScripts_.append(script); }
  void runScript(const QString& source, ScriptCallback done) override;
  QWidget* widget() override { return widget_; }

  const WebPageOptions& options() const { return options_; }
  const QList<QUrl>& loads() const { return loads_; }
  const QList<WebUserScript>& userScripts() const { return userScripts_; }
  // Every script run, in order, and how many had run when the last load finished.
  const QStringList& scripts() const { return scripts_; }
  qsizetype scriptsBeforeLastLoad() const { return scriptsBeforeLastLoad_; }

  // The page's side.
  void finishLoad(bool ok = true, const QString& errorText = {});
  void postFromPage(const QString& json) { bridgeMessage(json, url_); }
  void postFromPage(const QString& json, const QUrl& frameUrl) { bridgeMessage(json, frameUrl); }
  void followLink(const QUrl& url) { externalLink(url); }
  // Scripts run from now on fail with this text (none: they succeed again).
  void failScripts(std::optional<QString> error) { scriptError_ = std::move(error); }

 private:
  WebPageOptions options_;
  QUrl url_;
  QList<QUrl> loads_;
  QList<WebUserScript> userScripts_;
  QStringList scripts_;
  qsizetype scriptsBeforeLastLoad_ = 0;
  std::optional<QString> scriptError_;
  QPointer<QWidget> widget_;
  // The factory's record of its last page, cleared when this page is it and goes.
  std::weak_ptr<FakeWebPage*> registry_;
  friend class FakeWebPageFactory;
};

// Makes FakeWebPages and keeps track of the one made last while it exists.
class FakeWebPageFactory final : public WebPageFactory {
 public:
  std::unique_ptr<WebPage> createPage(const WebPageOptions& options) override;

  // The page made last, or nothing once it is gone.
  FakeWebPage* page() const { return *page_; }
  int created() const { return created_; }

 private:
  std::shared_ptr<FakeWebPage*> page_ = std::make_shared<FakeWebPage*>(nullptr);
  int created_ = 0;
};

}  // namespace velto
