#pragma once

#include <QDialog>
#include <QList>

#include "workspace/WebViewStore.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velto {

// Why the workspace goes: the user signs out or quits (and may stay instead), the session has
// already ended (nothing can be saved any more), or Velto is ending without anyone to ask (a
// termination signal, the desktop session's end: no window may wait for an answer).
enum class LeaveReason { signOut, quit, sessionEnded, ending };

// Says that changes in the workspace could not be saved, names the file they are kept in (when
// they could be kept: keepUnsavedChanges) and shows their text to copy. When the user may stay,
// "Stay" (the default, also Escape) rejects and "Sign Out Anyway" or "Quit Anyway" accepts; when
// the session has ended there is only "Close".
class UnsavedChangesDialog : public QDialog {
  Q_OBJECT

 public:
  // answered: false when the page did not say what it saved in time. keptIn: the file the changes
  // are kept in, empty when there is none.
  UnsavedChangesDialog(LeaveReason reason, const QList<UnsavedDocument>& unsaved, bool answered,
                       const QString& keptIn, QWidget* parent = nullptr);

  // The unsaved documents as the box shows them: each name, then its text, a blank line between.
  static QString textOf(const QList<UnsavedDocument>& unsaved);

 private:
  void style();

  QLabel* heading_ = nullptr;
  QLabel* body_ = nullptr;
  QLabel* file_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
};

}  // namespace velto
