#pragma once

#include <QString>

#include "core/Log.h"

// The Developer menu's line for a tool this build cannot open: the item does nothing else. The
// tests compare against the same text.
namespace velto::developer_log {

inline Log::Line notAvailable(const QString& itemTitle) {
  return {Log::Level::warning, QStringLiteral("⚠️ DeveloperMenu: ") + itemTitle +
                                   QStringLiteral(" is not available")};
}

}  // namespace velto::developer_log
