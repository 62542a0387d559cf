#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

#include "chat_model/TextEdit.h"
#include "prompt/keys/PromptKeys.h"

namespace velto {

class ChatViewModel;

// What the review panel reads: a copy of the edits under review and the edit the panel shows,
// followed from the session's currentEditIndex. The panel's buttons ask for a move or a decision
// through request(); the prompt window's flow decides and writes the position.
//
// It holds its session: the panel may outlive the prompt window that made the session.
class EditReviewViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<velto::TextEdit> edits READ edits NOTIFY editsChanged)
  Q_PROPERTY(std::optional<velto::TextEdit> currentEdit READ currentEdit NOTIFY currentEditChanged)
  Q_PROPERTY(QString note READ note NOTIFY noteChanged)

 public:
  explicit EditReviewViewModel(std::shared_ptr<ChatViewModel> session, QObject* parent = nullptr);

  const QList<TextEdit>& edits() const { return edits_; }
  const std::optional<TextEdit>& currentEdit() const { return currentEdit_; }
  ChatViewModel& chatViewModel() const { return *session_; }
  const std::shared_ptr<ChatViewModel>& session() const { return session_; }

  // Derived from the session's index and the edits; read them again when either changes (every
  // change of the index or of the edits announces currentEditChanged).
  bool isComplete() const;  // the completion position, also with no edits at all
  bool hasNext() const;
  qsizetype currentPosition() const;  // 1-based; count + 1 at the completion position
  qsizetype acceptedCount() const;
  QString sourceAppName() const;  // "active document" when the session names no application
  // What the summary says, and the prompt window's Ctrl+Return, while nothing is accepted.
  static QString nothingAcceptedText() {
    return tr("Accept at least 1 suggestion to apply changes");
  }

  void request(PromptKeys::Action action) { emit requested(action); }

  // What the prompt window's flow tells in the panel for a while (why a key pressed there did
  // nothing); empty when it tells nothing.
  const QString& note() const { return note_; }
  void setNote(QString note);

 signals:
  void editsChanged(const QList<velto::TextEdit>& edits);
  void currentEditChanged(const std::optional<velto::TextEdit>& edit);
  void requested(velto::PromptKeys::Action action);
  void noteChanged(const QString& note);

 private:
  void loadEdits();
  void updateCurrentEdit();
  void setEdits(QList<TextEdit> edits);
  void setCurrentEdit(std::optional<TextEdit> edit);
  qsizetype index() const;

  std::shared_ptr<ChatViewModel> session_;
  QList<TextEdit> edits_;
  std::optional<TextEdit> currentEdit_;
  QString note_;
};

}  // namespace velto
