// How soon the workspace page paints: from the moment the workspace is shown (the main window
// routes to it) to the page's first contentful paint, the first time in a run (the web engine
// starts) and again (a new workspace in a running engine). The page runs over the real bridge
// and managers against the stand-in, with a signed-in user and a seeded library; the time until
// its document list is filled is printed too.
//
//   cmake --preset release && cmake --build --preset release --target velto_bench_workspace_page
//   QT_QPA_PLATFORM=offscreen build/release/bench/velto_bench_workspace_page [runs]
//
// (as root, QTWEBENGINE_DISABLE_SANDBOX=1 too)
//
// Exits 1 when a bar is missed: first paint ≤ 1 s the first time, ≤ 400 ms (median) after.
#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "StandIn.h"
#include "WebPageRuns.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "data/LibraryManager.h"
#include "data/VeltoHistoryManager.h"
#include "data/VoiceManager.h"
#include "platform/WebEngineStartup.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "platform/sim/SimAppearanceMonitor.h"
#include "service/AuthSession.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"
#include "service/UsageManager.h"
#include "workspace/BridgeMethods.h"
#include "workspace/WebEngineModule.h"
#include "workspace/WebViewStore.h"
#include "workspace/WindowOpener.h"
#include "workspace/WorkspacePageView.h"

using namespace velto;
using namespace Qt::StringLiterals;

namespace {

class NoWindows final : public WindowOpener {
 public:
  void open(const QString&) override {}
};

using bench::evaluate;
using bench::runUntil;

struct Paint {
  double firstPaintMs = -1;  // from show to the first contentful paint
  double listedMs = -1;      // from show to the document list filled
};

}  // namespace

int main(int argc, char** argv) {
  prepareWebEngine();
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 6;
  Log::Capture quiet;

  // A signed-in user with a library, as after an earlier run.
  standin::StandIn standIn;
  const std::string userId =
      standIn.createUser({.email = "bench@example.com", .displayName = "Bench"});
  std::string documents;
  for (int i = 0; i < 20; ++i) {
    documents +=
        (i ? "," : "") +
        std::string(
            R"({"content_json":{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Document )") +
        std::to_string(i) + R"("}]}]}})";
  }
  standIn.seed(R"({"users":{")" + userId +
               R"(":{"folders":[{"name":"Work"},{"name":"Home"}],"documents":[)" + documents +
               "]}}}");
  MemorySecretStore secrets;
  const auto minted = standIn.mintSession(userId);
  const AuthSession session{QString::fromStdString(minted.accessToken),
                            QString::fromStdString(minted.refreshToken), minted.expiresAt,
                            AuthUser{QString::fromStdString(userId), u"bench@example.com"_s}};
  secrets.insert(u"session"_s, QString::fromUtf8(QJsonDocument(session.toJson()).toJson()));
  RecordingUrlOpener browser;
  AuthenticationManager account(
      {QString::fromStdString(standIn.baseUrl()), QString::fromStdString(standIn.anonKey())},
      secrets, browser);
  bool restored = false;
  QObject::connect(&account, &AuthenticationManager::sessionRestored, [&] { restored = true; });
  BackendAPIClient backend(QUrl(QString::fromStdString(standIn.apiBaseUrl())), account);
  if (!runUntil([&] { return restored; }, 10000) || !account.isAuthenticated()) {
    std::fprintf(stderr, "the account was not restored\n");
    return 2;
  }
  NotificationCenter notifications;
  UsageManager usage(backend, account);
  VeltoHistoryManager history(backend, account);
  VoiceManager voices(backend, account, notifications);
  LibraryManager library(backend, account);
  BridgeMethods methods({account, usage, history, voices, library, browser, notifications});
  SimAppearanceMonitor appearance(Appearance::dark);

  WebEngineModule module({QStringLiteral(VELTO_WEBENGINE_MODULE_FILE)});
  WorkspaceServices services{appearance, notifications, browser, {voices}};
  services.installMethods = [&methods](BridgeDispatcher& bridge) { methods.install(bridge); };
  NoWindows windows;

  QList<Paint> paints;
  for (int run = 0; run < runs; ++run) {
    const qint64 shown = QDateTime::currentMSecsSinceEpoch();
    auto workspace = std::make_unique<WorkspacePageView>([&module] { return module.factory(); },
                                                         services, windows);
    workspace->resize(1100, 700);
    workspace->show();
    // The engine starts on the turn after the loading state's first frame.
    runUntil([&] { return workspace->webViewStore() != nullptr; }, 30000);
    if (!workspace->webViewStore()) {
      std::fprintf(stderr, "the web engine module did not load\n");
      return 2;
    }
    WebPage& page = workspace->webViewStore()->webView();
    const qsizetype loaded = quiet.lines().count(u"WebView finished loading"_s);
    if (!runUntil([&] { return quiet.lines().count(u"WebView finished loading"_s) > loaded; },
                  30000)) {
      std::fprintf(stderr, "the page did not load\n");
      return 2;
    }
    // Epoch milliseconds of the first contentful paint and of the filled list, from the page.
    evaluate(page,
             uR"(
      window.__paint = null;
      window.__listed = null;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          if (entry.name === 'first-contentful-paint') window.__paint = performance.timeOrigin + entry.startTime;
        }
      }).observe({ type: 'paint', buffered: true });
      const listed = () => {
        if (document.querySelectorAll('.document-list [data-row]').length > 0) {
          requestAnimationFrame(() => { window.__listed = performance.timeOrigin + performance.now(); });
        } else {
          requestAnimationFrame(listed);
        }
      };
      listed();)"_s);
    Paint paint;
    runUntil(
        [&] {
          return evaluate(page, u"return window.__paint !== null && window.__listed !== null;"_s)
              .toBool();
        },
        20000);
    const QVariant fcp = evaluate(page, u"return window.__paint;"_s);
    const QVariant listed = evaluate(page, u"return window.__listed;"_s);
    if (fcp.isValid() && !fcp.isNull()) paint.firstPaintMs = fcp.toDouble() - double(shown);
    if (listed.isValid() && !listed.isNull()) paint.listedMs = listed.toDouble() - double(shown);
    paints.append(paint);
    std::printf("run %d (%s): first contentful paint %.0f ms, documents listed %.0f ms\n", run + 1,
                run == 0 ? "engine starting" : "engine running", paint.firstPaintMs,
                paint.listedMs);
    workspace.reset();
    runUntil([] { return false; }, 300);
  }

  QList<double> again;
  for (qsizetype i = 1; i < paints.size(); ++i)
    again.append(paints[i].firstPaintMs);
  std::sort(again.begin(), again.end());
  const double first = paints.first().firstPaintMs;
  const double median = again.value(again.size() / 2);
  std::printf(
      "first contentful paint: first time %.0f ms (bar 1000), again median %.0f ms (bar 400)\n",
      first, median);
  const bool passed = first >= 0 && first <= 1000 && median >= 0 && median <= 400;
  std::printf("%s\n", passed ? "bars met" : "BARS MISSED");
  return passed ? 0 : 1;
}
