#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QLocale>
#include <QPromise>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace velto {

class PermissionProbe;
class ScreenCapture;

// Takes a screenshot of a screen and keeps it as a PNG file for the request's
// context; only the ten newest screenshots are kept. Full-screen images may show secrets: the
// folder is the user's alone (0700) and so is each file (0600).
class ScreenshotManager {
 public:
  using Clock = std::function<QDateTime()>;

  // ~/.local/share/velto/screenshots (the instance's folder: core/Instance.h)
  static QString defaultDirectory();
  static constexpr int maxScreenshots = 10;

  // A picture taken, and the PNG file it is being written to.
  struct Screenshot {
    QString path;
    // Whether the file was written; told once the manager has logged it.
    QFuture<bool> saved;
  };

  // Creates the folder. The pictures are scaled, encoded and written on `saving` (Qt's global
  // pool without one).
  ScreenshotManager(ScreenCapture& capture, PermissionProbe& permissions,
                    QString directory = defaultDirectory(), Clock clock = {},
                    QLocale locale = QLocale::system(), QThreadPool* saving = nullptr);

  const QString& screenshotDirectory() const { return directory_; }

  // Takes the picture of a screen (a screen's geometry on the desktop; empty: the primary
  // screen) and starts writing its file off the main thread: the file and its save, or nothing
  // (with one log line saying why).
  QCoro::Task<std::optional<Screenshot>> takeScreenshot(QRect screen = {});
  // The picture taken and its file written: the file's path, or nothing (with one log line saying
  // why). A manager that goes while the picture is being saved (Velto quitting) gives nothing and
  // is not touched again.
  QCoro::Task<std::optional<QString>> captureScreenshot(QRect screen = {});
  void cleanupOldScreenshots();

  // "Screen at 3:07:42 pm.png": the local time to the second, in the locale's words.
  QString generateFileName() const;
  // Up to four 512-pixel tiles stay as they are; larger images shrink to fit 1024 × 1024.
  static QSize calculateTargetSize(int width, int height);
  // Scales (when the size asks for it) and writes the PNG atomically; false when it cannot.
  static bool saveScreenshot(const QImage& image, const QString& path);

 private:
  // Logs how the save ended and keeps the newest files, then tells it.
  QCoro::Task<> finishSaving(QFuture<bool> writing, QString path, QPromise<bool> told);

  ScreenCapture& capture_;
  PermissionProbe& permissions_;
  QString directory_;
  Clock clock_;
  QLocale locale_;
  QThreadPool* saving_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velto
