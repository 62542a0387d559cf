#pragma once

#include <QString>

// The Developer menu's line for a tool this build cannot open: the item does nothing else. The
// tests compare against the same text.
namespace velto::developer_log {

inline QString notAvailable(const QString& itemTitle) {
  return QStringLiteral("⚠️ DeveloperMenu: ") + itemTitle + QStringLiteral(" is not available");
}

}  // namespace velto::developer_log
