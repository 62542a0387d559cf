// What copies no real document makes cost the capture: a field of the simulated desktop offers
// hostile HTML with its copy, and the capture (AccessibilityManager, as the hot key runs it)
// reads it, on the marker's road or through the accessibility bus. Per case it prints the
// memory peak of the process (VmHWM, reset before each case), the longest the event loop went
// without turning (a 1 ms timer's longest gap: what the window manager's ping would wait; the
// longest key the simulated application handled in this process is printed beside it, and the
// longest gap less the keys within it, Velto's own share), how
// long the capture ran, how much text it gave, and the log lines that say which form it read.
// The copy's HTML is made before the capture, so that the simulated application's own work
// stays out of the figures as far as it can (its copy still offers the plain text).
//
//   build/release/bench/velto_bench_hostile_copy [--scale N] [--only TEXT]
//
// --scale N divides every size by N (a quick run); --only TEXT runs the cases whose name holds it.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "ProcessMemory.h"
#include "StallClock.h"
#include "capture/AccessibilityManager.h"
#include "capture/LogLines.h"
#include "core/AttributedTextFormats.h"
#include "core/Log.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"

using velto::bench::resetPeak;
using velto::bench::StallClock;
using velto::bench::statusKiB;

namespace {

using namespace Qt::StringLiterals;
using velto::AttributedText;

// The simulated application handles a key at once, in this process: its share of a stall (its
// copy of a large text) is printed apart, as a real application does that work in its own.
class TimedKeys final : public velto::KeySender {
 public:
  explicit TimedKeys(velto::KeySender& keys) : keys_(keys) {}

  QCoro::Task<velto::Result<>> press(velto::Shortcut shortcut) override {
    QElapsedTimer clock;
    clock.start();
    auto pressing = keys_.press(shortcut);  // the application's work runs now
    longest = std::max(longest, clock.nsecsElapsed());
    sinceTurn += clock.nsecsElapsed();
    auto pressed = co_await pressing;
    co_return pressed;
  }
  bool release(velto::Shortcut shortcut) override { return keys_.release(shortcut); }

  qint64 longest = 0;    // ns
  qint64 sinceTurn = 0;  // ns of keys since Velto's share of a stall last looked

 private:
  velto::KeySender& keys_;
};

struct HostileCopy {
  const char* name;
  AttributedText text;  // the field's text
  // The HTML its copy offers, from what it copies (on the bus's road, the whole text).
  std::function<QByteArray(const AttributedText&)> html;
  bool throughBus = false;
};

QCoro::Task<> captureInto(velto::AccessibilityManager& manager,
                          velto::AccessibilityManager::Capture& capture, bool& done,
                          QEventLoop& loop) {
  capture = co_await manager.getNSAttributedStringAllWithCursor();
  done = true;
  loop.quit();
}

// The longest stall less the application's keys handled within it: Velto's own share, from the
// same 1 ms timer as StallClock's.
class OwnStall {
 public:
  explicit OwnStall(TimedKeys& keys) : keys_(keys) {
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(1);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { turn(); });
    clock_.start();
    ticker_.start();
  }
  void stop() {
    turn();
    ticker_.stop();
  }
  qint64 longestNs() const { return longest_; }

