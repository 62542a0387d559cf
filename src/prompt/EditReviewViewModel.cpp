#include "prompt/EditReviewViewModel.h"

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
    if (const auto& document = session_->currentRedlineDocument()) {
      setEdits(document->edits);
      updateCurrentEdit();
    }
  });
  connect(session_.get(), &ChatViewModel::currentEditIndexChanged, this,
          [this] { updateCurrentEdit(); });
  loadEdits();
}

qsizetype EditReviewViewModel::index() const {
  return session_->currentEditIndex();
}

void EditReviewViewModel::setIndex(qsizetype index) {
  session_->setCurrentEditIndex(index);
}

bool EditReviewViewModel::isComplete() const {
  return index() >= edits_.size();
}

bool EditReviewViewModel::hasNext() const {
  return index() < edits_.size();
}

qsizetype EditReviewViewModel::currentPosition() const {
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
  const qsizetype at = std::min(edits_.size() - 1, std::max(index(), qsizetype(0)));
  setCurrentEdit(edits_[at]);
}

void EditReviewViewModel::nextEdit() {
  if (!hasNext()) return;
  setIndex(index() + 1);
  updateCurrentEdit();
  emit stepped(true);
}

void EditReviewViewModel::previousEdit() {
  if (index() < 1) return;
  setIndex(index() - 1);
  updateCurrentEdit();
  emit stepped(false);
}

void EditReviewViewModel::acceptCurrentEdit() {
  decideCurrentEdit(&ChatViewModel::acceptEdit);
}

void EditReviewViewModel::rejectCurrentEdit() {
  decideCurrentEdit(&ChatViewModel::rejectEdit);
}

void EditReviewViewModel::decideCurrentEdit(void (ChatViewModel::*decide)(const QUuid&)) {
  if (!currentEdit_) return;
  const QUuid id = currentEdit_->id;
  // The session publishes the decided document, which reaches `edits_` before this returns.
  (session_.get()->*decide)(id);
  advanceToNextPendingEdit();
}

std::optional<qsizetype> EditReviewViewModel::findNextPendingEditIndex() const {
  const qsizetype at = index();
  const qsizetype count = edits_.size();
  for (qsizetype i = std::max(at + 1, qsizetype(0)); i < count; ++i) {
    if (edits_[i].pending()) return i;
  }
  for (qsizetype i = 0; i < std::min(at, count); ++i) {
    if (edits_[i].pending()) return i;
  }
  return std::nullopt;
}

void EditReviewViewModel::advanceToNextPendingEdit() {
  if (const auto next = findNextPendingEditIndex()) {
    setIndex(*next);
  } else if (std::any_of(edits_.cbegin(), edits_.cend(),
                         [](const TextEdit& edit) { return edit.pending(); })) {
    return;  // only the current edit is still pending: stay on it
  } else {
    setIndex(edits_.size());
  }
  updateCurrentEdit();
}

void EditReviewViewModel::undoDecision(const QUuid& editId) {
  const auto byId = [&editId](const TextEdit& edit) { return edit.id == editId; };
  const auto found = std::find_if(edits_.cbegin(), edits_.cend(), byId);
  if (found == edits_.cend()) return;
  QList<TextEdit> edits = edits_;
  TextEdit& edit = edits[found - edits_.cbegin()];
  edit.isAccepted.reset();
  const TextEdit undone = edit;
  setEdits(std::move(edits));
  if (currentEdit_ && currentEdit_->id == editId) setCurrentEdit(undone);

  // The whole document goes back to the session; its undo history stays as it was.
  std::optional<RedlineDocument> document = session_->currentRedlineDocument();
  if (!document) return;
  const auto inDocument = std::find_if(document->edits.begin(), document->edits.end(), byId);
  if (inDocument == document->edits.end()) return;
  inDocument->isAccepted.reset();
  session_->setCurrentRedlineDocument(std::move(document));
}

}  // namespace velto
