/*
 * Holds the redline editor's state (the optional document, the panel toggles and the edit-creator
 * fields) and changes it for the views. Setters store a value and emit its signal through publish;
 * all of them except setRedlineDocument first skip an unchanged value. Operations on edits change
 * the document in place and then emit redlineDocumentChanged, the one signal after which views
 * read the document and counts again. Edits are found by id at each call, so an id that no longer
 * exists does nothing. findCanonical finds search text in the original text under canonical
 * equivalence and maps the match back to offsets in the original, unnormalised string.
 */
#include "inspectors/redline_editor/RedlineViewModel.h"

#include <algorithm>

#include "core/Published.h"
#include "core/Unicode.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// The code point at `at` and its length in UTF-16 units (a lone surrogate is one unit).
std::pair<char32_t, qsizetype> codePointAt(const QString& text, qsizetype at) {
  // The caller must pass an offset inside the text.
  const QChar first = text[at];
  if (first.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
    return {QChar::surrogateToUcs4(first, text[at + 1]), 2};
  return {first.unicode(), 1};
}

}  // namespace

std::optional<DocumentRange> findCanonical(const QString& haystack, const QString& needle) {
  // An empty needle would match everywhere, so it finds nothing.
  if (needle.isEmpty()) return std::nullopt;
  const QString target = needle.normalized(QString::NormalizationForm_C);

  // The haystack in pieces that normalise on their own, each a starter with the combining marks
  // that follow it, normalised one by one; both offsets of every piece are kept.
  QString normal;
  normal.reserve(haystack.size());
  QList<qsizetype> sourceStart;
  QList<qsizetype> normalStart;
  for (qsizetype at = 0; at < haystack.size();) {
    // A piece is one code point plus every following code point of non-zero combining class.
    // Example: "e" followed by U+0301 is one piece that normalises to the single unit "é", so the
    // normalised offset advances 1 while the source offset advances 2.
    qsizetype end = at + codePointAt(haystack, at).second;
    while (end < haystack.size()) {
      const auto [code, units] = codePointAt(haystack, end);
      if (QChar::combiningClass(code) == 0) break;
      end += units;
    }
    sourceStart.append(at);
    normalStart.append(normal.size());
    const QStringView piece = QStringView(haystack).sliced(at, end - at);
    // A lone ASCII unit is left as it is by NFC, so it is appended without normalising.
    if (piece.size() == 1 && piece.front().unicode() < 0x80) {
      normal.append(piece.front());
    } else {
      normal.append(piece.toString().normalized(QString::NormalizationForm_C));
    }
    at = end;
  }
  // End entries, so a match that ends at the very end of the text still maps to a piece boundary.
  sourceStart.append(haystack.size());
  normalStart.append(normal.size());

  // The index of the piece starting exactly at a normalised offset, or -1.
  const auto pieceAt = [&normalStart](qsizetype offset) -> qsizetype {
    const auto found = std::lower_bound(normalStart.cbegin(), normalStart.cend(), offset);
    return found != normalStart.cend() && *found == offset ? found - normalStart.cbegin() : -1;
  };
  // A match that starts or ends inside a piece is skipped, such as needle "e" against e + U+0301,
  // and the search resumes one unit later.
  for (qsizetype found = normal.indexOf(target); found >= 0;
       found = normal.indexOf(target, found + 1)) {
    const qsizetype first = pieceAt(found);
    const qsizetype last = pieceAt(found + target.size());
    if (first >= 0 && last >= 0)
      return DocumentRange{sourceStart[first], sourceStart[last] - sourceStart[first]};
  }
  return std::nullopt;
}

RedlineViewModel::RedlineViewModel(std::optional<RedlineDocument> document, QObject* parent)
    : QObject(parent), redlineDocument_(std::move(document)) {}

QString RedlineViewModel::notFoundMessage() {
  return u"Text not found in document"_s;
}

void RedlineViewModel::setRedlineDocument(std::optional<RedlineDocument> document) {
  // Unlike the other setters, this one has no equality check before publishing.
  publish(this, redlineDocument_, std::move(document), &RedlineViewModel::redlineDocumentChanged);
}

void RedlineViewModel::setShowOriginal(bool show) {
  if (show != showOriginal_)
    publish(this, showOriginal_, show, &RedlineViewModel::showOriginalChanged);
}

void RedlineViewModel::setShowFinal(bool show) {
  if (show != showFinal_) publish(this, showFinal_, show, &RedlineViewModel::showFinalChanged);
}

void RedlineViewModel::setShowEditCreator(bool show) {
  if (show != showEditCreator_)
    publish(this, showEditCreator_, show, &RedlineViewModel::showEditCreatorChanged);
}

void RedlineViewModel::setEditType(EditType type) {
  if (type != editType_) publish(this, editType_, type, &RedlineViewModel::editTypeChanged);
}

void RedlineViewModel::setSearchText(const QString& text) {
  if (text != searchText_) publish(this, searchText_, text, &RedlineViewModel::searchTextChanged);
}

void RedlineViewModel::setReplacementText(const QString& text) {
  if (text != replacementText_)
    publish(this, replacementText_, text, &RedlineViewModel::replacementTextChanged);
}

void RedlineViewModel::setInsertPosition(int position) {
  if (position != insertPosition_)
    publish(this, insertPosition_, position, &RedlineViewModel::insertPositionChanged);
}

