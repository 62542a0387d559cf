#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "platform/x11/XdgLoginItemService.h"

namespace velto {
namespace {

void write(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// The program is /opt/My Apps/velto; an enabled entry that starts anything else is stale, a
// switched-off one stays the user's choice whatever it starts.
TEST(XdgLoginItemService, ReadsTheEntryAsTheSessionDoes) {
  const std::vector<std::pair<QByteArray, LoginItemStatus>> cases{
      {"[Desktop Entry]\nType=Application\nExec=\"/opt/My Apps/velto\" --background\n",
       LoginItemStatus::enabled},
      {"[Desktop Entry]\nExec=\"/opt/My Apps/velto\"\n", LoginItemStatus::enabled},
      {"[Desktop Entry]\nHidden=true\n", LoginItemStatus::disabledByUser},
      {"[Desktop Entry]\nExec=/old/velto\nX-GNOME-Autostart-enabled = false\n",
       LoginItemStatus::disabledByUser},
      {"[Desktop Entry]\nHidden=false\nX-GNOME-Autostart-enabled=true\nExec=\"/opt/My "
       "Apps/velto\"\n",
       LoginItemStatus::enabled},
      // Keys of another group are not the entry's.
      {"[Desktop Entry]\nExec=\"/opt/My Apps/velto\"\n[Desktop Action Quit]\nHidden=true\n",
       LoginItemStatus::enabled},
      // Moved, reinstalled elsewhere, or starting nothing.
      {"[Desktop Entry]\nExec=\"/home/u/old/velto\" --background\n", LoginItemStatus::stale},
      {"[Desktop Entry]\nExec=/opt/My Apps/velto --background\n", LoginItemStatus::stale},
      {"[Desktop Entry]\nExec=/opt/My\\sApps/velto --background\n", LoginItemStatus::stale},
      {"[Desktop Entry]\nExec=velto-missing-here --background\n", LoginItemStatus::stale},
      {"[Desktop Entry]\nExec=\"/opt/My Apps/velto\n", LoginItemStatus::stale},
      {"[Desktop Entry]\nType=Application\n", LoginItemStatus::stale},
      {"[Desktop Entry]\n[Desktop Action Start]\nExec=\"/opt/My Apps/velto\"\n",
       LoginItemStatus::stale},
  };
  for (const auto& [text, expected] : cases) {
    QTemporaryDir folder;
    XdgLoginItemService service(folder.path(), QStringLiteral("/opt/My Apps/velto"));
    EXPECT_EQ(service.status(), LoginItemStatus::notRegistered);
    write(service.entryPath(), text);
    EXPECT_EQ(service.status(), expected) << text.toStdString();
  }
}

TEST(XdgLoginItemService, WritesAnEntryThatStartsTheProgramInTheBackground) {
  QTemporaryDir home;
  const QString folder = home.path() + QStringLiteral("/config/autostart");
  XdgLoginItemService service(folder, QStringLiteral("/opt/My Apps/velto"));
  ASSERT_TRUE(service.enable());
  EXPECT_EQ(service.status(), LoginItemStatus::enabled);
  QFile entry(service.entryPath());
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  const QByteArray text = entry.readAll();
  EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\nName=Velto\n"));
  EXPECT_TRUE(text.contains("\nExec=\"/opt/My Apps/velto\" --background\n"));

  // Quotes, $, ` and \ are escaped inside the quotes, then backslashes doubled; % doubled.
  EXPECT_EQ(XdgLoginItemService::execValue(QStringLiteral("/a\"b$c`d\\e%f")),
            QStringLiteral("\"/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f\" --background"));
}

TEST(XdgLoginItemService, AStaleEntryIsWrittenAgainForThisProgram) {
  QTemporaryDir home;
  XdgLoginItemService service(home.path(), QStringLiteral("/opt/velto/velto"));
  write(service.entryPath(),
        "[Desktop Entry]\nType=Application\nExec=\"/usr/local/bin/velto\" --background\n");
  ASSERT_EQ(service.status(), LoginItemStatus::stale);
  ASSERT_TRUE(service.enable());
  EXPECT_EQ(service.status(), LoginItemStatus::enabled);
  QFile entry(service.entryPath());
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(entry.readAll().contains("\nExec=\"/opt/velto/velto\" --background\n"));
}

TEST(XdgLoginItemService, SaysWhyAnUnwritableFolderFails) {
  QTemporaryDir home;
  write(home.path() + QStringLiteral("/autostart"), "a file where the folder should be");
  XdgLoginItemService service(home.path() + QStringLiteral("/autostart"),
                              QStringLiteral("/usr/bin/velto"));
  const auto enabled = service.enable();
  ASSERT_FALSE(enabled);
  EXPECT_TRUE(enabled.error().description().startsWith(QStringLiteral("Could not create")));
  EXPECT_EQ(service.status(), LoginItemStatus::notRegistered);
}

}  // namespace
}  // namespace velto
