#pragma once

#include <QString>

#include "core/Log.h"

// The library picker's line for whoever reads Velto's log: a selection handed to its owner.
namespace velto::pickers_ui_log {

inline Log::Line selectionUpdating(qsizetype from, qsizetype to) {
  return {Log::Level::info,
          QStringLiteral("🔵 LibraryTreeView: Updating selection from %1 to %2 documents")
              .arg(from)
              .arg(to)};
}

}  // namespace velto::pickers_ui_log
