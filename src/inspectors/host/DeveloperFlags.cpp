/*
 * Parses Velto's command line into a CommandLine value or a usage error. describeOptions declares
 * every option on a QCommandLineParser and is shared by the help text and by readCommandLine.
 * readCommandLine then checks what Qt does not: at most one link, --hand-over only with a link,
 * inspector names from kDeveloperInspectors, a capture delay in whole seconds within range, and a
 * non-empty redline file. Every refusal gives the problem followed by the usage line.
 */
#include "inspectors/host/DeveloperFlags.h"

#include <QCommandLineParser>

namespace velto {

using namespace Qt::StringLiterals;

namespace {

const QString kHandOver = u"hand-over"_s;
const QString kDevTools = u"dev-tools"_s;
const QString kDevInspector = u"dev-inspector"_s;
const QString kCaptureDelay = u"dev-capture-delay"_s;
const QString kRedlineText = u"dev-redline-text"_s;

// The names come in the order of kDeveloperInspectors, joined with '|' for the usage line; the
// unknown-inspector error turns them into a comma list.
QString inspectorChoices() {
  QStringList names;
  for (const DeveloperInspector inspector : kDeveloperInspectors)
    names.append(flagName(inspector));
  return names.join(u'|');
}

QString usage() {
  return u"Usage: velto [LINK] [--background] [--hand-over] [--dev-tools] [--dev-inspector=%1]... "
         "[--dev-capture-delay=SECONDS (0-60, default 3)] [--dev-redline-text=FILE]"_s.arg(
             inspectorChoices());
}

std::unexpected<CommandLineError> refuse(const QString& problem) {
  return std::unexpected(CommandLineError{u"velto: "_s + problem + u'\n' + usage()});
}

}  // namespace

QString flagName(DeveloperInspector inspector) {
  switch (inspector) {
    case DeveloperInspector::streaming:
      return u"streaming"_s;
    case DeveloperInspector::attributedString:
      return u"attributed-string"_s;
    case DeveloperInspector::document:
      return u"document"_s;
    case DeveloperInspector::redlineEditor:
      return u"redline-editor"_s;
  }
  // Returned only for a value that no case names.
  return {};
}

bool DeveloperOptions::any() const {
  // This compares against a default-built value, so only a field that differs from its default
  // counts; for example, a capture delay set equal to its default does not.
  return *this != DeveloperOptions{};
}

namespace {

// Qt's own options (QGuiApplication's and QApplication's), which QApplication takes out of the
// arguments it keeps: accepted, not described, so that a line read before there is a
// QApplication reads as it will after.
void acceptQtOptions(QCommandLineParser& parser) {
  for (const char* name :
       {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
        "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet",
        "qmljsdebugger", "dialogs", "fontengine"}) {
    // Giving each a value name makes it take a value, so "-platform xcb" consumes xcb instead of
    // leaving it as a positional link.
    QCommandLineOption option(QString::fromLatin1(name), QString(), u"VALUE"_s);
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  // These two are switches that take no value.
  for (const char* name : {"reverse", "widgetcount"}) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
}

void describeOptions(QCommandLineParser& parser) {
  // Qt's options have one dash (-platform xcb); Velto's take either.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addPositionalArgument(u"link"_s, u"A Velto link to open"_s, u"[LINK]"_s);
  parser.addOption({u"background"_s, u"Start in the tray, the main window closed"_s});
  parser.addOption(
      {kHandOver, u"Only hand LINK to the running Velto it is for; never start Velto"_s});
  parser.addOption({kDevTools, u"Show the Developer menu"_s});
  parser.addOption({kDevInspector, u"Open a developer tool once Velto is up"_s, u"NAME"_s});
  parser.addOption(
      {kCaptureDelay, u"Seconds before the attributed-string capture"_s, u"SECONDS"_s});
  parser.addOption({kRedlineText, u"Text file for the redline editor"_s, u"FILE"_s});
  parser.addOption({{u"h"_s, u"help"_s}, u"Show this help"_s});
  acceptQtOptions(parser);
}

}  // namespace

QString commandLineHelp() {
  QCommandLineParser parser;
  describeOptions(parser);
  // Qt's own text after its usage line: the arguments and the options, each described.
  const QString described = parser.helpText();
  // The cut at the first newline drops Qt's own usage line, and Velto's usage takes its place
  // before the described arguments and options.
  return usage() + described.mid(described.indexOf(u"\n"_s));
}

std::expected<CommandLine, CommandLineError> readCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  describeOptions(parser);
  // Unknown options and missing option values fail here, with Qt's message.
  if (!parser.parse(arguments)) return refuse(parser.errorText());
  // --help wins over everything else that follows, even a wrong number of links.
  if (parser.isSet(u"help"_s)) return CommandLine{.help = true};

  CommandLine line;
  const QStringList positional = parser.positionalArguments();
  // Two links are refused with both named, for example "one link at most, not 2 arguments (a, b)".
  if (positional.size() > 1) {
    return refuse(u"one link at most, not %1 arguments (%2)"_s.arg(positional.size())
                      .arg(positional.join(u", "_s)));
  }
  if (!positional.isEmpty()) line.link = positional.first();
  line.background = parser.isSet(u"background"_s);
  line.handOverOnly = parser.isSet(kHandOver);
  if (line.handOverOnly && line.link.isEmpty()) return refuse(u"--hand-over needs a link"_s);

  DeveloperOptions& developer = line.developer;
  developer.devTools = parser.isSet(kDevTools);
  // Repeated --dev-inspector values are kept in order, duplicates included, and the first unknown
  // name refuses the whole line.
  for (const QString& name : parser.values(kDevInspector)) {
    const auto* found =
        std::find_if(std::begin(kDeveloperInspectors), std::end(kDeveloperInspectors),
                     [&name](DeveloperInspector i) { return flagName(i) == name; });
    if (found == std::end(kDeveloperInspectors)) {
      return refuse(u"unknown inspector \"%1\"; --dev-inspector takes one of %2"_s.arg(
          name, inspectorChoices().replace(u'|', u", "_s)));
    }
    developer.inspectors.append(*found);
  }
  if (parser.isSet(kCaptureDelay)) {
    const QString text = parser.value(kCaptureDelay);
    bool isNumber = false;
    const int seconds = text.toInt(&isNumber);
    // The bounds are 0 and kMaximumCaptureDelay, both inclusive. "2.5" fails toInt, while "-1"
    // parses but fails the lower bound.
    if (!isNumber || seconds < 0 || seconds > DeveloperOptions::kMaximumCaptureDelay.count()) {
      return refuse(
          u"--dev-capture-delay takes whole seconds from 0 to 60 (default 3), not \"%1\""_s.arg(
              text));
    }
    developer.captureDelay = std::chrono::seconds(seconds);
  }
  if (parser.isSet(kRedlineText)) {
    const QString file = parser.value(kRedlineText);
    // "--dev-redline-text=" with nothing after it counts as set but is empty, which is why this
    // check is needed.
    if (file.isEmpty()) return refuse(u"--dev-redline-text needs a file"_s);
    developer.redlineTextFile = file;
  }
  return line;
}

// This is only the text; whether and where it is shown is up to the caller.
QString developerOptionsNotForwardedMessage() {
  return u"velto: Velto is running already; developer options act only in the Velto they start "
         "(quit it, then start again)"_s;
}

}  // namespace velto
