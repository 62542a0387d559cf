#pragma once

#include <QString>

#include "core/Log.h"

// The streaming inspector's line for whoever reads Velto's log.
namespace velto::streaming_log {

inline Log::Line showWindowCalled() {
  return {Log::Level::info, QStringLiteral("🔵 StreamingDebugController: showWindow called")};
}

}  // namespace velto::streaming_log
