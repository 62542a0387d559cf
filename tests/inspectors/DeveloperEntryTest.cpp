/*
 * Tests the command-line reader and the developer menu. `read` prepends a program name and passes
 * the list to readCommandLine, whose result or error is checked field by field. The menu tests
 * take the parsed developer options and a settings file to decide whether the menu is present.
 * They then build the menu over a notification center and watch what each item posts, runs or
 * logs.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "inspectors/host/DeveloperFlags.h"
#include "inspectors/host/DeveloperMenu.h"
#include "inspectors/host/LogLines.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Inspector = DeveloperInspector;

// Puts a program name first so the list has the shape of a process's arguments, where the first
// entry is the program and not an option or a link.
std::expected<CommandLine, CommandLineError> read(QStringList arguments) {
  arguments.prepend(u"velto"_s);
  return readCommandLine(arguments);
}

TEST(DeveloperFlags, ReadsTheLinkAndTheDeveloperOptions) {
  // No arguments give a default CommandLine with no developer option set.
  const auto plain = read({});
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, CommandLine{});
  EXPECT_FALSE(plain->developer.any());

  // Gives every developer option in one list, with --dev-inspector both as "=value" and with its
  // value as the next argument. The four inspectors collect in the order given.
  const auto full =
      read({u"rizoder://auth#access_token=a"_s, u"--dev-tools"_s, u"--dev-inspector=streaming"_s,
            u"--dev-inspector"_s, u"attributed-string"_s, u"--dev-inspector=document"_s,
            u"--dev-inspector=redline-editor"_s, u"--dev-capture-delay=0"_s,
            u"--dev-redline-text=/tmp/draft.txt"_s});
  // Streams the refusal message so a failed parse shows its reason.
  ASSERT_TRUE(full) << full.error().message.toStdString();
  EXPECT_EQ(full->link, u"rizoder://auth#access_token=a"_s);
  EXPECT_TRUE(full->developer.devTools);
  EXPECT_EQ(full->developer.inspectors,
            (QList<Inspector>{Inspector::streaming, Inspector::attributedString,
                              Inspector::document, Inspector::redlineEditor}));
  // Zero is accepted, as the lower end of the 0 to 60 range the refusals name.
  EXPECT_EQ(full->developer.captureDelay, 0s);
  EXPECT_EQ(full->developer.redlineTextFile, u"/tmp/draft.txt"_s);

  // A value-taking option followed by its value and then the link: the link can come last without
  // being read as the option's value.
  const auto linkLast = read({u"--dev-capture-delay"_s, u"60"_s, u"rizoder://x"_s});
  ASSERT_TRUE(linkLast);
  EXPECT_EQ(linkLast->link, u"rizoder://x"_s);
  EXPECT_EQ(linkLast->developer.captureDelay, 60s);
  // A capture delay alone makes any() true, yet the menu test shows it does not make the menu
  // present, so any() and DeveloperMenu::isPresent answer different questions.
  EXPECT_TRUE(linkLast->developer.any());

  // --background sets its own flag and does not count as a developer option.
  const auto background = read({u"--background"_s});
  ASSERT_TRUE(background);
  EXPECT_TRUE(background->background);
  EXPECT_FALSE(background->developer.any());

  // --hand-over with a link sets handOverOnly and keeps the link; without a link it is refused, as
  // in the cases below.
  const auto handOver = read({u"--hand-over"_s, u"rizoder://auth"_s});
  ASSERT_TRUE(handOver);
  EXPECT_TRUE(handOver->handOverOnly);
  EXPECT_EQ(handOver->link, u"rizoder://auth"_s);
}

// Each refusal names what was wrong and the valid choices, for standard error, and exits 2.
TEST(DeveloperFlags, RefusesBadValuesWithTheValidOnes) {
  // The usage line lists the inspector names joined by '|'; every refusal must contain it,
  // whatever its first part says.
  const QString choices = u"streaming|attributed-string|document|redline-editor"_s;
  struct Case {
    QStringList arguments;
    QString says;
  };
  // Each case checks only a fragment of its message. The delay must be a whole number from 0 to
  // 60, so -1, 61, a word and 2.5 are all refused; inspector names are matched case-sensitively,
  // so "Streaming" is unknown.
  const Case cases[] = {
      {{u"--dev-inspector=Streaming"_s},
       u"unknown inspector \"Streaming\"; --dev-inspector takes one of streaming, "
       "attributed-string, document, redline-editor"_s},
      {{u"--dev-capture-delay=-1"_s}, u"from 0 to 60 (default 3), not \"-1\""_s},
      {{u"--dev-capture-delay=61"_s}, u"not \"61\""_s},
      {{u"--dev-capture-delay=x"_s}, u"not \"x\""_s},
      {{u"--dev-capture-delay=2.5"_s}, u"not \"2.5\""_s},
      {{u"--dev-redline-text="_s}, u"--dev-redline-text needs a file"_s},
      {{u"--dev-inspector"_s}, u"Missing value after '--dev-inspector'"_s},
      {{u"--dev-tool"_s}, u"Unknown option 'dev-tool'"_s},
      {{u"rizoder://a"_s, u"rizoder://b"_s}, u"one link at most"_s},
      {{u"--hand-over"_s}, u"--hand-over needs a link"_s},
  };
  for (const Case& c : cases) {
    // Names the arguments so a failing check says which case it came from.
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    const auto result = read(c.arguments);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().message.startsWith(u"velto: "_s));
    EXPECT_TRUE(result.error().message.contains(c.says)) << result.error().message.toStdString();
    EXPECT_TRUE(result.error().message.contains(choices)) << "the usage line";
  }
  EXPECT_EQ(CommandLineError::kExitCode, 2);
}

// The menu appears only for --dev-tools, any --dev-inspector, or the setting "true". A capture
// delay alone and a "false" setting leave it absent.
TEST(DeveloperMenu, IsPresentOnlyWithAFlagOrTheSetting) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = folder.filePath(u"velto.conf"_s);
  // Every argument list here is one the reader accepts, so the developer options are taken from
  // the result directly.
  const auto options = [](QStringList arguments) { return read(arguments)->developer; };
  struct Case {
    const char* name;
    DeveloperOptions options;
    const char* setting;  // nullptr: not set
    bool present;
  };
  const Case cases[] = {
      {"default start", options({}), nullptr, false},
      {"only a capture delay", options({u"--dev-capture-delay=5"_s}), nullptr, false},
      {"--dev-tools", options({u"--dev-tools"_s}), nullptr, true},
      {"--dev-inspector", options({u"--dev-inspector=document"_s}), nullptr, true},
      {"the setting", options({}), "true", true},
      {"the setting off", options({}), "false", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case without a setting writes an empty string under the key, so each case overwrites what
    // the previous one left in the file.
    test::writeSetting(file, DeveloperMenu::kSettingKey,
                       c.setting ? QString::fromLatin1(c.setting) : QString());
    // Settings is built from the file for each case so it reads the value just written.
    EXPECT_EQ(DeveloperMenu::isPresent(c.options, Settings(file)), c.present);
  }
}

// The four items in order; the streaming one posts its notification, the others act once
// connected (menus made before follow), and a tool with nothing connected says so.
TEST(DeveloperMenu, ItemsPostOrRunWhatIsConnected) {
  NotificationCenter notifications;
  QStringList posted;
  QObject observer;
  // Records each posted notification's name; the observer ties the connection's lifetime to this
  // test.
  QObject::connect(&notifications, &NotificationCenter::posted, &observer,
                   [&posted](const Notification& n) { posted.append(n.name); });
  DeveloperMenu menu(notifications);
  // The test holds the created menu and deletes it at the end of the scope.
  std::unique_ptr<QMenu> developer(menu.createMenu());
  EXPECT_EQ(developer->title(), u"Developer"_s);
  QStringList titles;
  QList<bool> enabled;
  for (QAction* item : developer->actions()) {
    titles.append(item->text());
    enabled.append(item->isEnabled());
  }
  EXPECT_EQ(titles, (QStringList{u"Streaming Inspector"_s, u"Attributed-String Inspector"_s,
                                 u"Document Inspector"_s, u"Redline Editor"_s}));
  // At first only the streaming item is enabled, since it posts a notification and needs no
  // connected action.
  EXPECT_EQ(enabled, (QList<bool>{true, false, false, false}));

  developer->actions()[0]->trigger();
  EXPECT_EQ(posted, QStringList{u"showStreamingDebugWindow"_s});

  int documents = 0;
  // Connecting the document item enables the action of the menu already created, so menus made
  // earlier follow later connections.
  menu.connectItem(Inspector::document, [&documents] { ++documents; });
  EXPECT_TRUE(developer->actions()[2]->isEnabled());
  developer->actions()[2]->trigger();
  // open() runs the same connected action as triggering the item, which gives the count of 2.
  menu.open(Inspector::document);
  EXPECT_EQ(documents, 2);

  // Log::Capture collects entries from here on. Opening the unconnected redline editor logs the
  // notAvailable line with the item's title instead of running anything.
  Log::Capture log;
  menu.open(Inspector::redlineEditor);
  EXPECT_EQ(log.entries(), QList{developer_log::notAvailable(u"Redline Editor"_s)});
  // Opening the streaming inspector posts the same notification again, so the second entry comes
  // from open() and not from the menu.
  menu.open(Inspector::streaming);
  EXPECT_EQ(posted.size(), 2);
}

}  // namespace
}  // namespace velto
