// Captures against the applications people write in, made as the hot key makes them (the stored
// focus, then TargetWindow::capture() over the X11 ports and the accessibility bus): how long each
// capture takes, and whether it gave the field's text, caret and selection and left the field and
// the user's clipboard as they were.
//
//   velto_bench_capture [--captures N] [--write-backs N] [--editors gedit,mousepad,...]
//                       [--cases fresh,typed,selection,empty] [--extended] [--busy] [--strict]
//
// Applications: gedit, mousepad, kwrite, featherpad, chromium (a text area), firefox (a text
// area), chromium-rich and firefox-rich (a web editor's rich field of <p> paragraphs, with bold
// and italic) and test-editor (our rich QTextEdit); --extended adds geany, abiword, writer
// (LibreOffice Writer), kwrite-marker (KWrite with its accessibility off), gedit-copies and
// mousepad-copies (theirs off), featherpad-marker (FeatherPad off the bus) and chromium-as-chrome
// (Chromium's rich field under the window class "Google-chrome") where they are installed. Each
// application is started once and then left as a user leaves it before each of its N captures, the
// cases in turn: fresh, after typing (a word, a space, punctuation, Return), with a selection, and
// empty (--cases picks some of them). The user's clipboard is owned by another process: text, HTML
// and private bytes (velto_clipboard_owner) on even captures, an image (xclip) on odd ones. The
// field afterwards is read through the accessibility bus where the application exposes it, from our
// editor where it is ours, else by a probe key. After its captures, each application gets
// --write-backs N (3) write-backs of an edited document (TargetWindow::writeBack, a word of it
// bold) over the field as it was prepared fresh: the field must then hold exactly the document (and
// its caret where the bus shows it, its bold where the field is rich), or the write-back must
// report that it did not land.
// --busy keeps one spinning process per core running meanwhile. --strict exits with 1 when a
// capture lost the text, got the text, caret or selection wrong, changed the field (its text,
// caret or selection) or changed the user's clipboard, a write-back reported success for a field
// that does not hold the document, or an application could not be set up.
// Run it inside dbus-run-session on a display with a window manager, as .ci/run runs the x11
// tests (Xvfb and openbox); CTest runs one capture per case and application as a smoke test.
// Times are printed, never judged: take figures from an optimised build. Where a capture read the
// field on the bus, its time is split into its steps (the bus's calls, the select all and copy).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "BusyLoops.h"
#include "CaptureCheck.h"
#include "CaptureTally.h"
#include "CaptureTiming.h"
#include "TestSupport.h"
#include "X11FieldPreparation.h"

