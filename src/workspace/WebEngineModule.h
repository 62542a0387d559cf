#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/Result.h"
#include "platform/WebPage.h"

class QPluginLoader;

namespace velto {

struct WebEngineModuleError {
  QString reason;
  QString description() const { return reason; }
  bool operator==(const WebEngineModuleError&) const = default;
};

// The web engine module (velto_webengine), loaded the first time a page is needed and kept for
// the rest of the run (the engine cannot be unloaded). The program never links the engine
// itself, so it costs nothing until the workspace shows. Run as root, the engine ends the whole
// process when its sandbox is on, so the module is not loaded then unless the sandbox is turned
// off (QTWEBENGINE_DISABLE_SANDBOX set, or --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS).
class WebEngineModule {
 public:
  // The files to try, in order; the first that exists is loaded.
  explicit WebEngineModule(QStringList candidates = defaultCandidates());
  ~WebEngineModule();
  WebEngineModule(const WebEngineModule&) = delete;
  WebEngineModule& operator=(const WebEngineModule&) = delete;

  // The module's page factory; loads the module on the first call. A failure is kept.
  Result<WebPageFactory*> factory();

  // Beside the program (the build tree), then <prefix>/<libdir>/velto (installed).
  static QStringList defaultCandidates();

  // Why the engine cannot start in this process: as root with its sandbox on. Nothing when it
  // can. Read from the process's user and environment as they are now.
  static std::optional<QString> sandboxRefusal();

 private:
  QStringList candidates_;
  std::unique_ptr<QPluginLoader> loader_;
  std::optional<Result<WebPageFactory*>> loaded_;
};

}  // namespace velto