void RedlineViewModel::setErrorMessage(const QString& message) {
  if (message != errorMessage_)
    publish(this, errorMessage_, message, &RedlineViewModel::errorMessageChanged);
}

// Compares optionals: true counts accepted, false rejected, and nullopt pending. Without a
// document every count is 0.
qsizetype RedlineViewModel::count(const std::optional<bool>& decision) const {
  if (!redlineDocument_) return 0;
  return std::count_if(redlineDocument_->edits.cbegin(), redlineDocument_->edits.cend(),
                       [&decision](const TextEdit& edit) { return edit.isAccepted == decision; });
}

qsizetype RedlineViewModel::acceptedCount() const {
  return count(true);
}

qsizetype RedlineViewModel::rejectedCount() const {
  return count(false);
}

qsizetype RedlineViewModel::pendingCount() const {
  return count(std::nullopt);
}

bool RedlineViewModel::canUndo() const {
  return redlineDocument_ && !redlineDocument_->undoStack.isEmpty();
}

QList<TextEdit> RedlineViewModel::edits() const {
  return redlineDocument_ ? redlineDocument_->edits : QList<TextEdit>();
}

qsizetype RedlineViewModel::maxInsertPosition() const {
  // Counted in graphemes, so valid insert positions run from 0 to this count inclusive.
  return redlineDocument_ ? graphemeCount(redlineDocument_->originalText) : 0;
}

// Decisions are written directly, not through the document's toggleEdit. The signal is emitted
// only if at least one edit changed, so Accept All on an empty or all-accepted list emits nothing.
void RedlineViewModel::setDecisions(bool accepted) {
  if (!redlineDocument_) return;
  bool changed = false;
  for (TextEdit& edit : redlineDocument_->edits) {
    if (edit.isAccepted == accepted) continue;
    edit.isAccepted = accepted;
    changed = true;
  }
  if (changed) emit redlineDocumentChanged();
}

void RedlineViewModel::acceptAll() {
  setDecisions(true);
}

void RedlineViewModel::rejectAll() {
  setDecisions(false);
}

// -1 both without a document and when no edit has the id.
qsizetype RedlineViewModel::indexOf(const QUuid& id) const {
  if (!redlineDocument_) return -1;
  const auto& edits = redlineDocument_->edits;
  const auto found = std::find_if(edits.cbegin(), edits.cend(),
                                  [&id](const TextEdit& edit) { return edit.id == id; });
  return found == edits.cend() ? -1 : found - edits.cbegin();
}

void RedlineViewModel::toggleEdit(const QUuid& id) {
  const qsizetype index = indexOf(id);
  if (index < 0) return;
  redlineDocument_->toggleEdit(index);
  emit redlineDocumentChanged();
}

void RedlineViewModel::deleteEdit(const QUuid& id) {
  const qsizetype index = indexOf(id);
  if (index < 0) return;
  redlineDocument_->edits.removeAt(index);
  emit redlineDocumentChanged();
}

void RedlineViewModel::undoLastToggle() {
  if (!canUndo()) return;
  redlineDocument_->undoLastToggle();
  emit redlineDocumentChanged();
}

bool RedlineViewModel::canCreateEdit() const {
  switch (editType_) {
    case EditType::remove:
      return !searchText_.isEmpty();
    case EditType::insert:
      // Allows 0 through maxInsertPosition inclusive, the same range createEdit checks against the
      // grapheme boundaries.
      return !replacementText_.isEmpty() && insertPosition_ >= 0 &&
             insertPosition_ <= maxInsertPosition();
    case EditType::replace:
      return !searchText_.isEmpty() && !replacementText_.isEmpty();
  }
  // Reached only for a value outside the three cases.
  return false;
}

void RedlineViewModel::createEdit() {
  if (!redlineDocument_) return;
  const QString& text = redlineDocument_->originalText;
  TextEdit edit;
  edit.type = editType_;
  if (editType_ == EditType::insert) {
    // Typed in user-perceived characters: a position after an emoji must not split it.
    const QList<qsizetype> boundaries = graphemeBoundaries(text);
    // An out-of-range position returns without setting a message, unlike a failed search.
    if (insertPosition_ < 0 || insertPosition_ >= boundaries.size()) return;
    setErrorMessage(QString());
    edit.range = {boundaries[insertPosition_], 0};
    edit.replacementText = replacementText_;
    // An insert starts accepted, while remove and replace edits keep TextEdit's default decision.
    edit.isAccepted = true;
  } else {
    // The previous error is cleared before searching, so only this attempt's outcome shows.
    setErrorMessage(QString());
    const std::optional<DocumentRange> found = findCanonical(text, searchText_);
    if (!found) {
      setErrorMessage(notFoundMessage());
      return;
    }
    edit.range = *found;
    // The search text is stored as typed, which may differ in normalisation from the matched
    // source text.
    edit.originalText = searchText_;
    if (editType_ == EditType::replace) edit.replacementText = replacementText_;
  }
  // The document signal comes first. Closing the creator and clearing the fields come after, so
  // the creator is emptied only for an edit that was created.
  redlineDocument_->edits.append(std::move(edit));
  emit redlineDocumentChanged();
  setShowEditCreator(false);
  resetFields();
}

// The insert position returns to 0, the start of the text.
void RedlineViewModel::resetFields() {
  setSearchText(QString());
  setReplacementText(QString());
  setInsertPosition(0);
  setErrorMessage(QString());
}

}  // namespace velto
