#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

#include "chat/TextEdit.h"

namespace velto {

class ChatViewModel;

// The state behind the review panel: a copy of the edits under review, the edit the panel shows,
// and the moves and decisions of the review. The review position itself is the session's
// currentEditIndex, followed here whoever moved it (a click on an edit in the preview moves it
// through the prompt window's flow); each step of the panel is told by stepped().
//
// It holds its session: the panel may outlive the prompt window that made the session.
class EditReviewViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<velto::TextEdit> edits READ edits NOTIFY editsChanged)
  Q_PROPERTY(std::optional<velto::TextEdit> currentEdit READ currentEdit NOTIFY currentEditChanged)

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

  void nextEdit();
  void previousEdit();
  void acceptCurrentEdit();
  void rejectCurrentEdit();
  // Makes the edit pending again, here and in the session's document, without moving.
  void undoDecision(const QUuid& editId);

 signals:
  void editsChanged(const QList<velto::TextEdit>& edits);
  void currentEditChanged(const std::optional<velto::TextEdit>& edit);
  // A step to the next (true) or the previous edit.
  void stepped(bool next);

 private:
  void loadEdits();
  void updateCurrentEdit();
  void decideCurrentEdit(void (ChatViewModel::*decide)(const QUuid&));
  void advanceToNextPendingEdit();
  std::optional<qsizetype> findNextPendingEditIndex() const;
  void setEdits(QList<TextEdit> edits);
  void setCurrentEdit(std::optional<TextEdit> edit);
  qsizetype index() const;
  void setIndex(qsizetype index);

  std::shared_ptr<ChatViewModel> session_;
  QList<TextEdit> edits_;
  std::optional<TextEdit> currentEdit_;
};

}  // namespace velto
