#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "StandIn.h"
#include "ui/Palette.h"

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

// Saves what the widget draws, light and dark (`name`-light.png, `name`-dark.png), for a person
// to look at; the views end in the light appearance.
inline void saveInBothAppearances(QWidget& widget, const QString& name) {
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    ui::Palette::setCurrent(appearance);
    QCoreApplication::processEvents();
    const QString suffix =
        appearance == Appearance::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
    EXPECT_TRUE(saveArtifact(widget.grab().toImage(), name + suffix)) << name.toStdString();
  }
  ui::Palette::setCurrent(Appearance::light);
}

}  // namespace velto::test
