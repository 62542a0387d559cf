#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/Result.h"

namespace velto {

// The body of a completion request. Absent optional values are left out of the JSON.
struct CompletionRequest {
  QString userPrompt;
  QString userContext;
  std::optional<QString> screenshot;  // a data URL
  std::optional<QStringList> voiceVersionIds;
  std::optional<QString> userAdditionalContext;
  std::optional<QString> chatSessionId;

  static Result<CompletionRequest> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const CompletionRequest&) const = default;
};

// A request's prompt and context in user-perceived characters (grapheme clusters): what its
// limits and its log lines count. Counting takes a pass over up to 50 000 characters, so a
// request is counted once.
struct RequestLengths {
  qsizetype prompt = 0;
  qsizetype context = 0;

  static RequestLengths of(const CompletionRequest& request);
};

}  // namespace velto
