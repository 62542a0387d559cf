#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "platform/FocusProbe.h"

namespace velto {

// A browser's rich field as Firefox shows it on the accessibility bus: each block (a paragraph, a
// list, a list item) and each link is an object of its own, standing in its parent's text as an
// object replacement character (U+FFFC); bold and italic runs are plain text. The field's text is
// rebuilt from them as its copy gives it: a line feed between blocks, an empty paragraph's
// placeholder line break and a list item's bullet left out. The caret and a selection are read in
// the deepest objects that tell them, and found again as an object and an offset of its own, to be
// put back there (the bus can set a selection in one object only).
class AtSpiBlocks {
 public:
  // One object, offsets in UTF-16 units of its text (Firefox's count).
  struct Node {
    QString text;
    bool block = true;        // false for an inline object (a link)
    qsizetype generated = 0;  // leading characters the browser made (a list item's bullet)
    qsizetype caret = -1;     // -1 where the caret is not in the object
    // The object's part of the selection, as it reports it (start before end or not).
    std::optional<std::pair<qsizetype, qsizetype>> selection;
    QList<int> children;  // indexes into the nodes, one for each U+FFFC in the text, in order
    int depth = 0;
  };
  // An object (its index) and an offset in its text.
  struct Place {
    int node = 0;
    qsizetype offset = 0;
    bool operator==(const Place&) const = default;
  };

  // nodes[0] is the field.
  explicit AtSpiBlocks(QList<Node> nodes);

  // False where an object's replacement characters and its children do not match.
  bool valid() const { return valid_; }
  const QString& text() const { return text_; }
  qsizetype caret() const { return caret_; }
  // The selection where it lies in one object that can take it back; `selectionInOneObject`
  // is false where there is a selection but it spans objects (across a paragraph break).
  std::optional<TextRange> selection() const { return selection_; }
  bool selectionInOneObject() const { return selectionInOneObject_; }
  // Whether the object reported a part of the selection.
  bool hasSelection(int node) const { return nodes_[node].selection.has_value(); }

  // Where a position of the text can be set: the deepest block that has it, else the deepest
  // object; both ends of a range in one object.
  std::optional<Place> placeOf(qsizetype position) const;
  std::optional<std::pair<Place, Place>> placeOf(TextRange range) const;

 private:
  void rebuild(int index);
  void startBlock();
  qsizetype append(QChar c);
  // The child whose character is at the offset; -1 where none is.
  int childAt(int index, qsizetype offset) const;
  // The text's position of an offset of the node's, and back (its first offset there).
  qsizetype at(int index, qsizetype offset) const;
  std::optional<qsizetype> offsetIn(int index, qsizetype position) const;
  std::pair<qsizetype, qsizetype> ordered(int index) const;
  void readCaretAndSelection();

  QList<Node> nodes_;
  QList<QList<qsizetype>> positions_;  // for each node, the text's position of each offset
  QString text_;
  bool valid_ = true;
  bool somethingBefore_ = false;
  bool atBlockStart_ = true;
  bool pendingBreak_ = false;
  QSet<int> emitted_;
  qsizetype caret_ = 0;
  std::optional<TextRange> selection_;
  bool selectionInOneObject_ = true;
};

}  // namespace velto
