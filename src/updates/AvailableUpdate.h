#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QVersionNumber>
#include <optional>

#include "core/Result.h"

namespace velto {

// The newest release the update feed announces: {"version": "1.4.0", "pageUrl": "https://…",
// "notes": "…"}. Velto only tells of it and opens its page; nothing is downloaded or run.
struct AvailableUpdate {
  QVersionNumber version;
  QUrl pageUrl;   // the release's download page, https (http only on a loopback address)
  QString notes;  // plain text, empty when the feed has none

  // "version" must be dotted numbers ("1.4.0"; no "v", no "-beta"), "pageUrl" an https address
  // with a host (or http on a loopback address), "notes" a string when present. Other members
  // are ignored.
  static Result<AvailableUpdate> fromJson(const QJsonValue& value);
  bool operator==(const AvailableUpdate&) const = default;
};

// A release version of dotted numbers ("2", "1.4.0"), each of at most nine digits; nothing for
// anything else ("v1.5", "1.5-beta", "1..5", " 1.5", "").
std::optional<QVersionNumber> parseReleaseVersion(const QString& text);

// Whether `candidate` is a later release than `current`; trailing zeros do not count, so "1.4"
// and "1.4.0" are the same release.
bool isNewerRelease(const QVersionNumber& candidate, const QVersionNumber& current);

}  // namespace velto
