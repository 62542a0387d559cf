// Changes kept in a file when they could not be saved: a new file each time, none written over,
// readable by the user alone in a folder only they may enter.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "workspace/KeptChanges.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

QString contentsOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(KeptChanges, EachKeepIsANewOwnerOnlyFileAndNothingEarlierIsWrittenOver) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // The state folder as an earlier run left it, open to others to read.
  const QString folder = home.filePath(u"state/velto"_s);
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther));
  // Something already at the name the first file would take: a link to another file.
  const QDateTime at(QDate(2026, 3, 1), QTime(9, 30, 5));
  const QString elsewhere = home.filePath(u"elsewhere.txt"_s);
  {
    QFile other(elsewhere);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not Velto's");
  }
  ASSERT_TRUE(
      QFile::link(elsewhere, QDir(folder).filePath(u"unsaved-changes-2026-03-01-093005.txt"_s)));

  const QList<UnsavedDocument> plan = {{u"Launch plan"_s, u"Ship it soon\n• Grüße 😀"_s},
                                       {u"Notes"_s, u"one"_s}};
  const Result<QString> first = keepUnsavedChanges(folder, plan, at);
  ASSERT_TRUE(first) << first.error().description().toStdString();
  const Result<QString> second = keepUnsavedChanges(folder, {{u"Notes"_s, u"two"_s}}, at);
  ASSERT_TRUE(second) << second.error().description().toStdString();

  EXPECT_EQ(*first, QDir(folder).filePath(u"unsaved-changes-2026-03-01-093005-2.txt"_s));
  EXPECT_EQ(*second, QDir(folder).filePath(u"unsaved-changes-2026-03-01-093005-3.txt"_s));
  EXPECT_EQ(contentsOf(*first), u"Launch plan\n\nShip it soon\n• Grüße 😀\n\n\nNotes\n\none\n"_s);
  EXPECT_EQ(contentsOf(*second), u"Notes\n\ntwo\n"_s);
  EXPECT_EQ(contentsOf(elsewhere), u"not Velto's"_s);
  for (const QString& kept : {*first, *second})
    EXPECT_EQ(test::modeOf(kept), 0600) << kept.toStdString();
  EXPECT_EQ(test::modeOf(folder), 0700) << "the folder stays open to others";
}

// A folder that cannot be made says why, and nothing is written anywhere else.
TEST(KeptChanges, AFolderThatCannotBeMadeIsAnError) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString blocker = home.filePath(u"state"_s);
  {
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const Result<QString> kept =
      keepUnsavedChanges(home.filePath(u"state/velto"_s), {{u"Notes"_s, u"one"_s}});
  ASSERT_FALSE(kept);
  EXPECT_TRUE(kept.error().description().contains(home.filePath(u"state/velto"_s)));
  EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{u"state"_s});
}

}  // namespace
}  // namespace velto
