/*
 * Keeps a copy of the session's redline edits and the edit at the session's current index, and
 * sets both again whenever the session announces a new redline document or a new index. Position,
 * completion and the accepted count are computed on each call from session_->currentEditIndex()
 * and edits_, so they hold no state of their own.
 */
#include "prompt/review/EditReviewViewModel.h"

#include <QMetaType>
#include <algorithm>

#include "chat/ChatViewModel.h"
#include "core/Published.h"

namespace velto {

using namespace Qt::StringLiterals;

EditReviewViewModel::EditReviewViewModel(std::shared_ptr<ChatViewModel> session, QObject* parent)
    : QObject(parent), session_(std::move(session)) {
  // The session announces a change after storing it, so the handlers read the new value.
  connect(session_.get(), &ChatViewModel::currentRedlineDocumentChanged, this, [this] {
    // A redline document that goes away leaves the former edits and current edit in place; only a
    // present document replaces them.
    if (const auto& document = session_->currentRedlineDocument()) {
      setEdits(document->edits);
      updateCurrentEdit();
    }
  });
  connect(session_.get(), &ChatViewModel::currentEditIndexChanged, this,
          [this] { updateCurrentEdit(); });
  // The connections report only later changes, so the state at construction is read here.
  loadEdits();
}

qsizetype EditReviewViewModel::index() const {
  return session_->currentEditIndex();
}

bool EditReviewViewModel::isComplete() const {
  return index() >= edits_.size();
}

bool EditReviewViewModel::hasNext() const {
  return index() < edits_.size();
}

qsizetype EditReviewViewModel::currentPosition() const {
  // With 3 edits and index 3 the review is complete and the position is 4; with no edits and index
  // 0 it is complete too, at position 1.
  if (isComplete()) return edits_.size() + 1;
  return std::min(index() + 1, edits_.size());
}

qsizetype EditReviewViewModel::acceptedCount() const {
  return std::count_if(edits_.cbegin(), edits_.cend(),
                       [](const TextEdit& edit) { return edit.accepted(); });
}

QString EditReviewViewModel::sourceAppName() const {
  const QString& app = session_->documentSourceApp();
  return app.isEmpty() ? u"active document"_s : app;
}

void EditReviewViewModel::setEdits(QList<TextEdit> edits) {
  publish(this, edits_, std::move(edits), &EditReviewViewModel::editsChanged);
}

void EditReviewViewModel::setCurrentEdit(std::optional<TextEdit> edit) {
  publish(this, currentEdit_, std::move(edit), &EditReviewViewModel::currentEditChanged);
}

void EditReviewViewModel::setNote(QString note) {
  publish(this, note_, std::move(note), &EditReviewViewModel::noteChanged);
}

void EditReviewViewModel::loadEdits() {
  if (const auto& document = session_->currentRedlineDocument()) {
    setEdits(document->edits);
    updateCurrentEdit();
  }
}

void EditReviewViewModel::updateCurrentEdit() {
  if (edits_.isEmpty() || isComplete()) {
    setCurrentEdit(std::nullopt);
    return;
  }
  // The clamp keeps a negative index on the first edit: with 3 edits and index -1, at is 0.
  const qsizetype at = std::min(edits_.size() - 1, std::max(index(), qsizetype(0)));
  setCurrentEdit(edits_[at]);
}

}  // namespace velto
