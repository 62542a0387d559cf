#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "data/LibraryRecords.h"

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

}  // namespace velto::test
