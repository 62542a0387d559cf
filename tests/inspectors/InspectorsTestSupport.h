#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "StandIn.h"

namespace velto::test {

inline const std::string kStreamPath = "/api/v1/stream";

// One server-sent event as the backend writes it.
inline std::string sse(const char* name, const QJsonObject& data) {
  return std::string("event: ") + name +
         "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
}

inline std::string editsEvent(const QJsonArray& edits) {
  QJsonObject data;
  data.insert(QStringLiteral("edits"), edits);
  return sse("edits", data);
}

// The next /stream answer: these events as chunks; with `holdBefore`, the stand-in waits before
// that chunk until releaseHeld().
inline void scriptStream(standin::StandIn& standIn, std::vector<std::string> chunks,
                         std::optional<size_t> holdBefore = std::nullopt) {
  standIn.scriptNext("POST", kStreamPath,
                     {.contentType = "text/event-stream",
                      .chunks = std::move(chunks),
                      .holdBeforeChunk = holdBefore});
}

}  // namespace velto::test
