#include "capture/ScreenshotManager.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

#include "capture/LogLines.h"
#include "core/Instance.h"
#include "core/Log.h"
#include "platform/PermissionProbe.h"
#include "platform/ScreenCapture.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

constexpr int kTile = 512;
constexpr int kMaxTiles = 5;
constexpr double kMaxSide = 1024.0;

constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Where the file system keeps no birth time, the modification time stands in for it.
QDateTime creationDate(const QFileInfo& file) {
  const QDateTime born = file.birthTime();
  return born.isValid() ? born : file.lastModified();
}

}  // namespace

QString ScreenshotManager::defaultDirectory() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' +
         Instance::name() + u"/screenshots"_s;
}

ScreenshotManager::ScreenshotManager(ScreenCapture& capture, PermissionProbe& permissions,
                                     QString directory, Clock clock, QLocale locale,
                                     QThreadPool* saving)
    : capture_(capture),
      permissions_(permissions),
      directory_(std::move(directory)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      locale_(std::move(locale)),
      saving_(saving ? saving : QThreadPool::globalInstance()) {
  if (QDir().mkpath(directory_)) {
    QFile::setPermissions(directory_, kOwnerOnlyFolder);
  }
}

QString ScreenshotManager::generateFileName() const {
  return u"Screen at "_s + locale_.toString(clock_().time(), u"h:mm:ss ap"_s).toLower() + u".png"_s;
}

QSize ScreenshotManager::calculateTargetSize(int width, int height) {
  const auto tiles = [](int side) { return (side + kTile - 1) / kTile; };
  if (width <= 0 || height <= 0 || tiles(width) * tiles(height) < kMaxTiles) {
    return {width, height};
  }
  const double scale = std::min(kMaxSide / width, kMaxSide / height);
  // std::round rounds halves away from zero.
  return {std::max(1, static_cast<int>(std::round(scale * width))),
          std::max(1, static_cast<int>(std::round(scale * height)))};
}

bool ScreenshotManager::saveScreenshot(const QImage& image, const QString& path) {
  const QSize target = calculateTargetSize(image.width(), image.height());
  QImage written = image;
  if (target != image.size()) {
    const QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (scaled.isNull()) {
      Log::write(u"⚠️ ScreenshotManager: Failed to scale image, using original"_s);
    } else {
      Log::write(
          capture_log::scaledImage(image.width(), image.height(), target.width(), target.height()));
      written = scaled;
    }
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.setPermissions(kOwnerOnlyFile);
  QImageWriter writer(&file, "png");
  // commit() overlooks a failure to write out the last buffered bytes: on a full disk it would
  // put a cut-off PNG in place of the screenshot.
  if (!writer.write(written) || !file.flush()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

QCoro::Task<std::optional<ScreenshotManager::Screenshot>> ScreenshotManager::takeScreenshot(
    QRect screen) {
  Log::write(u"📸 ScreenshotManager: Starting screenshot capture"_s);
  if (!permissions_.isScreenRecordingGranted()) {
    Log::write(capture_log::screenRecordingDenied());
    co_return std::nullopt;
  }
  const std::weak_ptr<bool> alive = alive_;
  const QImage image = co_await capture_.captureScreen(screen);
  if (alive.expired()) co_return std::nullopt;
  if (image.isNull()) {
    Log::write(capture_log::screenshotFailed());
    co_return std::nullopt;
  }
  // Two screenshots in one second keep both: the later one's name gets a counter.
  const QString name = generateFileName();
  QString path = directory_ + u'/' + name;
  for (int counter = 2; QFileInfo::exists(path); ++counter) {
    path = directory_ + u'/' + name.chopped(4) + u' ' + QString::number(counter) + u".png"_s;
  }
  // Scaling and encoding take most of the time: they run off the main thread.
  const auto save = [image, path] { return saveScreenshot(image, path); };
  QFuture<bool> writing = QtConcurrent::run(saving_, save);
  QPromise<bool> told;
  told.start();
  Screenshot shot{path, told.future()};
  finishSaving(writing, path, std::move(told));
  co_return std::optional<Screenshot>(shot);
}

QCoro::Task<> ScreenshotManager::finishSaving(QFuture<bool> writing, QString path,
                                              QPromise<bool> told) {
  const std::weak_ptr<bool> alive = alive_;
  const bool saved = co_await writing;
  if (!alive.expired()) {
    if (saved) {
      Log::write(capture_log::screenshotSaved(path));
      cleanupOldScreenshots();
    } else {
      Log::write(capture_log::screenshotNotSaved());
    }
  }
  told.addResult(saved);
  told.finish();
}

QCoro::Task<std::optional<QString>> ScreenshotManager::captureScreenshot(QRect screen) {
  const std::weak_ptr<bool> alive = alive_;
  const std::optional<Screenshot> shot = co_await takeScreenshot(screen);
  if (!shot) co_return std::nullopt;
  const QFuture<bool> saving = shot->saved;
  const bool saved = co_await saving;
  if (alive.expired() || !saved) co_return std::nullopt;
  co_return std::optional<QString>(shot->path);
}

void ScreenshotManager::cleanupOldScreenshots() {
  const QDir folder(directory_);
  if (!folder.exists() || !folder.isReadable()) {
    Log::write(u"⚠️ ScreenshotManager: Error cleaning up old screenshots: "_s + directory_ +
               u" cannot be read"_s);
    return;
  }
  // Only the screenshots themselves: never other files, never folders.
  QFileInfoList files =
      folder.entryInfoList({u"Screen at *.png"_s}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
  // Newest first; undated last; files born in the same clock tick by their modification time.
  std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
    const QDateTime first = creationDate(a);
    const QDateTime second = creationDate(b);
    if (!second.isValid()) return first.isValid();
    if (!first.isValid()) return false;
    if (first != second) return first > second;
    return a.lastModified() > b.lastModified();
  });
  for (qsizetype i = maxScreenshots; i < files.size(); ++i) {
    if (QFile::remove(files[i].absoluteFilePath())) {
      Log::write(u"🗑️ ScreenshotManager: Removed old screenshot: "_s + files[i].fileName());
    }
  }
}

}  // namespace velto
