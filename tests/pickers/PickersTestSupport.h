#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "data/LibraryRecords.h"
#include "pickers/LibraryContextNode.h"

namespace velto::test {

using namespace Qt::StringLiterals;

inline QJsonObject json(const char* text) {
  return QJsonDocument::fromJson(QByteArray(text)).object();
}

// A document tree from a compact list of top-level nodes.
inline QJsonObject doc(const QString& nodes) {
  return QJsonDocument::fromJson((u"{\"type\":\"doc\",\"content\":["_s + nodes + u"]}"_s).toUtf8())
      .object();
}

inline QString heading(int level, const QString& text) {
  return QStringLiteral(
             R"({"type":"heading","attrs":{"level":%1},"content":[{"type":"text","text":"%2"}]})")
      .arg(level)
      .arg(text);
}

inline QString paragraph(const QString& text) {
  return QStringLiteral(R"({"type":"paragraph","content":[{"type":"text","text":"%1"}]})")
      .arg(text);
}

inline Document document(const QString& id, const QString& name, const QJsonObject& content,
                         std::optional<QString> folderId = std::nullopt) {
  Document document;
  document.id = id;
  document.name = name;
  document.contentJson = content;
  document.folderId = std::move(folderId);
  return document;
}

inline QString headingId(const QString& documentId, const QString& text) {
  return u"library:heading:"_s + documentId + u':' + QString::fromLatin1(text.toUtf8().toBase64());
}

// A small library for the pickers: folder F holds D1 (headings H1 > H1a > H1a1, and H2) and D2
// (Intro > Detail), D3 lies at the root, and folder E holds DE, a document the library's list
// (`listed`, what a folder's check box counts) no longer has.
struct PickerLibrary {
  QList<Document> listed;
  QList<LibraryContextNode> tree;

  static PickerLibrary make() {
    const QList<Document> listed{
        document(u"D1"_s, u"D1"_s,
                 doc(heading(2, u"H1"_s) + u',' + heading(3, u"H1a"_s) + u',' +
                     heading(4, u"H1a1"_s) + u',' + heading(2, u"H2"_s)),
                 u"F"_s),
        document(u"D2"_s, u"D2"_s, doc(heading(2, u"Intro"_s) + u',' + heading(3, u"Detail"_s)),
                 u"F"_s),
        document(u"D3"_s, u"D3"_s, doc(paragraph(u"text"_s))),
    };
    QList<Document> all = listed;
    all.insert(2, document(u"DE"_s, u"DE"_s, doc(paragraph(u"text"_s)), u"E"_s));
    const QList<Folder> folders{Folder{.id = u"F"_s, .name = u"F"_s},
                                Folder{.id = u"E"_s, .name = u"E"_s}};
    return {listed, LibraryContextNode::buildTree(folders, all)};
  }

  // The node with that id, depth first.
  const LibraryContextNode& node(const QString& id) const { return *find(tree, id); }

 private:
  static const LibraryContextNode* find(const QList<LibraryContextNode>& nodes, const QString& id) {
    for (const LibraryContextNode& node : nodes) {
      if (node.id == id) return &node;
      if (node.children) {
        if (const LibraryContextNode* found = find(*node.children, id)) return found;
      }
    }
    return nullptr;
  }
};

// The ids the tests name: "F", "E" (folders), "D1", "D2", "D3", "DE" (documents) and the
// heading texts of D1 and D2.
inline QString nodeId(const QString& name) {
  if (name == u"F" || name == u"E") return u"library:folder:"_s + name;
  if (name.startsWith(u'D') && name.size() == 2) return u"library:doc:"_s + name;
  if (name == u"Intro" || name == u"Detail") return headingId(u"D2"_s, name);
  return headingId(u"D1"_s, name);
}

}  // namespace velto::test
