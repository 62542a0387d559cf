/*
 * Checks ScreenshotManager against a simulated screen, desktop and clipboard, with files in a
 * temporary folder and a fixed clock. Each fixture builds one manager over that screen and
 * desktop; tests that need another clock, folder or save pool build their own beside it. Saves run
 * on a thread pool, so tests that watch a save in flight block that pool with a task held on a
 * semaphore, and release it once the state before the write is checked. Disk-full failures come
 * from FileSizeLimit, which lowers the process's file size limit for one scope.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <csignal>
#include <memory>

#include "TestSupport.h"
#include "capture/LogLines.h"
#include "capture/ScreenshotManager.h"
#include "core/Log.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimScreenCapture.h"

namespace velto {
namespace {

// Gives an empty array where the file cannot be opened, so a file that went away no longer
// compares equal to its earlier contents.
QByteArray contentsOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// While alive, no file of the process grows past a few bytes, as on a full disk: a write past the
// limit fails (instead of the signal ending the process).
class FileSizeLimit {
 public:
  // Only the soft limit is lowered and the hard one is kept, so the destructor can raise it again;
  // SIGXFSZ is ignored first, so a write past the limit returns an error instead of ending the
  // process. The limit covers every thread of the process, the save pool's too.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // The limit goes back before the handler does, so no write past the lowered limit can meet the
  // restored handler.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  // Not copyable: each copy would restore the saved limit and handler once more when it goes.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

// The fixed clock: every name made from it reads the same second, which is how the second and
// third screenshots of one test come to share a name.
QDateTime afternoon() {
  return QDateTime(QDate(2026, 12, 12), QTime(15, 7, 42));
}

class ScreenshotManagerTest : public testing::Test {
 protected:
  QTemporaryDir root;
  // Declared after root, whose path it is built from; the folder does not exist in the fresh
  // temporary folder until a save makes it.
  QString folder = root.filePath(QStringLiteral("velto/screenshots"));
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  SimScreenCapture screen;
  ScreenshotManager screenshots{screen, desktop, folder, afternoon, QLocale(QLocale::English)};
  Log::Capture log;
};

// The longer side becomes 1024 and the other is scaled by the same factor and rounded: 800x2000
// gives 800*1024/2000 = 409.6, so 410; 4000x3 gives 0.768, so 1. A size with no side over 1024
// stays as it is.
TEST(ScreenshotManager, TargetSizeKeepsSmallImagesAndFitsLargeOnesInto1024) {
  const std::pair<QSize, QSize> cases[] = {
      {{2880, 1800}, {1024, 640}},  {{3024, 1964}, {1024, 665}},  {{1600, 900}, {1024, 576}},
      {{800, 2000}, {410, 1024}},   {{1000, 1000}, {1000, 1000}}, {{1024, 1024}, {1024, 1024}},
      {{1025, 1024}, {1024, 1023}}, {{4000, 3}, {1024, 1}},
  };
  for (const auto& [size, expected] : cases) {
    EXPECT_EQ(ScreenshotManager::calculateTargetSize(size.width(), size.height()), expected)
        << size.width() << "x" << size.height();
  }
}

TEST_F(ScreenshotManagerTest, NamesTheFileByTheLocalTimeToTheSecond) {
  // The time is written in the English locale's 12-hour form with seconds; a clock on a whole
  // minute still shows :00.
  EXPECT_EQ(screenshots.generateFileName(), QStringLiteral("Screen at 3:07:42 pm.png"));
  ScreenshotManager morning(
      screen, desktop, folder, [] { return QDateTime(QDate(2026, 1, 2), QTime(9, 5)); },
      QLocale(QLocale::English));
  EXPECT_EQ(morning.generateFileName(), QStringLiteral("Screen at 9:05:00 am.png"));
}

TEST_F(ScreenshotManagerTest, SavesAScaledPngOnlyTheUserCanRead) {
  screen.screenSize = {2880, 1800};
  const auto path = test::await(screenshots.captureScreenshot());
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, folder + QStringLiteral("/Screen at 3:07:42 pm.png"));
  EXPECT_EQ(QImageReader(*path).size(), QSize(1024, 640));
  // The file is readable by the user alone, and so is the folder made for it.
  EXPECT_EQ(test::modeOf(*path), 0600);
  EXPECT_EQ(test::modeOf(folder), 0700);

  // The same second: both screenshots are kept.
  screen.screenSize = {1000, 1000};
  // With the clock fixed, each later name is taken, so a number counting up from 2 goes before the
  // extension; the first file keeps its size, so nothing was written over it.
  const auto second = test::await(screenshots.captureScreenshot());
  const auto third = test::await(screenshots.captureScreenshot());
  ASSERT_TRUE(second && third);
  EXPECT_EQ(*second, folder + QStringLiteral("/Screen at 3:07:42 pm 2.png"));
  EXPECT_EQ(*third, folder + QStringLiteral("/Screen at 3:07:42 pm 3.png"));
  EXPECT_EQ(QImageReader(*path).size(), QSize(1024, 640));
  EXPECT_EQ(QImageReader(*second).size(), QSize(1000, 1000));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}

TEST_F(ScreenshotManagerTest, NoPermissionOrNoPictureGivesNoFile) {
  desktop.screenRecordingGranted = false;
  // Without screen recording no picture is taken at all (the screen counts no capture), and the
  // result is empty rather than a path with a failed save.
  EXPECT_FALSE(test::await(screenshots.takeScreenshot())) << "nothing to save is no failed save";
  EXPECT_EQ(screen.captures, 0);
  EXPECT_TRUE(log.contains(capture_log::screenRecordingDenied()));

  desktop.screenRecordingGranted = true;
  // A picture the screen cannot give ends the capture the same way, logged as a failed screenshot.
  screen.readable = false;
  EXPECT_FALSE(test::await(screenshots.captureScreenshot()));
  EXPECT_TRUE(log.contains(capture_log::screenshotFailed()));
}

// The file's path comes with the picture in memory, before the file is written; the save is told
// once the manager has logged it, a failed one too.
TEST_F(ScreenshotManagerTest, TakingGivesThePathAtOnceAndTellsTheSaveAfterItsLine) {
  // One thread, held by the first task until the semaphore is released, so the save queued behind
  // it cannot run while the path is checked.
  QThreadPool saving;
  saving.setMaxThreadCount(1);
  QSemaphore held;
  saving.start([&held] { held.acquire(); });
  // The last argument is the pool this manager saves on.
  ScreenshotManager manager(screen, desktop, folder, afternoon, QLocale(QLocale::English), &saving);
  const auto shot = test::await(manager.takeScreenshot());
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->path, folder + QStringLiteral("/Screen at 3:07:42 pm.png"));
  EXPECT_FALSE(QFileInfo::exists(shot->path));
  EXPECT_FALSE(shot->saved.isFinished());
  held.release();
  const QFuture<bool> saved = shot->saved;
  // The future gives true once the file is written, and by then the saved line is in the log.
  EXPECT_TRUE(test::await(qCoro(saved).waitForFinished()));
  EXPECT_TRUE(QFileInfo::exists(shot->path));
  EXPECT_TRUE(log.contains(capture_log::screenshotSaved(shot->path)));

  bool failed = true;
  {
    // 512 bytes is too few for the PNG, so its write fails; the limit ends with the block, before
    // the log is checked.
    const FileSizeLimit diskFull(512);
    const auto next = test::await(manager.takeScreenshot());
    ASSERT_TRUE(next);
    const QFuture<bool> nextSaved = next->saved;
    failed = !test::await(qCoro(nextSaved).waitForFinished());
  }
  EXPECT_TRUE(failed);
  EXPECT_TRUE(log.contains(capture_log::screenshotNotSaved()));
}

// Velto may quit while a picture is being saved off the main thread: the manager is gone when the
// save ends, and the capture gives nothing without touching it.
TEST_F(ScreenshotManagerTest, AManagerThatGoesWhileThePictureIsSavedIsNotTouchedAgain) {
  // The global pool is narrowed to one thread and held, so captureScreenshot's save cannot start
  // before the manager is destroyed; the thread count is put back at the end for the other tests.
  QThreadPool& pool = *QThreadPool::globalInstance();
  const int threads = pool.maxThreadCount();
  pool.setMaxThreadCount(1);
  QSemaphore held;
  QThreadPool::globalInstance()->start([&held] { held.acquire(); });
  auto going = std::make_unique<ScreenshotManager>(screen, desktop, folder, afternoon,
                                                   QLocale(QLocale::English));
  QCoro::Task<std::optional<QString>> capture = going->captureScreenshot();
  EXPECT_FALSE(capture.isReady()) << "the save waits for the pool";
  going.reset();
  held.release();
  // Once released, the save ends with the manager gone, and the capture gives an empty result.
  EXPECT_FALSE(test::await(std::move(capture)));
  // Waits for the held task and the save before the pool is widened again.
  pool.waitForDone();
  pool.setMaxThreadCount(threads);
}

// A save that fails halfway leaves no half-written PNG, and the same minute's earlier screenshot
// stays whole; a folder that cannot be had gets nothing.
TEST_F(ScreenshotManagerTest, AFailedSaveLeavesNoPartialFile) {
  // Written before the limit, so it is whole and its bytes can be compared afterwards.
  const auto earlier = test::await(screenshots.captureScreenshot());
  ASSERT_TRUE(earlier);
  const QByteArray earlierBytes = contentsOf(*earlier);
  screen.screenSize = {1000, 1000};
  {
    const FileSizeLimit diskFull(512);
    // Both ways of saving fail under the limit: the capture gives nothing, and the take gives a
    // path whose saved future resolves false.
    EXPECT_FALSE(test::await(screenshots.captureScreenshot()));
    const auto shot = test::await(screenshots.takeScreenshot());
    ASSERT_TRUE(shot);
    const QFuture<bool> saved = shot->saved;
    EXPECT_FALSE(test::await(qCoro(saved).waitForFinished())) << "the prompt window tells of it";
  }
  // Hidden files are listed too, so a leftover temporary file of the failed saves would show here;
  // the earlier file's bytes are compared to be sure it was not written over.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("Screen at 3:07:42 pm.png")});
  EXPECT_EQ(contentsOf(*earlier), earlierBytes);

  // A file where the folder should be.
  const QString blocked = root.filePath(QStringLiteral("blocked"));
  // A regular file at the folder's path, so the manager cannot make its folder there; both saves
  // fail and the file stays a file.
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ScreenshotManager nowhere(screen, desktop, blocked, afternoon, QLocale(QLocale::English));
  EXPECT_FALSE(test::await(nowhere.captureScreenshot()));
  const auto nowhereShot = test::await(nowhere.takeScreenshot());
  ASSERT_TRUE(nowhereShot);
  const QFuture<bool> nowhereSaved = nowhereShot->saved;
  EXPECT_FALSE(test::await(qCoro(nowhereSaved).waitForFinished()));
  EXPECT_TRUE(QFileInfo(blocked).isFile());
  // The root holds only that file and the fixture's velto folder, made by the earlier capture:
  // nothing was made beside the blocked path.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("blocked"), QStringLiteral("velto")}));
}

TEST_F(ScreenshotManagerTest, KeepsTheTenNewestScreenshotsAndNothingElseIsTouched) {
  QStringList names;
  for (int i = 0; i < 12; ++i) {
    // Hours 1 to 12, named as screenshots are, oldest first.
    names.append(QStringLiteral("Screen at %1:00 am.png").arg(i + 1));
    QFile file(folder + u'/' + names.last());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    // Oldest first, whether the file system keeps birth times or only modification times.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Each modification time is an hour ago plus a minute per index, and the 15 ms pause orders
    // birth times the same way, so names[0] and names[1] are the two oldest.
    file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 + i * 60),
                     QFileDevice::FileModificationTime);
    file.close();
    QThread::msleep(15);
  }
  QFile other(folder + QStringLiteral("/notes.txt"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  // A text file and a directory named like a screenshot, neither of which the cleanup may remove.
  QDir(folder).mkdir(QStringLiteral("Screen at folder.png"));

  screenshots.cleanupOldScreenshots();
  const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  EXPECT_FALSE(left.contains(names[0]));
  EXPECT_FALSE(left.contains(names[1]));
  EXPECT_TRUE(left.contains(names[2]));
  EXPECT_TRUE(left.contains(QStringLiteral("notes.txt")));
  EXPECT_TRUE(left.contains(QStringLiteral("Screen at folder.png")));
  // Ten screenshots, the text file and the directory make twelve entries, with the two oldest
  // screenshots gone.
  EXPECT_EQ(left.size(), 12);
}

}  // namespace
}  // namespace velto
