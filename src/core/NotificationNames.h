#pragma once

#include <QString>
#include <QUrl>
#include <optional>

#include "core/NotificationCenter.h"

// The names of the notifications on the program's NotificationCenter, declared once for every
// module that posts or observes them.
namespace velto::notification {

// Each name carries one payload, typed here; the names below ShowFloatingWindow carry none.

// The hot key was released and the screenshot attempt ended: the prompt window controller
// captures and shows. On the bus: object the screenshot's file URL (anything else is none), user
// info kScreenshotNotSaved.
inline const QString kShowFloatingWindow = QStringLiteral("showFloatingWindow");
inline const QString kScreenshotNotSaved = QStringLiteral("screenshotNotSaved");

struct ShowFloatingWindow {
  std::optional<QUrl> screenshot;   // a local file
  bool screenshotNotSaved = false;  // a picture was taken but could not be written

  void post(NotificationCenter& center) const {
    QVariantMap userInfo;
    if (screenshotNotSaved) userInfo.insert(kScreenshotNotSaved, true);
    center.post(kShowFloatingWindow, screenshot ? QVariant(*screenshot) : QVariant(), userInfo);
  }
  static ShowFloatingWindow of(const Notification& posted) {
    ShowFloatingWindow payload;
    const QVariant& object = posted.object;
    if (object.metaType() == QMetaType::fromType<QUrl>() && object.toUrl().isLocalFile()) {
      payload.screenshot = object.toUrl();
    }
    payload.screenshotNotSaved = posted.userInfo.value(kScreenshotNotSaved).toBool();
    return payload;
  }
};

// The voice manager assigned one of its lists (posted with no object, also when it did not change).
inline const QString kVoicesChanged = QStringLiteral("VoicesChanged");
inline const QString kVoiceBuildersChanged = QStringLiteral("VoiceBuildersChanged");
// The web page asked for the permissions window.
inline const QString kOpenPermissionsWindow = QStringLiteral("OpenPermissionsWindow");
// A developer asked for the attributed-string inspector: it captures the focused field and shows
// what it read.
inline const QString kShowAttributedStringDebugWindow =
    QStringLiteral("showAttributedStringDebugWindow");
// A developer asked for the streaming inspector (the Developer menu posts it).
inline const QString kShowStreamingDebugWindow = QStringLiteral("showStreamingDebugWindow");

}  // namespace velto::notification
