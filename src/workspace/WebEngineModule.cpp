#include "workspace/WebEngineModule.h"

#include <QCoreApplication>
#include <algorithm>
#include <QFileInfo>
#include <QPluginLoader>

using namespace Qt::StringLiterals;

namespace velto {

WebEngineModule::WebEngineModule(QStringList candidates) : candidates_(std::move(candidates)) {}

// The loader is kept, and never unloads: the engine's threads outlive any page.
WebEngineModule::~WebEngineModule() = default;

QStringList WebEngineModule::defaultCandidates() {
  const QString programFolder = QCoreApplication::applicationDirPath();
  return {programFolder + u"/velto_webengine.so"_s,
          programFolder + u"/../"_s + QStringLiteral(VELTO_INSTALL_LIBDIR) +
              u"/velto/velto_webengine.so"_s};
}

Result<WebPageFactory*> WebEngineModule::factory() {
  if (loaded_) return *loaded_;
  const auto found = std::find_if(candidates_.cbegin(), candidates_.cend(),
                                  [](const QString& path) { return QFileInfo::exists(path); });
  if (found == candidates_.cend()) {
    loaded_ = fail(WebEngineModuleError{u"the web engine module was not found (looked for "_s +
                                        candidates_.join(u", "_s) + u")"_s});
    return *loaded_;
  }
  loader_ = std::make_unique<QPluginLoader>(*found);
  QObject* instance = loader_->instance();
  auto* factory = qobject_cast<WebPageFactory*>(instance);
  if (!factory) {
    loaded_ = fail(WebEngineModuleError{
        instance ? *found + u" is not the web engine module"_s : loader_->errorString()});
  } else {
    loaded_ = factory;
  }
  return *loaded_;
}

}  // namespace velto
