// The bridge's round trip on the real web engine, and what the engine costs in memory.
//
// A request posted by the page reaches a method that replies null at once, and the reply comes
// back to the page as a window message; the page posts the next request when it has the answer.
// Times are taken in the page (performance.now()). Before the workspace exists the program must
// not have the engine (libQt6WebEngineCore) or a GL driver (*_dri.so) mapped, and must hold less
// than 80 MB; the figures after the workspace has loaded are printed for the record.
//
//   cmake --preset release && cmake --build --preset release --target velto_bench_bridge
//   QT_QPA_PLATFORM=offscreen build/release/bench/velto_bench_bridge [round trips]
//
// (as root, QTWEBENGINE_DISABLE_SANDBOX=1 too)
//
// Exits 1 when a bar is missed: median round trip < 5 ms, < 80 MB and nothing of the engine or
// GL mapped before the workspace.
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "WebPageRuns.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "data/VoiceManager.h"
#include "platform/WebEngineStartup.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "platform/sim/SimAppearanceMonitor.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"
#include "workspace/WebEngineModule.h"
#include "workspace/WebViewStore.h"
#include "workspace/WindowOpener.h"
#include "workspace/WorkspacePageView.h"

using namespace velto;
using namespace Qt::StringLiterals;

namespace {

double residentMegabytes() {
  QFile status(u"/proc/self/status"_s);
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) {
      return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
  }
  return -1;
}

// The mapped files that show the engine or a GL driver.
QStringList heavyMappings() {
  QFile maps(u"/proc/self/maps"_s);
  if (!maps.open(QIODevice::ReadOnly)) return {u"(maps unreadable)"_s};
  QStringList found;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
    if (line.indexOf('/') < 0) continue;
    if ((path.contains(u"libQt6WebEngineCore"_s) || path.endsWith(u"_dri.so"_s)) &&
        !found.contains(path)) {
      found.append(path);
    }
  }
  return found;
}

class NoWindows final : public WindowOpener {
 public:
  void open(const QString&) override {}
};

int pings = 0;

QCoro::Task<Result<>> replyNull(BridgeCall call) {
  ++pings;
  call.reply(QJsonValue(QJsonValue::Null));
  co_return Result<>();
}

// Runs in the page: posts request after request, each when the last answer has come.
QString loop(int warmUp, int measured) {
  return QStringLiteral(
             "const warmUp = %1, measured = %2;\n"
             "window.__times = [];\n"
             "let sent = 0, started = 0;\n"
             "function next() {\n"
             "  started = performance.now();\n"
             "  window.webkit.messageHandlers.veltoBridge.postMessage(\n"
             "      {method: 'bench.ping', id: 'b' + (++sent)});\n"
             "}\n"
             "window.addEventListener('message', function (event) {\n"
             "  if (!event.data || event.data.id !== 'b' + sent) return;\n"
             "  const took = performance.now() - started;\n"
             "  if (sent > warmUp) window.__times.push(took);\n"
             "  if (sent < warmUp + measured) next(); else window.__done = true;\n"
             "});\n"
             "next();")
      .arg(warmUp)
      .arg(measured);
}

using bench::evaluate;
using bench::runUntil;

}  // namespace

int main(int argc, char** argv) {
  prepareWebEngine();
  QApplication app(argc, argv);
  const int measured = argc > 1 ? std::max(10, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
  Log::Capture quiet;

  // The shell before any workspace: a window, the account and the managers.
  QWidget shell;
  shell.resize(480, 320);
  shell.show();
  MemorySecretStore secrets;
  RecordingUrlOpener browser;
  AuthenticationManager account({u"https://auth.invalid"_s, u"key"_s}, secrets, browser);
  BackendAPIClient backend(QUrl(u"https://backend.invalid/api/v1"_s), account);
  NotificationCenter notifications;
  VoiceManager voices(backend, account, notifications);
  SimAppearanceMonitor appearance;
  runUntil([] { return false; }, 500);
  const double before = residentMegabytes();
  const QStringList mappedBefore = heavyMappings();

  WebEngineModule module({QStringLiteral(VELTO_WEBENGINE_MODULE_FILE)});
  WorkspaceServices services{appearance, notifications, browser, {voices}};
  services.installMethods = [](BridgeDispatcher& bridge) {
    bridge.addMethod(u"bench.ping"_s, replyNull);
  };
  NoWindows windows;
  WorkspacePageView workspace([&module] { return module.factory(); }, services, windows);
  workspace.resize(900, 600);
  workspace.show();
  // The engine starts on the turn after the loading state's first frame.
  runUntil([&] { return workspace.webViewStore() != nullptr; }, 30000);
  if (!workspace.webViewStore()) {
    std::fprintf(stderr, "the web engine module did not load\n");
    return 2;
  }
  if (!runUntil([&] { return quiet.contains(u"WebView finished loading"_s); }, 30000)) {
    std::fprintf(stderr, "the page did not load\n");
    return 2;
  }
  WebPage& page = workspace.webViewStore()->webView();
  evaluate(page, loop(100, measured));
  if (!runUntil([&] { return pings >= 100 + measured; }, 120000) ||
      !runUntil([&] { return evaluate(page, u"return window.__done === true;"_s).toBool(); },
                10000)) {
    std::fprintf(stderr, "the round trips did not end\n");
    return 2;
  }
  QList<double> times;
  for (const QVariant& time : evaluate(page, u"return window.__times;"_s).toList()) {
    times.append(time.toDouble());
  }
  std::sort(times.begin(), times.end());
  const auto at = [&](double fraction) {
    return times.value(std::min<qsizetype>(times.size() - 1, qsizetype(fraction * times.size())));
  };
  runUntil([] { return false; }, 1000);
  const double after = residentMegabytes();

  const double median = at(0.5);
  std::printf("bridge round trip (%lld): median %.3f ms, p95 %.3f ms, p99 %.3f ms, max %.3f ms\n",
              static_cast<long long>(times.size()), median, at(0.95), at(0.99), times.last());
  std::printf("resident before the workspace: %.1f MB; engine or GL mapped: %s\n", before,
              mappedBefore.isEmpty() ? "none" : qPrintable(mappedBefore.join(u", "_s)));
  std::printf("resident with the workspace loaded: %.1f MB; mapped: %s\n", after,
              qPrintable(heavyMappings().join(u", "_s)));

  const bool passed = median < 5.0 && before < 80.0 && mappedBefore.isEmpty();
  std::printf("%s\n", passed ? "bars met" : "BARS MISSED");
  return passed ? 0 : 1;
}
