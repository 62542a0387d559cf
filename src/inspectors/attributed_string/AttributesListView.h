#pragma once

#include <QList>
#include <QWidget>

#include "inspectors/attributed_string/AttributeInfo.h"

class QVBoxLayout;

namespace velto {

// One entry per attribute row: "Range: 0-5" with the attribute's name on the right, the value
// below in a rounded box, then a divider. An empty list shows nothing.
class AttributesListView : public QWidget {
  Q_OBJECT

 public:
  explicit AttributesListView(QWidget* parent = nullptr);

  void setAttributes(const QList<AttributeInfo>& attributes);
  const QList<AttributeInfo>& attributes() const { return attributes_; }

  static QString rangeText(const DocumentRange& range);

 private:
  void rebuild();

  QList<AttributeInfo> attributes_;
  QVBoxLayout* entries_ = nullptr;
};

}  // namespace velto
