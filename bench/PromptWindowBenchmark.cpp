// The prompt window painting a response's redline: the chat session publishes the redline
// document of a response that has ended ("done") and the window's preview is rebuilt and the
// window painted, for documents of 10k and 50k characters with 100 and 1000 edits. A frame is
// 16 ms. Offscreen, figures from the release preset:
//   QT_QPA_PLATFORM=offscreen build/release/bench/velto_bench_prompt_window
#include <benchmark/benchmark.h>

#include <QApplication>

#include "capture/AccessibilityManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "chat/ChatViewModel.h"
#include "core/NotificationCenter.h"
#include "core/Scheduler.h"
#include "data/LibraryManager.h"
#include "data/VoiceManager.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "platform/sim/SimDesktop.h"
#include "prompt/InputView.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"

namespace {

using namespace Qt::StringLiterals;
using namespace velto;

// Lines of ten words, about 60 characters each.
AttributedText documentOf(qsizetype characters) {
  QString text;
  for (int line = 0; text.size() < characters; ++line) {
    text += u"Line %1 has some words that the editor may want to change.\n"_s.arg(line);
  }
  return AttributedText(text.left(characters));
}

// `count` replacements spread evenly over the document, each of one word.
RedlineDocument redlineOf(const AttributedText& document, qsizetype count, bool accepted) {
  const QString& text = document.text();
  QList<TextEdit> edits;
  const qsizetype step = text.size() / count;
  for (qsizetype i = 0; i < count; ++i) {
    qsizetype start = i * step;
    while (start < text.size() && !text[start].isLetter()) ++start;
    qsizetype end = start;
    while (end < text.size() && text[end].isLetter()) ++end;
    if (end == start || end > (i + 1) * step) continue;
    TextEdit edit;
    edit.type = EditType::replace;
    edit.range = {start, end - start};
    edit.originalText = text.mid(start, end - start);
    edit.replacementText = u"better"_s;
    edit.isAccepted = accepted ? std::optional(true) : std::nullopt;
    edit.orderIndex = i;
    edits.append(edit);
  }
  return RedlineDocument(document, edits, {});
}

// The program's objects around one prompt window, nothing sent anywhere.
struct Window {
  MemorySecretStore secrets;
  RecordingUrlOpener browser;
  AuthenticationManager account{{u"http://127.0.0.1:9"_s, u"key"_s}, secrets, browser};
  BackendAPIClient backend{QUrl(u"http://127.0.0.1:9"_s), account};
  NotificationCenter notifications;
  LibraryManager library{backend, account};
  VoiceManager voices{backend, account, notifications};
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  StoredFocusManager storedFocus{desktop, desktop, {}};
  AccessibilityManager capture{clipboard, desktop, desktop, {}};
  TargetWindow target{{clipboard, desktop, desktop, storedFocus, capture}};
  PromptInputs inputs;
  std::shared_ptr<ChatViewModel> session =
      ChatViewModel::create(inputs, backend, library, ChatDesktop{target, [] {}});
  std::unique_ptr<InputView> view;

  explicit Window(const AttributedText& document) {
    session->setInitialDocument(document);
    view = std::make_unique<InputView>(
        InputViewContext{session, notifications, QtScheduler::shared(), std::nullopt, {}, {}},
        voices, library);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(InputView::kWidth, 680);
    view->show();
    QCoreApplication::processEvents();
  }
};

void BM_DoneRedlinePainted(benchmark::State& state) {
  const AttributedText document = documentOf(state.range(0));
  Window window(document);
  const RedlineDocument redlines[] = {redlineOf(document, state.range(1), false),
                                      redlineOf(document, state.range(1), true)};
  int round = 0;
  for (auto _ : state) {
    window.session->setCurrentRedlineDocument(redlines[round++ % 2]);
    QCoreApplication::processEvents();  // the preview's measured height
    window.view->repaint();
  }
  state.counters["edits"] = double(redlines[0].edits.size());
}
BENCHMARK(BM_DoneRedlinePainted)
    ->Args({10'000, 100})
    ->Args({10'000, 1000})
    ->Args({50'000, 100})
    ->Args({50'000, 1000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
