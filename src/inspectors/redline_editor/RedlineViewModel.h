#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

#include "chat_model/EditType.h"
#include "chat_model/RedlineDocument.h"
#include "chat_model/TextEdit.h"

namespace velto {

// The state of the redline editor: one document worked on by hand, the display flags of its
// window and the inputs of the edit creator. Every change goes through the model and is
// announced once by the changed property's signal, after the store; the decisions themselves
// are the document's own (toggleEdit, undoLastToggle). Nothing is sent or saved.
//
// A new model starts cleared: editType remove, empty inputs, position 0, no error, the three
// flags false.
class RedlineViewModel : public QObject {
  Q_OBJECT

 public:
  explicit RedlineViewModel(std::optional<RedlineDocument> document = std::nullopt,
                            QObject* parent = nullptr);

  const std::optional<RedlineDocument>& redlineDocument() const { return redlineDocument_; }
  void setRedlineDocument(std::optional<RedlineDocument> document);

  bool showOriginal() const { return showOriginal_; }
  void setShowOriginal(bool show);
  bool showFinal() const { return showFinal_; }
  void setShowFinal(bool show);
  bool showEditCreator() const { return showEditCreator_; }
  void setShowEditCreator(bool show);

  EditType editType() const { return editType_; }
  void setEditType(EditType type);
  const QString& searchText() const { return searchText_; }
  void setSearchText(const QString& text);
  const QString& replacementText() const { return replacementText_; }
  void setReplacementText(const QString& text);
  // In user-perceived characters of the document's text (see createEdit).
  int insertPosition() const { return insertPosition_; }
  void setInsertPosition(int position);
  const QString& errorMessage() const { return errorMessage_; }

  // All 0 without a document; together they count the edits.
  qsizetype acceptedCount() const;
  qsizetype rejectedCount() const;
  qsizetype pendingCount() const;
  bool canUndo() const;
  // The document's edits in their stored order; none without a document.
  QList<TextEdit> edits() const;
  // The largest insert position: the document's text in user-perceived characters, 0 without
  // a document.
  qsizetype maxInsertPosition() const;

  // Mark every edit accepted (rejected); the undo history is left alone, so Undo cannot take
  // these back.
  void acceptAll();
  void rejectAll();
  // Steps the edit with this id pending → accepted → rejected → pending, recorded for Undo.
  // The edit is found when called, so an id no longer there changes nothing.
  void toggleEdit(const QUuid& id);
  // Removes the edit with this id; the undo history keeps its entries (undoing one only drops
  // it).
  void deleteEdit(const QUuid& id);
  // Puts back the decision recorded last.
  void undoLastToggle();

  // Whether the inputs make an edit of the current kind: a search text for remove, a text to
  // insert and a position from 0 to maxInsertPosition() for insert, both texts for replace. A
  // blank counts; nothing is trimmed.
  bool canCreateEdit() const;
  // Appends one edit made from the inputs, then closes the creator and clears the inputs.
  // Remove and replace take the first occurrence of the search text (canonically equivalent
  // text matches, case and accents count); when there is none, errorMessage says "Text not
  // found in document" and the inputs stay. An insert goes in at the start of the
  // insertPosition-th user-perceived character, accepted; a position out of range makes
  // nothing. Without a document nothing happens.
  void createEdit();
  // Empties both texts, the position and the error; the kind stays.
  void resetFields();

  static QString notFoundMessage();

 signals:
  void redlineDocumentChanged();
  void showOriginalChanged(bool show);
  void showFinalChanged(bool show);
  void showEditCreatorChanged(bool show);
  void editTypeChanged(velto::EditType type);
  void searchTextChanged(const QString& text);
  void replacementTextChanged(const QString& text);
  void insertPositionChanged(int position);
  void errorMessageChanged(const QString& message);

 private:
  void setErrorMessage(const QString& message);
  void setDecisions(bool accepted);
  qsizetype count(const std::optional<bool>& decision) const;
  qsizetype indexOf(const QUuid& id) const;

  std::optional<RedlineDocument> redlineDocument_;
  bool showOriginal_ = false;
  bool showFinal_ = false;
  bool showEditCreator_ = false;
  EditType editType_ = EditType::remove;
  QString searchText_;
  QString replacementText_;
  int insertPosition_ = 0;
  QString errorMessage_;
};

// Where `needle` first occurs in `haystack`, in UTF-16 units of `haystack`, comparing
// canonically equivalent text as equal ("é" as one character or as "e" and a combining accent);
// a match never starts or ends inside a character's combining marks. Nothing for an empty
// needle or no match.
std::optional<DocumentRange> findCanonical(const QString& haystack, const QString& needle);

}  // namespace velto
