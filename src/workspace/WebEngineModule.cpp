#include "workspace/WebEngineModule.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace velto {

WebEngineModule::WebEngineModule(QStringList candidates) : candidates_(std::move(candidates)) {}

// The loader is kept, and never unloads: the engine's threads outlive any page.
WebEngineModule::~WebEngineModule() = default;

QStringList WebEngineModule::defaultCandidates() {
  const QString programFolder = QCoreApplication::applicationDirPath();
  return {programFolder + u"/velto_webengine.so"_s, programFolder + u"/../"_s +
                                                        QStringLiteral(VELTO_INSTALL_LIBDIR) +
                                                        u"/velto/velto_webengine.so"_s};
}

std::optional<QString> WebEngineModule::sandboxRefusal() {
  if (::geteuid() != 0) return std::nullopt;
  // The engine's own tests, read the same way.
  if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return std::nullopt;
  if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
          .split(u' ', Qt::SkipEmptyParts)
          .contains(u"--no-sandbox"_s)) {
    return std::nullopt;
  }
  return u"Velto runs as root, where the web engine's sandbox cannot run. To run the workspace "
         "without it, start Velto with QTWEBENGINE_DISABLE_SANDBOX=1."_s;
}

Result<WebPageFactory*> WebEngineModule::factory() {
  if (loaded_) return *loaded_;
  if (const auto refusal = sandboxRefusal()) {
    loaded_ = fail(WebEngineModuleError{*refusal});
    return *loaded_;
  }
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
    loaded_ = fail(WebEngineModuleError{instance ? *found + u" is not the web engine module"_s
                                                 : loader_->errorString()});
  } else {
    loaded_ = factory;
  }
  return *loaded_;
}

}  // namespace velto
