// The web engine module: loaded by the program when the workspace first shows, so that nothing
// of QtWebEngine is in memory before.
#include <QObject>
#include <memory>

#include "platform/WebPage.h"
#include "platform/webengine/EnginePage.h"

namespace velto::webengine {

class WebEnginePlugin final : public QObject, public WebPageFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VeltoWebPageFactory_iid)
  Q_INTERFACES(velto::WebPageFactory)

 public:
  std::unique_ptr<WebPage> createPage(const WebPageOptions& options) override {
    return std::make_unique<EnginePage>(options);
  }
};

}  // namespace velto::webengine

#include "WebEnginePlugin.moc"