namespace velto::bench {
namespace {

using namespace Qt::StringLiterals;
using test::FieldPreparation;
namespace fields = test::fields;

// A web editor's rich field of <p> paragraphs, with bold and italic, the caret at the end of the
// first; Escape puts both back as the page loaded them.
test::FieldApplication paragraphs(const char* program, const char* browser) {
  return {program, test::FieldRoad::paragraphs, [=](const QTemporaryDir& folder) {
            const QString page = test::paragraphPage(folder, test::kCaretAtFirstParagraphEnd);
            const QString profile = test::profile(folder, QString::fromUtf8(browser) + u"-rich"_s);
            return QByteArrayView(browser) == "chromium" ? test::chromium(page, profile)
                                                         : test::firefox(page, profile);
          }};
}
const test::FieldApplication kChromiumParagraphs = paragraphs("chromium", "chromium");
const test::FieldApplication kFirefoxParagraphs = paragraphs("firefox-esr", "firefox");

const Application kApplications[] = {
    {u"gedit"_s, &fields::gedit, false},
    {u"mousepad"_s, &fields::mousepad, false},
    {u"kwrite"_s, &fields::kwrite, false},
    {u"featherpad"_s, &fields::featherPad, false},
    {u"chromium"_s, &fields::chromiumTextArea, false},
    {u"firefox"_s, &fields::firefoxTextArea, false},
    {u"chromium-rich"_s, &kChromiumParagraphs, false, true},
    {u"firefox-rich"_s, &kFirefoxParagraphs, false, true},
    {u"test-editor"_s, &fields::testEditor, false, true},
    {u"geany"_s, &fields::geany, true},
    {u"abiword"_s, &fields::abiword, true, true},
    {u"writer"_s, &fields::writer, true, true},
    // KWrite with its accessibility off, as a Qt application runs until the desktop enables it.
    {u"kwrite-marker"_s, &fields::kwriteOffTheBus, true},
    // gedit and Mousepad with their accessibility off: read by their copies, with no edit.
    {u"gedit-copies"_s, &fields::geditWithoutTheBus, true},
    {u"mousepad-copies"_s, &fields::mousepadWithoutTheBus, true},
    // Applications no row of the capture's table names by class: FeatherPad off the bus, and
    // Chromium's rich field under the class another build of it gives.
    {u"featherpad-marker"_s, &fields::featherPadOffTheBus, true},
    {u"chromium-as-chrome"_s, &fields::chromiumRichFieldAsChrome, true},
};

const Application* applicationNamed(const QString& name) {
  for (const Application& application : kApplications) {
    if (application.name == name) return &application;
  }
  return nullptr;
}

struct Options {
  int captures = 200;
  int writeBacks = 3;
  QStringList editors;       // empty: the main set
  std::vector<Group> cases;  // empty: every case
  bool extended = false;
  bool busy = false;
  bool strict = false;
};

std::optional<Options> parseOptions(const QStringList& arguments) {
  Options options;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == u"--captures"_s && i + 1 < arguments.size()) {
      bool ok = false;
      options.captures = arguments[++i].toInt(&ok);
      if (!ok || options.captures < 1) return std::nullopt;
    } else if (argument == u"--write-backs"_s && i + 1 < arguments.size()) {
      bool ok = false;
      options.writeBacks = arguments[++i].toInt(&ok);
      if (!ok || options.writeBacks < 0) return std::nullopt;
    } else if (argument == u"--editors"_s && i + 1 < arguments.size()) {
      options.editors = arguments[++i].split(u',', Qt::SkipEmptyParts);
      for (const QString& name : options.editors) {
        if (!applicationNamed(name)) return std::nullopt;
      }
    } else if (argument == u"--cases"_s && i + 1 < arguments.size()) {
      for (const QString& name : arguments[++i].split(u',', Qt::SkipEmptyParts)) {
        const auto group = std::ranges::find_if(
            kGroups, [&](Group g) { return name == QString::fromUtf8(nameOf(g)); });
        if (group == kGroups.end()) return std::nullopt;
        options.cases.push_back(*group);
      }
    } else if (argument == u"--extended"_s) {
      options.extended = true;
    } else if (argument == u"--busy"_s) {
      options.busy = true;
    } else if (argument == u"--strict"_s) {
      options.strict = true;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// The applications named, else the main set; the extended set after them with --extended.
QList<const Application*> chosen(const Options& options) {
  QList<const Application*> applications;
  for (const QString& name : options.editors) {
    if (!applications.contains(applicationNamed(name))) applications << applicationNamed(name);
  }
  for (const Application& application : kApplications) {
    const bool wanted = application.extended ? options.extended : options.editors.isEmpty();
    if (wanted && !applications.contains(&application)) applications << &application;
  }
  return applications;
}

// Applications and owners write their settings into a private home, not the user's.
bool enterPrivateHome(const QTemporaryDir& home) {
  if (!home.isValid()) return false;
  // Xlib finds the display's cookie in the real home unless told where it is.
  if (qEnvironmentVariableIsEmpty("XAUTHORITY")) {
    const QString cookie = QDir::homePath() + u"/.Xauthority"_s;
    if (QFile::exists(cookie)) qputenv("XAUTHORITY", QFile::encodeName(cookie));
  }
  return test::usePrivateHome(home.path());
}

constexpr int kMaxSetupFailures = 5;  // in a row, per application
constexpr int kNotesShown = 3;        // faults described per kind and application

int runBenchmark(const Options& options) {
  std::unique_ptr<test::BusyLoops> busy;
  if (options.busy) busy = std::make_unique<test::BusyLoops>();
  std::printf("Capture benchmark: %d captures per application, %s\n", options.captures,
              busy ? qPrintable(u"busy (%1 spinning processes)"_s.arg(busy->count())) : "idle");
  std::fflush(stdout);

  CaptureCheck bench;
  std::vector<ApplicationTally> tallies;
  for (const Application* application : chosen(options)) {
    const QString& name = application->name;
    ApplicationTally tally{.name = name};
    const QString program = application->program();
    if (!program.isEmpty() && QStandardPaths::findExecutable(program).isEmpty()) {
      tally.skipped = u"%1 is not installed"_s.arg(program);
      std::printf("  %s: skipped, %s is not installed\n", qPrintable(name), qPrintable(program));
      tallies.push_back(tally);
      continue;
    }
    const auto startedAt = Clock::now();
    if (const auto failed = bench.start(*application)) {
      tally.skipped = u"could not be set up: "_s + *failed;
      tally.broken = true;
      std::printf("  %s: could not be set up: %s\n", qPrintable(name), qPrintable(*failed));
      bench.stop();
      tallies.push_back(tally);
      continue;
    }
    std::printf("  %s: started in %.1f s\n", qPrintable(name), msSince(startedAt) / 1000);
    std::fflush(stdout);

    std::map<QString, int> described;  // faults by kind
    int failuresInARow = 0;
    for (int i = 0; std::ssize(tally.all.ms) < options.captures;) {
      const FieldPreparation& which =
          test::kFieldPreparations[i % std::size(test::kFieldPreparations)];
      if (!options.cases.empty() &&
          std::ranges::find(options.cases, groupOf(which)) == options.cases.end()) {
        ++i;
        continue;
      }
      QString setupError;
      const auto outcome = bench.run(which, i, setupError);
      if (!outcome) {
        ++tally.setupFailures;
        std::printf("  %s: setup failed: %s\n", qPrintable(name), qPrintable(setupError));
        if (++failuresInARow >= kMaxSetupFailures) {
          std::printf("  %s: stopped after %d setup failures in a row\n", qPrintable(name),
                      failuresInARow);
          tally.broken = true;
          break;
        }
        continue;
      }
      failuresInARow = 0;
      tally.all.add(*outcome);
      tally.groups[outcome->group].add(*outcome);
      // The log tells how a capture went wrong.
      bool withLog = false;
      for (const auto& [kind, text] : outcome->notes) {
        if (described[kind]++ < kNotesShown) {
          std::printf("  %s #%d (%s, %s on the clipboard, %.1f ms): %s: %s\n", qPrintable(name),
                      i + 1, which.name, outcome->image ? "image" : "text", outcome->ms,
                      qPrintable(kind), qPrintable(text));
          withLog = true;
        }
      }
      if (withLog) {
        std::printf("    its log:\n      %s\n", qPrintable(outcome->log.join(u"\n      "_s)));
      }
      ++i;
    }
    for (int i = 0; !tally.broken && i < options.writeBacks; ++i) {
      QString setupError;
      const auto outcome = bench.writeBack(setupError);
      if (!outcome) {
        ++tally.setupFailures;
        std::printf("  %s: setup failed: %s\n", qPrintable(name), qPrintable(setupError));
        continue;
      }
      tally.writeBacks.push_back(*outcome);
      if (outcome->notDone || outcome->faulty()) {
        std::printf("  %s write-back #%d (%.1f ms): %s: %s\n    its log:\n      %s\n",
                    qPrintable(name), i + 1, outcome->ms, outcome->notDone ? "not done" : "wrong",
                    qPrintable(outcome->note), qPrintable(outcome->log.join(u"\n      "_s)));
      }
    }
    for (const auto& [kind, count] : described) {
      if (count > kNotesShown) {
        std::printf("  %s: %d more of \"%s\" not described\n", qPrintable(name),
                    count - kNotesShown, qPrintable(kind));
      }
    }
    bench.stop();
    // The application's departure reaches Qt before the next one starts.
    QTest::qWait(200);
    std::fflush(stdout);
    tallies.push_back(tally);
  }
  printTables(tallies);
  std::fflush(stdout);

  if (!options.strict) return 0;
  bool failed = false;
  for (const ApplicationTally& t : tallies)
    failed = failed || t.broken || t.all.faulty() || t.writeBackFaults() > 0;
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace velto::bench

int main(int argc, char** argv) {
  using namespace velto;
  using namespace velto::bench;
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    arguments << QString::fromLocal8Bit(argv[i]);
  }
  const auto options = parseOptions(arguments);
  if (!options) {
    std::fputs(
        "usage: velto_bench_capture [--captures N] [--write-backs N]\n"
        "         [--editors gedit,mousepad,kwrite,featherpad,chromium,firefox,test-editor,\n"
        "                    geany,abiword,writer,kwrite-marker]\n"
        "         [--cases fresh,typed,selection,empty]\n"
        "         [--extended] [--busy] [--strict]\n",
        stderr);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fputs("velto_bench_capture: no X display (DISPLAY is not set)\n", stderr);
    return 2;
  }
  QTemporaryDir home(QDir::tempPath() + u"/velto-bench-XXXXXX"_s);
  if (!enterPrivateHome(home)) {
    std::fputs("velto_bench_capture: cannot make a private home\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  return runBenchmark(*options);
}
