#pragma once

#include <QString>

#include "core/NotificationCenter.h"

// The names of the notifications on the program's NotificationCenter, declared once for every
// module that posts or observes them.
namespace velto::notification {

// None of the names carries a payload.

// The hot key was released: the prompt window controller stores the focused field, takes the
// screenshot, shows the window and reads the field.
inline const QString kShowFloatingWindow = QStringLiteral("showFloatingWindow");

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
