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

TEST(XdgLoginItemService, ReadsTheEntryAsTheSessionDoes) {
  const std::vector<std::pair<QByteArray, LoginItemStatus>> cases{
      {"[Desktop Entry]\nType=Application\nExec=velto --background\n", LoginItemStatus::enabled},
      {"[Desktop Entry]\nHidden=true\n", LoginItemStatus::disabledByUser},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n", LoginItemStatus::disabledByUser},
      {"[Desktop Entry]\nHidden=false\nX-GNOME-Autostart-enabled=true\n", LoginItemStatus::enabled},
      // Keys of another group are not the entry's.
      {"[Desktop Entry]\nExec=velto\n[Desktop Action Quit]\nHidden=true\n",
       LoginItemStatus::enabled},
  };
  for (const auto& [text, expected] : cases) {
    QTemporaryDir folder;
    XdgLoginItemService service(folder.path(), QStringLiteral("/usr/bin/velto"));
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
