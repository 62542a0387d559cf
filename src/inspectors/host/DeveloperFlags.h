#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <expected>
#include <optional>

namespace velto {

// The developer tools a start can open.
enum class DeveloperInspector { streaming, attributedString, document, redlineEditor };

inline constexpr DeveloperInspector kDeveloperInspectors[] = {
    DeveloperInspector::streaming, DeveloperInspector::attributedString,
    DeveloperInspector::document, DeveloperInspector::redlineEditor};

// The name on the command line: "streaming", "attributed-string", "document", "redline-editor";
// a table, since users and scripts type these names.
QString flagName(DeveloperInspector inspector);

// What a start asks of the developer tools.
struct DeveloperOptions {
  static constexpr std::chrono::seconds kDefaultCaptureDelay{3};
  static constexpr std::chrono::seconds kMaximumCaptureDelay{60};

  bool devTools = false;                 // --dev-tools
  QList<DeveloperInspector> inspectors;  // --dev-inspector=NAME, in the order given
  std::chrono::seconds captureDelay = kDefaultCaptureDelay;  // --dev-capture-delay=SECONDS
  std::optional<QString> redlineTextFile;                    // --dev-redline-text=FILE

  // Whether any developer option was given: a running Velto cannot take them.
  bool any() const;
  bool operator==(const DeveloperOptions&) const = default;
};

// The command line of a start: at most one link, positional, `--background` (the login item's
// start: the main window stays closed), `--hand-over` (the link goes to the running Velto it is
// for, or nowhere: the start never becomes a Velto; the handler a demo run left behind) and the
// developer options.
struct CommandLine {
  bool help = false;  // -h, --help: print commandLineHelp() and end
  QString link;       // empty without one
  bool background = false;
  bool handOverOnly = false;
  DeveloperOptions developer;
  bool operator==(const CommandLine&) const = default;
};

// A command line that cannot be used: the text for standard error, with the valid options.
struct CommandLineError {
  static constexpr int kExitCode = 2;
  QString message;
};

// The usage and the options, for standard output.
QString commandLineHelp();

// Reads the arguments as QCoreApplication::arguments() gives them (the program first).
std::expected<CommandLine, CommandLineError> readCommandLine(const QStringList& arguments);

// For standard error when a Velto is running already and the start had developer options:
// they act only in the Velto they start, so the start ends (exit code 1).
inline constexpr int kDeveloperOptionsNotForwardedExitCode = 1;
QString developerOptionsNotForwardedMessage();

}  // namespace velto
