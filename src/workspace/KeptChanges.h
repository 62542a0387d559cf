#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "core/Result.h"
#include "workspace/WebViewStore.h"

namespace velto {

// Why changes could not be kept in a file.
struct KeptChangesError {
  QString message;
  QString description() const { return message; }
  bool operator==(const KeptChangesError&) const = default;
};

// Keeps changes the workspace could not save in a file of their own, so that they outlive Velto
// (on X11 the clipboard leaves with its owner): in `folder` (made, and kept, readable by the user
// alone), a new file each time, named after the moment and never over an earlier one, owner-only,
// holding the documents as UnsavedChangesDialog::textOf shows them. The file's path, or why not.
Result<QString> keepUnsavedChanges(const QString& folder, const QList<UnsavedDocument>& unsaved,
                                   const QDateTime& at = QDateTime::currentDateTime());

}  // namespace velto