 private:
  void turn() {
    const qint64 now = clock_.nsecsElapsed();
    longest_ = std::max(longest_, now - last_ - std::exchange(keys_.sinceTurn, 0));
    last_ = now;
  }
  TimedKeys& keys_;
  QElapsedTimer clock_;
  QTimer ticker_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

void run(const HostileCopy& copy) {
  velto::MemoryClipboard clipboard;
  clipboard.offer({{u"text/plain"_s, "the user's own text"}});
  velto::SimDesktop desktop(clipboard);
  desktop.busEnabled = true;
  TimedKeys keys(desktop);
  velto::AccessibilityManager manager(clipboard, keys, desktop, {}, &desktop);
  velto::SimTextField& field = desktop.open(u"Browser"_s, copy.text, 0);
  field.exposed = copy.throughBus;
  field.copiedHtml = copy.html;
  velto::Log::Capture log;

  QCoreApplication::processEvents();
  const long before = statusKiB("VmRSS");
  resetPeak();

  StallClock stall;
  keys.sinceTurn = 0;
  OwnStall own(keys);

  velto::AccessibilityManager::Capture capture;
  bool done = false;
  QEventLoop loop;
  auto task = captureInto(manager, capture, done, loop);
  if (!done) loop.exec();
  stall.stop();
  own.stop();
  const qint64 elapsed = stall.elapsedNs();

  QStringList lines;
  for (const QString& logged : log.lines()) {
    if (logged.startsWith(velto::logline::kHtmlRefused) || logged == velto::logline::kFromRtf ||
        logged == velto::logline::kFromHtml || logged == velto::logline::kFromPlain) {
      lines.append(logged);
    }
  }
  const bool exact = capture.text && capture.text->text() == copy.text.text() &&
                     field.text == copy.text && clipboard.contents().representations.size() == 1;
  std::printf(
      "%-49s peak %5ld MB (%4ld MB before)  longest stall %7.1f ms (the application's key "
      "%5.1f ms; Velto's own %6.1f ms)  ran %8.1f ms  %.1f MB of text%s\n  %s\n",
      copy.name, statusKiB("VmHWM") / 1024, before / 1024, stall.longestGapNs() / 1e6,
      keys.longest / 1e6, own.longestNs() / 1e6, elapsed / 1e6, copy.text.length() / 1e6,
      exact ? "" : "  (NOT the field's text, or field or clipboard changed)",
      qPrintable(lines.join(u"\n  "_s)));
  std::fflush(stdout);
}

// Paragraphs of ordinary text, each with a bold and an italic word, and the HTML an application
// would offer for them, at most `size` bytes of it: plain paragraphs, or a web editor's
// with every run in a styled span (about eighteen bytes of HTML for a character of text).
std::pair<AttributedText, QByteArray> ordinaryDocument(qsizetype size, bool styledRuns) {
  const QString sentence = u"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do."_s;
  const QByteArray style =
      "font-size:11pt;font-family:Arial,sans-serif;color:#000000;background-color:transparent;"
      "font-variant:normal;text-decoration:none;vertical-align:baseline;white-space:pre-wrap;";
  const auto run = [&style](const char* text, const char* weight) {
    return "<span style=\"" + style + weight + "\">" + text + "</span>";
  };
  const QByteArray paragraph =
      styledRuns ? "<p dir=\"ltr\" style=\"line-height:1.38;margin-top:0pt;margin-bottom:0pt;\">" +
                       run("Lorem ipsum ", "font-weight:400;") + run("dolor", "font-weight:700;") +
                       run(" sit amet, ", "font-weight:400;") +
                       run("consectetur", "font-weight:400;font-style:italic;") +
                       run(" adipiscing elit, sed do.", "font-weight:400;") + "</p>"
                 : "<p style=\"white-space:pre-wrap;\">Lorem ipsum <b>dolor</b> sit amet, "
                   "<i>consectetur</i> adipiscing elit, sed do.</p>";
  QByteArray html = "<meta charset=\"utf-8\">";
  QString text;
  while (html.size() + paragraph.size() <= size) {
    if (!text.isEmpty()) text += u'\n';
    text += sentence;
    html += paragraph;
  }
  return {AttributedText(text), html};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  qsizetype scale = 1;
  QString only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) scale = std::stoll(argv[++i]);
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = QString::fromUtf8(argv[++i]);
  }
  constexpr qsizetype kMB = 1000 * 1000;
  const int depth = int(100'000 / scale);
  const auto nested = [depth](const AttributedText& copied) {
    return QByteArray("<div>").repeated(depth) + velto::formats::toHtml(copied).toUtf8() +
           QByteArray("</div>").repeated(depth);
  };
  AttributedText note(u"A short note with a "_s);
  note.append(AttributedText(u"bold"_s, {{velto::attr::bold, true}}));
  note.append(AttributedText(u" word."_s));

  const auto [web, webHtml] = ordinaryDocument(20 * kMB / scale, true);
  const auto [large, largeHtml] = ordinaryDocument(20 * kMB / scale, false);
  const auto [bound, boundHtml] = ordinaryDocument(velto::formats::kMaxHtmlBytes - 1000, true);
  // As deep as the bound, over and over, up to the size bound: the most reading Qt's reader is
  // left (on the worker).
  const int deepest = velto::formats::kMaxHtmlDepth - 2;
  const QByteArray deepPiece =
      QByteArray("<div>").repeated(deepest) + "<p>x</p>" + QByteArray("</div>").repeated(deepest);
  AttributedText deep;
  QByteArray deepHtml;
  while (deepHtml.size() + deepPiece.size() <= velto::formats::kMaxHtmlBytes) {
    deep.append(AttributedText(deep.length() == 0 ? u"x"_s : u"\nx"_s));
    deepHtml += deepPiece;
  }
  const auto prebuilt = [](QByteArray html) {
    return [html](const AttributedText&) { return html; };
  };

  const HostileCopy copies[] = {
      {"100,000 nested <div>, with the marker", note, nested},
      {"100,000 nested <div>, through the bus", note, nested, true},
      {"20 MB of a web editor's HTML, bus", web, prebuilt(webHtml), true},
      {"20 MB of plain paragraphs' HTML, bus", large, prebuilt(largeHtml), true},
      {"20 MB of plain paragraphs' HTML, with the marker", large, prebuilt(largeHtml)},
      {"2 MiB of a web editor's HTML (read), bus", bound, prebuilt(boundHtml), true},
      {"2 MiB nested as deep as the bound (read), bus", deep, prebuilt(deepHtml), true},
  };
  for (const HostileCopy& copy : copies) {
    if (QString::fromUtf8(copy.name).contains(only)) run(copy);
  }
  return 0;
}
