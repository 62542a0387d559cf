#include "workspace/KeptChanges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "workspace/UnsavedChangesDialog.h"

using namespace Qt::StringLiterals;

namespace velto {

namespace {

constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

Result<QString> keepUnsavedChanges(const QString& folder, const QList<UnsavedDocument>& unsaved,
                                   const QDateTime& at) {
  if (!QDir().mkpath(folder))
    return fail(KeptChangesError{u"Could not make the folder %1"_s.arg(folder)});
  // The folder may have been made by an earlier version, open to others.
  if (!QFile::setPermissions(folder, kOwnerOnlyFolder))
    return fail(KeptChangesError{u"Could not make %1 private"_s.arg(folder)});
  const QString stem = u"unsaved-changes-"_s + at.toString(u"yyyy-MM-dd-HHmmss"_s);
  const QByteArray text = UnsavedChangesDialog::textOf(unsaved).toUtf8() + '\n';
  for (int count = 1; count < 1000; ++count) {
    const QString name = count == 1 ? stem : stem + u'-' + QString::number(count);
    QFile file(QDir(folder).filePath(name + u".txt"_s));
    // NewOnly: an earlier file of the same moment, or anything else at that path, is left alone.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile)) {
      if (file.exists()) continue;
      return fail(
          KeptChangesError{u"Could not write %1: %2"_s.arg(file.fileName(), file.errorString())});
    }
    if (file.write(text) != text.size() || !file.flush()) {
      const QString reason = file.errorString();
      file.remove();
      return fail(KeptChangesError{u"Could not write %1: %2"_s.arg(file.fileName(), reason)});
    }
    return QFileInfo(file).absoluteFilePath();
  }
  return fail(KeptChangesError{u"Too many files named %1 in %2"_s.arg(stem, folder)});
}

}  // namespace velto
