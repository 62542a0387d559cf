#pragma once

#include <QString>

// The names of the notifications on the program's NotificationCenter, declared once for every
// module that posts or observes them.
namespace velto::notification {

// The hot key was released and the screenshot attempt ended (object: the screenshot's file URL,
// or nothing; user info kScreenshotNotSaved: true when a picture was taken but could not be
// saved): the prompt window controller captures and shows.
inline const QString kShowFloatingWindow = QStringLiteral("showFloatingWindow");
inline const QString kScreenshotNotSaved = QStringLiteral("screenshotNotSaved");
// The voice lists changed.
inline const QString kVoicesChanged = QStringLiteral("VoicesChanged");
inline const QString kVoiceBuildersChanged = QStringLiteral("VoiceBuildersChanged");
// The web page asked for the permissions window.
inline const QString kOpenPermissionsWindow = QStringLiteral("OpenPermissionsWindow");
// Have the web page told of the account or the usage again (the bridge listens; nothing in the
// program posts them yet).
inline const QString kAuthStateChanged = QStringLiteral("AuthStateChanged");
inline const QString kUsageUpdated = QStringLiteral("UsageUpdated");
// A developer asked for the attributed-string inspector: it captures the focused field and shows
// what it read.
inline const QString kShowAttributedStringDebugWindow =
    QStringLiteral("showAttributedStringDebugWindow");

}  // namespace velto::notification
