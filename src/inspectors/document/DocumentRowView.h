#pragma once

#include <QAbstractButton>

#include "data/LibraryRecords.h"

namespace velto {

// One document in the inspector's list: a flat button with the document symbol, the name on one
// line (cut at the end when too long) and, for a document in a folder, the folder's name below
// it. The selected row is filled with the accent colour and written in white.
class DocumentRowView : public QAbstractButton {
  Q_OBJECT

 public:
  DocumentRowView(const Document& document, bool isSelected, QWidget* parent = nullptr);

  const QString& documentId() const { return document_.id; }
  bool isSelected() const { return isSelected_; }
  void setSelected(bool selected);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont nameFont() const;
  QFont folderFont() const;

  Document document_;
  bool isSelected_;
};

}  // namespace velto
